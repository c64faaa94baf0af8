#include "store/unitFoldedText.h"

#include <algorithm>
#include <cstdint>

namespace {

// The small letter of a capital, or the character itself.
char32_t SmallLetter(char32_t c)
{
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if (c < 0xC0) return c;
    if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;  // 0xD7 is the multiplication sign
    if (c >= 0x100 && c <= 0x17F) {
        // Capitals and small letters alternate; from 0x139 to 0x148 and
        // from 0x179 on the capital is the odd one.
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149) return c;
        if (c == 0x178) return 0xFF;
        const bool oddCapitals = (c >= 0x139 && c <= 0x148) || c >= 0x179;
        return (c % 2 == 1) == oddCapitals ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    return c;
}

// Reads one UTF-8 character at text[at]; 0 when the bytes there are not
// a well-formed sequence.
size_t ReadCharacter(std::string_view text, size_t at, char32_t& c)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (lead >= 0xF5 || length == 0 || at + length > text.size()) return 0;
    c = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        c = (c << 6) | (next & 0x3F);
    }
    const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    return c < smallest ? 0 : length;
}

}  // namespace

// A folded character is as long as the character: the output is written
// in place into room made once, which keeps a scan of 200,000 subjects fast.
void AppendFolded(std::string_view text, std::string& out)
{
    const size_t start = out.size();
    out.resize(start + text.size());
    char* to = out.data() + start;
    for (size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            *to++ = byte >= 'A' && byte <= 'Z' ? char(byte + 0x20) : char(byte);
            ++at;
            continue;
        }
        char32_t c = 0;
        const size_t length = ReadCharacter(text, at, c);
        if (length == 2) {
            // Every letter that folds lies below 0x800 and folds to one that does too.
            c = SmallLetter(c);
            *to++ = char(0xC0 | (c >> 6));
            *to++ = char(0x80 | (c & 0x3F));
        } else {
            const size_t n = length ? length : 1;
            std::copy_n(text.data() + at, n, to);
            to += n;
        }
        at += length ? length : 1;
    }
}

std::string Folded(std::string_view text)
{
    std::string out;
    AppendFolded(text, out);
    return out;
}
