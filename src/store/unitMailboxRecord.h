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
inline constexpr size_t RecordReadFlagOffset = 41;
inline constexpr size_t RecordBlockLengthOffset = 46;
inline constexpr std::string_view BodyBlockEnd = "???@MW_SEPARATOR???\r\n";

// Sets the four stored lengths from the lists (for a record with a body
// whose lists are present); other records keep theirs.
void ComputeStoredLengths(cMessage& msg);

// The whole index record, erased flag 0, appended to out. Bytes 0x00 and
// 0x01 inside the texts are written as spaces: either would cut the block
// into wrong fields.
void AppendIndexRecord(std::string& out, const cMessage& msg);
std::string EncodeIndexRecord(const cMessage& msg);
void AppendBodyBlock(std::string& out, const cMessage& msg);

int32_t ReadLE32(const char* p);
uint64_t ReadLE64(const char* p);
// Fills the fixed fields and the texts of msg from a whole record whose
// string block is L bytes long (L already checked against the record).
void DecodeIndexRecord(const char* record, int32_t blockLength, cMessage& msg);
// The eleven texts of a whole record's string block, in stored order
// (Subject, From, FromName, FromEmail, CC, BCC, ServerName, Newsgroups,
// MessageID, References, ThreadPath), as views into the record; returns
// how many the block holds (the others are empty).
int SplitStringBlock(const char* record, int32_t blockLength, std::string_view (&texts)[11]);

// The bytes of the body block that GetFullMessage reads, from BodyOffset up
// to the end of the attachments text.
int64_t BodyReadSpan(const cMessage& msg);
// Fills the (present) lists of msg from span bytes read at BodyOffset.
void DecodeBodyBlock(const char* span, cMessage& msg);
