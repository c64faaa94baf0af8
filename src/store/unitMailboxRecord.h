#pragma once
// The byte layout of the store files, little-endian throughout.
//
// Index record: erased flag (1), HeadersLen, AttachmentsLen, BodyLen,
// HtmlLen, ThreadDepth, ArticleNumber, Size, BodyOffset (4 each), Date (8,
// IEEE double), Read, FromMe, HasAttachments, HasBody, IsHTML (1 each), L (4),
// the string block of L bytes (eleven texts joined by 0x01), CR LF: 52 + L
// bytes.
//
// Body block: [headers text] CR LF [body text] CR LF [HTML text] CR LF
// [attachments text] "???@MW_SEPARATOR???" CR LF, where each text is written
// only when its stored length is above 0.

#include "model/unitArticle.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr size_t RecordFixedSize = 50;   // up to and including L
inline constexpr size_t RecordTrailerSize = 2;  // CR LF
inline constexpr size_t RecordMinSize = RecordFixedSize + RecordTrailerSize;
inline constexpr size_t RecordErasedOffset = 0;
inline constexpr size_t RecordArticleNumberOffset = 21;
inline constexpr size_t RecordBodyOffsetOffset = 29;
inline constexpr size_t RecordReadFlagOffset = 41;
inline constexpr size_t RecordHasBodyOffset = 44;
inline constexpr size_t RecordBlockLengthOffset = 46;
inline constexpr std::string_view BodyBlockEnd = "???@MW_SEPARATOR???\r\n";

// The ArticleNumber field is 32-bit: it holds the article number relative to
// the store's base (0 for old stores), so a group numbered in the tens of
// billions fits while its numbers span less than 2^31. A stored 0 always
// means "no number" (a local article); a server number n is stored as
// n - base, which must be 1 to 2147483647. With the base 0 (every store
// before bases) the field keeps any 32-bit value, as it always did.
bool ArticleNumberFits(int64_t number, int64_t base);
// Throws std::range_error, naming the number and the base, when it does not fit.
int32_t StoredArticleNumber(int64_t number, int64_t base);
inline int64_t ArticleNumberFromStored(int32_t stored, int64_t base)
{
    return stored == 0 ? 0 : base + stored;
}

// Sets the four stored lengths from the lists (for a record with a body
// whose lists are present); other records keep theirs.
void ComputeStoredLengths(cMessage& msg);

// The whole index record, erased flag 0, appended to out. Bytes 0x00 and
// 0x01 inside the texts are written as spaces: either would cut the block
// into wrong fields.
// The article number is stored relative to base (StoredArticleNumber).
void AppendIndexRecord(std::string& out, const cMessage& msg, int64_t base);
std::string EncodeIndexRecord(const cMessage& msg, int64_t base);
void AppendBodyBlock(std::string& out, const cMessage& msg);

int32_t ReadLE32(const char* p);
void PutLE32(char* p, int32_t value);
uint64_t ReadLE64(const char* p);
// The fixed fields of a record, as stored (the article number relative).
struct cRecordFields {
    int32_t HeadersLen, AttachmentsLen, BodyLen, HtmlLen, ThreadDepth, StoredNumber, Size,
        BodyOffset;
    double Date;
    uint8_t Read, FromMe, HasAttachments, HasBody, IsHTML;
};
cRecordFields DecodeRecordFields(const char* record);
// Copies the fields every record holder keeps under the same names (all but
// the article number, which each holder keeps in its own form).
template <class tHolder>
void CopyRecordFields(const cRecordFields& f, tHolder& to)
{
    to.HeadersLen = f.HeadersLen;
    to.AttachmentsLen = f.AttachmentsLen;
    to.BodyLen = f.BodyLen;
    to.HtmlLen = f.HtmlLen;
    to.ThreadDepth = f.ThreadDepth;
    to.Size = f.Size;
    to.BodyOffset = f.BodyOffset;
    to.Date = f.Date;
    to.Read = f.Read;
    to.FromMe = f.FromMe;
    to.HasAttachments = f.HasAttachments;
    to.HasBody = f.HasBody;
    to.IsHTML = f.IsHTML;
}
// Fills the fixed fields and the texts of msg from a whole record whose
// string block is L bytes long (L already checked against the record); the
// article number is made absolute with base.
void DecodeIndexRecord(const char* record, int32_t blockLength, cMessage& msg, int64_t base);
// The eleven texts of a whole record's string block, in stored order
// (Subject, From, FromName, FromEmail, CC, BCC, ServerName, Newsgroups,
// MessageID, References, ThreadPath), as views into the record; returns
// how many the block holds (the others are empty).
int SplitStringBlock(const char* record, int32_t blockLength, std::string_view (&texts)[11]);

// The length of the record at the start of bytes when it is a whole fresh
// record without a body (erased flag 0, HasBody 0, closing CR LF), as a
// header fetch makes them; 0 when it is not one.
size_t HeaderRecordLength(std::string_view bytes);

// The bytes of the body block that GetFullMessage reads, from BodyOffset up
// to the end of the attachments text.
int64_t BodyReadSpan(const cMessage& msg);
// Fills the (present) lists of msg from span bytes read at BodyOffset.
void DecodeBodyBlock(const char* span, cMessage& msg);
