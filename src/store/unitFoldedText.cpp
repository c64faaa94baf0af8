#include "store/unitFoldedText.h"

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

// Every letter that folds lies below 0x800 and folds to one that does too.
void AppendTwoByteCharacter(char32_t c, std::string& out)
{
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
}

}  // namespace

void AppendFolded(std::string_view text, std::string& out)
{
    out.reserve(out.size() + text.size());
    for (size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            out += byte >= 'A' && byte <= 'Z' ? char(byte + 0x20) : char(byte);
            ++at;
            continue;
        }
        char32_t c = 0;
        const size_t length = ReadCharacter(text, at, c);
        if (length == 2) AppendTwoByteCharacter(SmallLetter(c), out);
        else if (length == 0) out += char(byte);
        else out.append(text.substr(at, length));
        at += length ? length : 1;
    }
}

std::string Folded(std::string_view text)
{
    std::string out;
    AppendFolded(text, out);
    return out;
}
