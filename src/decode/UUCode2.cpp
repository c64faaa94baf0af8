#include "decode/UUCode2.h"

#include "decode/unitUUFullLine.h"
#include "model/unitUtils.h"

#include <array>
#include <cstring>

namespace {
constexpr size_t MaxKeptLine = 1024;  // a begin line longer than this is cut
constexpr size_t MaxBytesPerLine = 45;
constexpr uint8_t NotData = 0xFF;

// The uuencode alphabet: the grave accent is 0, "!" to "_" are 1 to 63; a
// blank also reads 0 (older encoders wrote it). Nothing else is data.
constexpr std::array<uint8_t, 256> MakeAlphabet()
{
    std::array<uint8_t, 256> t{};
    for (auto& v : t) v = NotData;
    t['`'] = 0;
    t[' '] = 0;
    for (int c = '!'; c <= '_'; ++c) t[c] = static_cast<uint8_t>(c - 32);
    return t;
}
constexpr std::array<uint8_t, 256> Alphabet = MakeAlphabet();

inline uint8_t ValueOf(char c) { return Alphabet[static_cast<uint8_t>(c)]; }

// Characters after the length character that n bytes take: at least the
// bits they need, at most whole groups of four plus one check character.
inline bool LengthFits(size_t n, size_t characters)
{
    return characters >= (4 * n + 2) / 3 && characters <= 4 * ((n + 2) / 3) + 1;
}
}

size_t cUUSeriesDecoder::Feed(std::string_view chunk, char* out)
{
    char* o = out;
    size_t i = 0;
    while (i < chunk.size() && State_ != eState::Complete) {
        if (LineLength_ == 0 && State_ == eState::InData) i = TakeFullLines(chunk, i, o);
        if (i == chunk.size()) break;
        // Lines end at CR or LF; the empty line between CR and LF is skipped.
        const char* from = chunk.data() + i;
        const void* lf = std::memchr(from, '\n', chunk.size() - i);
        size_t length = lf ? static_cast<size_t>(static_cast<const char*>(lf) - from) : chunk.size() - i;
        if (const void* cr = std::memchr(from, '\r', length))
            length = static_cast<size_t>(static_cast<const char*>(cr) - from);
        const size_t end = i + length;
        const std::string_view piece = chunk.substr(i, end - i);
        if (end == chunk.size()) {
            Line_.append(piece.substr(0, MaxKeptLine - std::min(MaxKeptLine, Line_.size())));
            LineLength_ += piece.size();
            break;
        }
        if (LineLength_ == 0 && piece.size() <= MaxKeptLine) {
            TakeLine(piece, o);
        } else {  // split across chunks, or longer than a line is kept
            Line_.append(piece.substr(0, MaxKeptLine - std::min(MaxKeptLine, Line_.size())));
            LineLength_ += piece.size();
            TakeBufferedLine(o);
        }
        i = end + 1;
    }
    return static_cast<size_t>(o - out);
}

void cUUSeriesDecoder::Feed(std::string_view chunk, std::string& out)
{
    const size_t old = out.size();
    out.resize(old + MaxDecodedSize(chunk.size()));
    out.resize(old + Feed(chunk, out.data() + old));
}

size_t cUUSeriesDecoder::TakeFullLines(std::string_view chunk, size_t i, char*& out)
{
    size_t written = 0;
    i += UUDecodeFullLines(chunk.substr(i), reinterpret_cast<uint8_t*>(out), written);
    out += written;
    return i;
}

size_t cUUSeriesDecoder::Finish(char* out)
{
    char* o = out;
    if (LineLength_ > 0 && State_ != eState::Complete) TakeBufferedLine(o);
    return static_cast<size_t>(o - out);
}

cUUSeriesDecoder::eState cUUSeriesDecoder::Finish(std::string& out)
{
    const size_t old = out.size();
    out.resize(old + MaxDecodedSize(0));
    out.resize(old + Finish(out.data() + old));
    return State_;
}

void cUUSeriesDecoder::TakeBufferedLine(char*& out)
{
    if (LineLength_ <= Line_.size())
        TakeLine(Line_, out);
    else if (State_ == eState::SeekingBegin)
        TakeBeginLine(Line_);  // cut to its first MaxKeptLine characters
    else
        ++Skipped_;  // far too long for data
    Line_.clear();
    LineLength_ = 0;
}

void cUUSeriesDecoder::TakeLine(std::string_view line, char*& out)
{
    if (line.empty()) return;
    if (State_ == eState::SeekingBegin) {
        TakeBeginLine(line);
    } else if (line == "end" || line == "`") {
        State_ = eState::Complete;
    } else {
        TakeDataLine(line, out);
    }
}

void cUUSeriesDecoder::TakeBeginLine(std::string_view line)
{
    if (line.find("begin ") == std::string_view::npos) return;
    // Drop "begin ", then the mode up to its blank.
    std::string rest(line.substr(std::min<size_t>(6, line.size())));
    const size_t blank = rest.find(' ');
    rest = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
    FileName_ = SanitizeFileName(Unquote(rest));
    if (!FileName_.empty()) State_ = eState::InData;  // no usable name: no begin line
}

// Writes up to 45 bytes at out, and keeps the line's n of them.
void cUUSeriesDecoder::TakeDataLine(std::string_view line, char*& out)
{
    const size_t n = ValueOf(line[0]);
    if (line[0] == ' ' || n > MaxBytesPerLine || !LengthFits(n, line.size() - 1)) {
        ++Skipped_;
        return;
    }
    // The characters that hold the n bytes, completed to whole groups.
    const size_t characters = (4 * n + 2) / 3;
    char groups[64];
    std::memcpy(groups, line.data() + 1, characters);
    std::memset(groups + characters, '`', sizeof groups - characters);
    auto* o = reinterpret_cast<uint8_t*>(out);
    uint8_t all = 0;
    for (size_t k = 0; k < characters; k += 4, o += 3) {
        const uint8_t a = ValueOf(groups[k]), b = ValueOf(groups[k + 1]);
        const uint8_t c = ValueOf(groups[k + 2]), d = ValueOf(groups[k + 3]);
        all |= a | b | c | d;
        o[0] = static_cast<uint8_t>(a << 2 | b >> 4);
        o[1] = static_cast<uint8_t>(b << 4 | c >> 2);
        o[2] = static_cast<uint8_t>(c << 6 | d);
    }
    if (all & 0xC0) {  // a character outside the alphabet: not data
        ++Skipped_;
        return;
    }
    out += n;
}
