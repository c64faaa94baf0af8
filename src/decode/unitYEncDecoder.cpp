// cYEncDecoder: the line-level state machine around the data kernels. Text
// before =ybegin is read line by line; after it the kernel runs until a line
// that starts with "=y" (=ypart before the data, =yend after it).

#include "decode/unitCrc32.h"
#include "decode/unitYEnc.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
constexpr size_t MaxKeywordLine = 1024;  // longer =y lines are cut

bool IsKeyword(std::string_view line, std::string_view keyword)
{
    return line.substr(0, keyword.size()) == keyword &&
           (line.size() == keyword.size() || line[keyword.size()] == ' ');
}

// The value of "key=" in a keyword line: up to the next blank, or for
// "name" the rest of the line. Empty when absent.
std::string_view Value(std::string_view line, std::string_view key)
{
    for (size_t at = line.find(' '); at != std::string_view::npos; at = line.find(' ', at + 1)) {
        const std::string_view rest = line.substr(at + 1);
        if (rest.size() > key.size() && rest.substr(0, key.size()) == key && rest[key.size()] == '=') {
            const std::string_view value = rest.substr(key.size() + 1);
            return key == "name" ? value : value.substr(0, value.find(' '));
        }
    }
    return {};
}

// A decimal number; `fallback` when it is not one or does not fit.
int64_t Number(std::string_view text, int64_t fallback)
{
    if (text.empty() || text.size() > 18) return fallback;
    int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return fallback;
        n = n * 10 + (c - '0');
    }
    return n;
}

bool Hex32(std::string_view text, uint32_t& value)
{
    if (text.empty() || text.size() > 8) return false;
    uint32_t v = 0;
    for (char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return false;
        v = v << 4 | static_cast<uint32_t>(digit);
    }
    value = v;
    return true;
}

// The first "=" in `text` that follows a line feed (the text starts inside
// a line); npos when there is none.
size_t FindLineStartEquals(std::string_view text)
{
    size_t at = 0;
#ifdef __SSE2__
    unsigned carry = 0;  // the last byte of the block before was LF
    for (; text.size() - at >= 16; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        const auto lf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n'))));
        const auto eq = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('='))));
        if (const unsigned hit = (lf << 1 | carry) & eq) return at + static_cast<size_t>(__builtin_ctz(hit));
        carry = lf >> 15;
    }
    if (at > 0 && text[at - 1] == '\n' && at < text.size() && text[at] == '=') return at;
#endif
    for (size_t lf = text.find('\n', at); lf != std::string_view::npos; lf = text.find('\n', lf + 1))
        if (lf + 1 < text.size() && text[lf + 1] == '=') return lf + 1;
    return std::string_view::npos;
}

std::string_view TrimRight(std::string_view s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}
}

size_t cYEncDecoder::Feed(std::string_view chunk, char* out)
{
    char* o = out;
    while (!chunk.empty() && Phase_ != ePhase::Ended) {
        if (InLine_ || Phase_ == ePhase::SeekingBegin)
            FeedLine(chunk);
        else
            o += FeedData(chunk, o);
    }
    return static_cast<size_t>(o - out);
}

void cYEncDecoder::Feed(std::string_view chunk, std::string& out)
{
    const size_t old = out.size();
    out.resize(old + chunk.size());
    out.resize(old + Feed(chunk, out.data() + old));
}

size_t cYEncDecoder::FeedData(std::string_view& chunk, char* out)
{
    if (PendingLineStartEq_) {
        PendingLineStartEq_ = false;
        if (chunk.front() == 'y') {
            InLine_ = true;
            Line_.assign(1, '=');
            return 0;
        }
        State_.Escape = true;
        State_.LineStart = false;
    }
    size_t consumed = 0;
    const size_t n = Kernel_(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(),
                             reinterpret_cast<uint8_t*>(out), consumed, State_);
    Crc_ = Crc32Update(Crc_, out, n);
    Decoded_ += n;
    chunk.remove_prefix(consumed);
    if (State_.KeywordLine) {
        State_.KeywordLine = false;
        InLine_ = true;
        Line_.clear();
    } else if (!chunk.empty()) {
        PendingLineStartEq_ = true;  // the last byte: a line-start "="
        chunk.remove_prefix(1);
    }
    return n;
}

void cYEncDecoder::FeedLine(std::string_view& chunk)
{
    // Before =ybegin, the lines that do not start with "=" are passed over
    // uncopied: a uuencoded series runs through here on its way.
    if (SkippingLine_ || (!InLine_ && Phase_ == ePhase::SeekingBegin && chunk.front() != '=')) {
        const size_t next = FindLineStartEquals(chunk);
        SkippingLine_ = next == std::string_view::npos && chunk.back() != '\n';
        chunk.remove_prefix(std::min(next, chunk.size()));
        return;
    }
    InLine_ = true;
    const void* lf = std::memchr(chunk.data(), '\n', chunk.size());
    const size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - chunk.data()) : chunk.size();
    Line_.append(chunk.substr(0, std::min(end, MaxKeywordLine - std::min(MaxKeywordLine, Line_.size()))));
    chunk.remove_prefix(lf ? end + 1 : end);
    if (!lf) return;
    InLine_ = false;
    TakeKeywordLine(TrimRight(Line_));
    Line_.clear();
    State_.LineStart = true;
    State_.Escape = false;
}

void cYEncDecoder::TakeKeywordLine(std::string_view line)
{
    if (Phase_ == ePhase::SeekingBegin) {
        if (!IsKeyword(line, "=ybegin")) return;
        Header_.Name = std::string(Value(line, "name"));
        Header_.Size = Number(Value(line, "size"), -1);
        Header_.Line = Number(Value(line, "line"), 0);
        Header_.Part = Number(Value(line, "part"), 0);
        Header_.Total = Number(Value(line, "total"), 0);
        Phase_ = ePhase::Data;
    } else if (IsKeyword(line, "=ypart") && Decoded_ == 0) {
        Header_.Begin = Number(Value(line, "begin"), 0);
        Header_.End = Number(Value(line, "end"), 0);
    } else if (IsKeyword(line, "=yend")) {
        Trailer_.Size = Number(Value(line, "size"), -1);
        Trailer_.Part = Number(Value(line, "part"), 0);
        Trailer_.HasPartCrc = Hex32(Value(line, "pcrc32"), Trailer_.PartCrc);
        Trailer_.HasCrc = Hex32(Value(line, "crc32"), Trailer_.Crc);
        Phase_ = ePhase::Ended;
    }
    // Any other "=y" line is not data and carries nothing we use.
}

eYEncVerdict cYEncDecoder::Finish()
{
    if (InLine_) {
        InLine_ = false;
        TakeKeywordLine(TrimRight(Line_));  // the last line may lack its line break
        Line_.clear();
    }
    PendingLineStartEq_ = false;  // a lone "=" at the very end carries nothing
    return Verdict();
}

eYEncVerdict cYEncDecoder::Verdict() const
{
    if (!HeaderSeen()) return eYEncVerdict::NoHeader;
    if (!Ended()) return eYEncVerdict::Incomplete;
    const auto decoded = static_cast<int64_t>(Decoded_);
    if (Trailer_.Size >= 0 && Trailer_.Size != decoded) return eYEncVerdict::SizeMismatch;
    if (Header_.Begin > 0 && Header_.End >= Header_.Begin && Header_.End - Header_.Begin + 1 != decoded)
        return eYEncVerdict::SizeMismatch;
    if (!Header_.MultiPart() && Header_.Size >= 0 && Header_.Size != decoded)
        return eYEncVerdict::SizeMismatch;
    if (Trailer_.HasPartCrc && Trailer_.PartCrc != Crc_) return eYEncVerdict::CrcMismatch;
    if (!Header_.MultiPart() && Trailer_.HasCrc && Trailer_.Crc != Crc_) return eYEncVerdict::CrcMismatch;
    return eYEncVerdict::Complete;
}
