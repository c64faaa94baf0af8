/*
 * Converts articles to and from the store's little-endian byte layout. To write a record,
 * ComputeStoredLengths sets the four list lengths, AppendIndexRecord writes the fixed fields, the
 * string block, its length L and CR LF, and AppendBodyBlock writes the lists. To read one,
 * DecodeIndexRecord takes the fixed fields and then cuts the block with SplitStringBlock.
 * BodyReadSpan gives how many body bytes to read, and DecodeBodyBlock parses them with the same
 * lengths. Article numbers are stored relative to the store's base.
 */
#include "store/unitMailboxRecord.h"

#include <bit>
#include <cstring>
#include <climits>
#include <cstdint>
#include <limits>
#include <stdexcept>

// Date is stored as the raw 8 bytes of the double (bit_cast), which needs the IEEE layout.
static_assert(std::numeric_limits<double>::is_iec559, "the Date field is an IEEE double");

void PutLE32(char* p, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    // The lowest byte is written first, whatever the host byte order: 0x01020304 is written as 04
    // 03 02 01.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

namespace {
void PutLE64(char* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Bytes 0x00 and 0x01 become blanks. Texts hardly ever hold one, so eight
// bytes at a time are checked for a byte below 2 before any is looked at
// alone.
static_assert(FieldSeparator == 0x01, "bytes below 2 are the zero byte and the separator");
void BlankSeparatorBytes(char* p, char* end)
{
    // A zero result of the test proves that no byte in the word is below 2. A nonzero result can
    // come from borrows between bytes, so the eight bytes are then checked one by one.
    constexpr uint64_t Twos = 0x0202020202020202, HighBits = 0x8080808080808080;
    for (; end - p >= 8; p += 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        if (((word - Twos) & ~word & HighBits) == 0) continue;
        for (int i = 0; i < 8; ++i)
            if (static_cast<unsigned char>(p[i]) <= 1) p[i] = ' ';
    }
    // Handles the tail of fewer than eight bytes.
    for (; p != end; ++p)
        if (static_cast<unsigned char>(*p) <= 1) *p = ' ';
}

// The eleven texts joined by 0x01, appended to out.
void AppendStringBlock(std::string& out, const cMessage& msg)
{
    // This order is the stored order. The decoder's table must list the texts in the same order.
    const std::string* texts[11] = {&msg.Subject,   &msg.From,       &msg.FromName,
                                    &msg.FromEmail, &msg.CC,         &msg.BCC,
                                    &msg.ServerName, &msg.Newsgroups, &msg.MessageID,
                                    &msg.References, &msg.ThreadPath};
    for (int i = 0; i < 11; ++i) {
        if (i > 0) out += FieldSeparator;
        const size_t start = out.size();
        out += *texts[i];
        // Only the text just appended is blanked, so the separator before it stays 0x01.
        BlankSeparatorBytes(out.data() + start, out.data() + out.size());
    }
}

void AppendListIf(std::string& out, int32_t storedLength, const cStringList* list)
{
    // A list is written only when its stored length is above 0, which matches DecodeSection
    // skipping it. Every line gets its own CR LF.
    if (storedLength <= 0 || !list) return;
    for (const auto& line : *list) {
        out += line;
        out += "\r\n";
    }
}

// In 64 bits: a stored length near the 32-bit maximum plus its CR LF must
// not wrap to a small span that passes the size check.
int64_t SectionSpan(int32_t storedLength) { return storedLength > 0 ? int64_t{storedLength} + 2 : 0; }

// n stored bytes, taken as text up to the first zero byte.
std::string_view StoredText(const char* p, size_t n)
{
    // The text ends at the first zero byte within the n bytes, or at n.
    const void* zero = std::memchr(p, '\0', n);
    return std::string_view(p, zero ? static_cast<size_t>(static_cast<const char*>(zero) - p) : n);
}

// One text of the block and the CR LF that ends its text form.
void DecodeSection(const char*& p, int32_t storedLength, cStringList& list)
{
    // A length of 0 or below leaves the list as it was and does not move p.
    if (storedLength <= 0) return;
    list = ListFromText(StoredText(p, static_cast<size_t>(storedLength)));
    // Steps over the stored text and the CR LF that follows it.
    p += SectionSpan(storedLength);
}
}

int32_t ReadLE32(const char* p)
{
    uint32_t v = 0;
    // Reads from the highest byte down, the reverse of PutLE32.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
    return static_cast<int32_t>(v);
}

uint64_t ReadLE64(const char* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
    return v;
}

bool ArticleNumberFits(int64_t number, int64_t base)
{
    // Without a base the field holds what it always held, any 32-bit value.
    if (base == 0) return number >= INT32_MIN && number <= INT32_MAX;
    // With base 1000, the number 1001 fits and is stored as 1. The number 1000 does not fit,
    // because it would be stored as 0, which means no number. The number 0 always fits and is
    // stored as 0.
    return number == 0 || (number > base && number - base <= INT32_MAX);
}

int32_t StoredArticleNumber(int64_t number, int64_t base)
{
    if (!ArticleNumberFits(number, base))
        throw std::range_error("The article number " + std::to_string(number) +
                               " cannot be stored in a store whose numbers start after " +
                               std::to_string(base));
    // 0 stays 0, and any other number is stored minus the base.
    return number == 0 ? 0 : static_cast<int32_t>(number - base);
}

void ComputeStoredLengths(cMessage& msg)
{
    // Only a record with a body and a Body list gets new lengths. Other records keep the lengths
    // they were loaded with.
    if (msg.HasBody != 1 || !msg.Body) return;
    msg.HeadersLen = StoredLength(msg.Headers.get());
    msg.BodyLen = StoredLength(msg.Body.get());
    msg.HtmlLen = StoredLength(msg.HtmlBody.get());
    msg.AttachmentsLen = StoredLength(msg.Attachments.get());
}

void AppendIndexRecord(std::string& out, const cMessage& msg, int64_t base)
{
    const int32_t storedNumber = StoredArticleNumber(msg.ArticleNumber, base);
    const size_t start = out.size();
    // Reserves the 50 fixed bytes. L, at offset 46, is filled in once the block's length is known.
    out.resize(start + RecordFixedSize);
    char* p = out.data() + start;
    p[0] = 0;
    PutLE32(p + 1, msg.HeadersLen);
    PutLE32(p + 5, msg.AttachmentsLen);
    PutLE32(p + 9, msg.BodyLen);
    PutLE32(p + 13, msg.HtmlLen);
    PutLE32(p + 17, msg.ThreadDepth);
    PutLE32(p + 21, storedNumber);
    PutLE32(p + 25, msg.Size);
    PutLE32(p + RecordBodyOffsetOffset, msg.BodyOffset);
    PutLE64(p + 33, std::bit_cast<uint64_t>(msg.Date));
    p[41] = static_cast<char>(msg.Read);
    p[42] = static_cast<char>(msg.FromMe);
    p[43] = static_cast<char>(msg.HasAttachments);
    p[44] = static_cast<char>(msg.HasBody);
    p[45] = static_cast<char>(msg.IsHTML);
    AppendStringBlock(out, msg);
    // The block's length is measured after it has been appended. Eleven empty texts give L = 10
    // (the separators alone) and a record of 62 bytes.
    const size_t blockLength = out.size() - start - RecordFixedSize;
    // L must fit the signed 32-bit field.
    if (blockLength > static_cast<size_t>(INT32_MAX)) throw std::length_error("The article's texts are too long");
    PutLE32(out.data() + start + RecordBlockLengthOffset, static_cast<int32_t>(blockLength));
    out += "\r\n";
}

std::string EncodeIndexRecord(const cMessage& msg, int64_t base)
{
    std::string record;
    AppendIndexRecord(record, msg, base);
    return record;
}

void AppendBodyBlock(std::string& out, const cMessage& msg)
{
    // The CR LF between sections is written even when a section is empty. A message with only a
    // body gives CR LF, the body lines, CR LF, CR LF, then BodyBlockEnd.
    AppendListIf(out, msg.HeadersLen, msg.Headers.get());
    out += "\r\n";
    AppendListIf(out, msg.BodyLen, msg.Body.get());
    out += "\r\n";
    AppendListIf(out, msg.HtmlLen, msg.HtmlBody.get());
    out += "\r\n";
    AppendListIf(out, msg.AttachmentsLen, msg.Attachments.get());
    out += BodyBlockEnd;
}

cRecordFields DecodeRecordFields(const char* p)
{
    cRecordFields f;
    f.HeadersLen = ReadLE32(p + 1);
    f.AttachmentsLen = ReadLE32(p + 5);
    f.BodyLen = ReadLE32(p + 9);
    f.HtmlLen = ReadLE32(p + 13);
    f.ThreadDepth = ReadLE32(p + 17);
    f.StoredNumber = ReadLE32(p + RecordArticleNumberOffset);
    f.Size = ReadLE32(p + 25);
    f.BodyOffset = ReadLE32(p + RecordBodyOffsetOffset);
    f.Date = std::bit_cast<double>(ReadLE64(p + 33));
    f.Read = static_cast<uint8_t>(p[RecordReadFlagOffset]);
    f.FromMe = static_cast<uint8_t>(p[42]);
    f.HasAttachments = static_cast<uint8_t>(p[43]);
    f.HasBody = static_cast<uint8_t>(p[RecordHasBodyOffset]);
    f.IsHTML = static_cast<uint8_t>(p[45]);
    return f;
}

void DecodeIndexRecord(const char* p, int32_t blockLength, cMessage& msg, int64_t base)
{
    const cRecordFields fields = DecodeRecordFields(p);
    CopyRecordFields(fields, msg);
    msg.ArticleNumber = ArticleNumberFromStored(fields.StoredNumber, base);

    std::string_view stored[11];
    // Only the first found texts are assigned. msg's other texts keep the values they held before.
    const int found = SplitStringBlock(p, blockLength, stored);
    std::string* texts[11] = {&msg.Subject,   &msg.From,       &msg.FromName,
                              &msg.FromEmail, &msg.CC,         &msg.BCC,
                              &msg.ServerName, &msg.Newsgroups, &msg.MessageID,
                              &msg.References, &msg.ThreadPath};
    for (int i = 0; i < found; ++i) texts[i]->assign(stored[i]);
}

int SplitStringBlock(const char* p, int32_t blockLength, std::string_view (&texts)[11])
{
    // The block is taken up to its first zero byte and cut at each 0x01, as
    // CutField would: eleven times, so anything after an eleventh separator
    // (a damaged block) is dropped; texts past the block's end are empty.
    const std::string_view block = StoredText(p + RecordFixedSize, static_cast<size_t>(blockLength));
    const char* cur = block.data();
    const char* end = cur + block.size();
    int found = 0;
    for (std::string_view& text : texts) {
        text = {};
        // Once the block is used up, the remaining views stay empty and are not counted: "a",
        // 0x01, "b" gives found 2.
        if (cur >= end) continue;
        const void* sep = std::memchr(cur, FieldSeparator, static_cast<size_t>(end - cur));
        const char* stop = sep ? static_cast<const char*>(sep) : end;
        text = std::string_view(cur, static_cast<size_t>(stop - cur));
        cur = sep ? stop + 1 : end;
        ++found;
    }
    return found;
}

size_t HeaderRecordLength(std::string_view bytes)
{
    // Shorter than the fixed part plus CR LF, so there is no whole record.
    if (bytes.size() < RecordMinSize) return 0;
    const int32_t blockLength = ReadLE32(bytes.data() + RecordBlockLengthOffset);
    const size_t length = RecordMinSize + static_cast<size_t>(blockLength);
    // With L 10 the record is 62 bytes, and bytes 60 and 61 must be CR LF.
    if (blockLength < 0 || length > bytes.size() || bytes[RecordErasedOffset] != 0 ||
        bytes[RecordHasBodyOffset] != 0 || bytes[length - 2] != '\r' || bytes[length - 1] != '\n')
        return 0;
    return length;
}

int64_t BodyReadSpan(const cMessage& msg)
{
    // Each of the first three sections spans its length plus 2 when present, and is followed by a
    // separating CR LF. Attachments add only their length, without the end marker. Headers 100
    // with no other lists give 102 + 2 + 2 + 2 = 108.
    return SectionSpan(msg.HeadersLen) + 2 + SectionSpan(msg.BodyLen) + 2 +
           SectionSpan(msg.HtmlLen) + 2 + (msg.AttachmentsLen > 0 ? msg.AttachmentsLen : 0);
}

void DecodeBodyBlock(const char* span, cMessage& msg)
{
    const char* p = span;
    // The lists are dereferenced without a check, so all four must be present.
    DecodeSection(p, msg.HeadersLen, *msg.Headers);
    // Steps over the CR LF that separates sections.
    p += 2;
    DecodeSection(p, msg.BodyLen, *msg.Body);
    p += 2;
    DecodeSection(p, msg.HtmlLen, *msg.HtmlBody);
    p += 2;
    // The attachments text is the last one read: no CR LF is stepped over.
    if (msg.AttachmentsLen > 0)
        *msg.Attachments = ListFromText(StoredText(p, static_cast<size_t>(msg.AttachmentsLen)));
}
