/*
 * Decodes base64 in chunks through cBase64Decoder, which keeps an open quantum (Bits_, Count_) and
 * the number of "=" still expected (Padding_) between Feed calls. Because of that, Finish must
 * follow the last Feed to give out the bytes of a quantum of 2 or 3 characters. Feed reads four
 * characters at a time through tables while no quantum is open. It falls back to one character at
 * a time at whitespace, "=", bad bytes or a chunk's last few characters. Base64Decode is one Feed
 * plus Finish; Base64Encode and Base64EncodeLines write padded text from the same alphabet.
 */
#include "decode/unitBase64.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {
constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr uint8_t Blank = 0x80;  // whitespace: skipped quietly
constexpr uint8_t Pad = 0x81;    // "="
constexpr uint8_t Bad = 0xFF;    // anything else: skipped, input marked malformed

// Every byte starts as Bad, then the alphabet, six whitespace bytes and "=" get their entries; all
// tags exceed 63, so v < 64 alone tells data from the rest.
constexpr std::array<uint8_t, 256> MakeValues()
{
    std::array<uint8_t, 256> t{};
    for (auto& v : t) v = Bad;
    for (uint8_t i = 0; i < 64; ++i) t[static_cast<uint8_t>(Alphabet[i])] = i;
    for (char c : {' ', '\t', '\r', '\n', '\f', '\v'}) t[static_cast<uint8_t>(c)] = Blank;
    t['='] = Pad;
    return t;
}
constexpr std::array<uint8_t, 256> Values = MakeValues();

// Each character's six bits already shifted to their place in a quantum of
// four; characters outside the alphabet set bit 24 in every table, so one
// test over the OR of four look-ups finds them.
constexpr uint32_t BadFlag = 1u << 24;
// Blank and Pad get BadFlag as well, so whitespace or "=" stops the fast path and leaves it to the
// one-character path.
constexpr std::array<uint32_t, 256> MakeShifted(int shift)
{
    std::array<uint32_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = Values[c] < 64 ? uint32_t(Values[c]) << shift : BadFlag;
    return t;
}
constexpr std::array<uint32_t, 256> Shift18 = MakeShifted(18);
constexpr std::array<uint32_t, 256> Shift12 = MakeShifted(12);
constexpr std::array<uint32_t, 256> Shift6 = MakeShifted(6);
constexpr std::array<uint32_t, 256> Shift0 = MakeShifted(0);

inline uint32_t Quantum(const uint8_t* p)
{
    return Shift18[p[0]] | Shift12[p[1]] | Shift6[p[2]] | Shift0[p[3]];
}

// Gives the low 24 bits high byte first: "QUJD" is 16, 20, 9, 3, which makes 0x414243, the bytes
// "ABC".
inline void PutQuantum(uint32_t q, char* out)
{
    out[0] = static_cast<char>(q >> 16);
    out[1] = static_cast<char>(q >> 8);
    out[2] = static_cast<char>(q);
}
}

size_t cBase64Decoder::Feed(std::string_view input, char* out)
{
    const auto* p = reinterpret_cast<const uint8_t*>(input.data());
    const uint8_t* const end = p + input.size();
    char* o = out;
    while (p < end) {
        // Whole quanta of clean text: the common case, four look-ups each.
        if (Count_ == 0 && Padding_ == 0)
            for (uint32_t q; end - p >= 4 && !((q = Quantum(p)) & BadFlag); p += 4, o += 3)
                PutQuantum(q, o);
        if (p == end) break;
        const uint8_t v = Values[*p++];
        if (v < 64) {
            if (Padding_ > 0) Malformed_ = true;  // "=" missing before new data
            Padding_ = 0;
            Bits_ = Bits_ << 6 | v;
            if (++Count_ == 4) {
                PutQuantum(Bits_, o);
                o += 3;
                Count_ = 0;
                Bits_ = 0;
            }
        } else if (v == Pad) {
            // A quantum of 2 characters expects "==" and one of 3 expects "=". The first "=" gives
            // the bytes out through Finish, and Padding_ keeps how many more may follow. For
            // "QQ==", Bits_ is 16 << 6 | 16 = 1040, Finish writes 1040 >> 4 = 65 ("A") and sets
            // Padding_ to 0, and Padding_ then becomes 1, which the second "=" uses up.
            if (Count_ >= 2) {
                const unsigned expected = 4 - Count_;
                o += Finish(o);
                Padding_ = expected - 1;
            } else if (Count_ == 0 && Padding_ > 0) {
                --Padding_;
            } else {
                // An "=" after 0 or 1 characters of a quantum, or past the padding expected.
                Malformed_ = true;
            }
        } else if (v == Bad) {
            // Blank matches no branch and is dropped without marking the input.
            Malformed_ = true;
        }
    }
    return static_cast<size_t>(o - out);
}

void cBase64Decoder::Feed(std::string_view input, std::string& out)
{
    const size_t old = out.size();
    out.resize(old + MaxDecodedSize(input.size()));
    out.resize(old + Feed(input, out.data() + old));
}

size_t cBase64Decoder::Finish(char* out)
{
    size_t n = 0;
    // Count_ 2 holds 12 bits, of which the top 8 make one byte; Count_ 3 holds 18 bits that make
    // two bytes. The low padding bits are dropped.
    if (Count_ == 1) {
        Malformed_ = true;  // six bits make no byte
    } else if (Count_ == 2) {
        out[n++] = static_cast<char>(Bits_ >> 4);
    } else if (Count_ == 3) {
        out[n++] = static_cast<char>(Bits_ >> 10);
        out[n++] = static_cast<char>(Bits_ >> 2);
    }
    // Clearing Padding_ lets Feed call Finish in the middle of the input and then set Padding_
    // itself.
    Bits_ = 0;
    Count_ = 0;
    Padding_ = 0;
    return n;
}

void cBase64Decoder::Finish(std::string& out)
{
    // Finish writes at most two bytes.
    char tail[2];
    out.append(tail, Finish(tail));
}

std::string Base64Decode(std::string_view text, bool* malformed)
{
    cBase64Decoder decoder;
    std::string out;
    decoder.Feed(text, out);
    decoder.Finish(out);
    if (malformed) *malformed = decoder.Malformed();
    return out;
}

std::string Base64Encode(std::string_view data)
{
    std::string out;
    // Four characters for each group of three bytes, counting a partial group as whole: 5 bytes
    // reserve 8.
    out.reserve((data.size() + 2) / 3 * 4);
    const auto* p = reinterpret_cast<const uint8_t*>(data.data());
    size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        const uint32_t q = uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8 | p[i + 2];
        for (int shift : {18, 12, 6, 0}) out += Alphabet[(q >> shift) & 63];
    }
    // One byte left over gives two characters and "==", two bytes give three characters and "=".
    // "A" is 65 << 16, whose top two 6-bit fields are 16 and 16, so the text is "QQ==".
    if (const size_t rest = data.size() - i; rest > 0) {
        const uint32_t q = uint32_t(p[i]) << 16 | (rest == 2 ? uint32_t(p[i + 1]) << 8 : 0);
        out += Alphabet[(q >> 18) & 63];
        out += Alphabet[(q >> 12) & 63];
        out += rest == 2 ? Alphabet[(q >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string Base64EncodeLines(std::string_view data)
{
    constexpr size_t BytesPerLine = 57;  // 76 characters
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4 + (data.size() / BytesPerLine + 1) * 2);
    // Every line holds 57 bytes except possibly the last; empty data gives an empty string, not a
    // lone CR LF.
    for (size_t i = 0; i < data.size(); i += BytesPerLine) {
        out += Base64Encode(data.substr(i, BytesPerLine));
        out += "\r\n";
    }
    return out;
}
