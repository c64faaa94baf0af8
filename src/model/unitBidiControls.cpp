/*
 * Finds bidirectional control characters in UTF-8 text by matching their encoded bytes directly.
 * Each position is tested by one helper that reports the code point and its byte length. A shared
 * loop copies the text and hands each control found to a replacement, either nothing or a visible
 * mark.
 */
#include "model/unitBidiControls.h"

#include <cstdio>

namespace {

// The code point of the bidirectional control starting at text[i], else 0;
// `length` gets its byte count.
char32_t BidiControlAt(std::string_view text, size_t i, size_t& length)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    // U+061C is the only listed control with a two-byte encoding.
    if (i + 1 < text.size() && byte(i) == 0xD8 && byte(i + 1) == 0x9C) {
        length = 2;
        return U'\u061C';
    }
    // Every other listed control is three bytes beginning 0xE2, so at least two more bytes must
    // follow.
    if (i + 2 >= text.size() || byte(i) != 0xE2) return 0;
    const char32_t code = (char32_t(byte(i) & 0x0F) << 12) | (char32_t(byte(i + 1) & 0x3F) << 6) |
                          char32_t(byte(i + 2) & 0x3F);
    // The code point is assembled before this check but only used after it.
    if ((byte(i + 1) & 0xC0) != 0x80 || (byte(i + 2) & 0xC0) != 0x80) return 0;
    const bool control = code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
                         (code >= 0x2066 && code <= 0x2069);
    // `length` is set even for a non-control sequence, but callers read it only when the result is
    // nonzero.
    length = 3;
    return control ? code : 0;
}

template <typename tReplace>
std::string Replaced(std::string_view text, tReplace replace)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t length = 0;
        if (const char32_t code = BidiControlAt(text, i, length)) {
            out += replace(code);
            i += length;
        } else {
            // Any byte that does not start a control, including parts of other multi-byte
            // characters, is copied unchanged.
            out += text[i++];
        }
    }
    return out;
}

} // namespace

bool HasBidiControls(std::string_view utf8)
{
    for (size_t i = 0; i < utf8.size(); ++i) {
        size_t length = 0;
        if (BidiControlAt(utf8, i, length)) return true;
    }
    return false;
}

std::string WithoutBidiControls(std::string_view utf8)
{
    return Replaced(utf8, [](char32_t) { return std::string(); });
}

std::string WithVisibleBidiControls(std::string_view utf8)
{
    return Replaced(utf8, [](char32_t code) {
        char mark[16];
        // Every listed code point has four hex digits, so the mark is eight characters and fits
        // the buffer.
        std::snprintf(mark, sizeof mark, "[U+%04X]", static_cast<unsigned>(code));
        return std::string(mark);
    });
}
