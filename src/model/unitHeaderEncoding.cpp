#include "model/unitHeaderEncoding.h"

#include <algorithm>

namespace {

// RFC 2047 keeps an encoded word within 75 characters.
constexpr size_t MaxEncodedWordLength = 75;
constexpr std::string_view QPrefix = "=?UTF-8?Q?";
constexpr std::string_view BPrefix = "=?UTF-8?B?";
constexpr std::string_view WordEnd = "?=";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Characters that stand for themselves inside a Q word, in every place an
// encoded word may stand (the strictest list, that of a display name).
bool IsQLiteral(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' ||
           c == '*' || c == '+' || c == '-' || c == '/';
}

size_t QLength(std::string_view bytes)
{
    size_t length = 0;
    for (unsigned char c : bytes) length += IsQLiteral(c) || c == ' ' ? 1 : 3;
    return length;
}

size_t BLength(size_t bytes) { return (bytes + 2) / 3 * 4; }

std::string QEncode(std::string_view bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (IsQLiteral(c)) out += static_cast<char>(c);
        else if (c == ' ') out += '_';
        else out += {'=', hex[c >> 4], hex[c & 15]};
    }
    return out;
}

std::string BEncode(std::string_view bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        unsigned v = 0;
        for (size_t k = 0; k < 3; ++k)
            v = (v << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (size_t k = 0; k < 4; ++k) out += k <= n ? alphabet[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// The length of the UTF-8 character that starts at `pos` (a stray
// continuation byte counts as a character of its own).
size_t CharacterLength(std::string_view text, size_t pos)
{
    size_t end = pos + 1;
    while (end < text.size() && IsContinuation(static_cast<unsigned char>(text[end]))) ++end;
    return end - pos;
}

// The longest run of whole characters from `pos` whose encoding fits `room`
// characters (at least one character, so every run moves on).
size_t WordBytes(std::string_view text, size_t pos, bool useQ, size_t room)
{
    size_t end = pos, encoded = 0;
    while (end < text.size()) {
        const size_t length = CharacterLength(text, end);
        const size_t next = useQ ? encoded + QLength(text.substr(end, length))
                                 : BLength(end + length - pos);
        if (end > pos && next > room) break;
        encoded = next;
        end += length;
    }
    return end - pos;
}

// The text as encoded words, one per line: the first line after `lead`,
// each further line a blank and the next word. `reserve` characters stay
// free at the end of every line.
cStringList EncodedLines(const std::string& lead, std::string_view text, size_t reserve = 0)
{
    // Q stays readable for mostly ASCII text; it is kept while it is at most
    // a third longer than B.
    const size_t bLength = BLength(text.size());
    const bool useQ = QLength(text) <= bLength + bLength / 3;
    const std::string_view prefix = useQ ? QPrefix : BPrefix;
    const size_t overhead = prefix.size() + WordEnd.size();
    cStringList lines;
    std::string line = lead;
    for (size_t pos = 0; pos < text.size() || lines.empty();) {
        // A lead too long for the line still gets a word of a few characters.
        const size_t lineRoom = MaxHeaderLineLength - std::min(MaxHeaderLineLength, line.size() + reserve);
        const size_t wordRoom = std::max(std::min(MaxEncodedWordLength, lineRoom), overhead + 4);
        const size_t bytes = WordBytes(text, pos, useQ, wordRoom - overhead);
        const std::string_view piece = text.substr(pos, bytes);
        line += std::string(prefix) + (useQ ? QEncode(piece) : BEncode(piece)) + std::string(WordEnd);
        lines.push_back(std::move(line));
        line = " ";
        pos += bytes;
    }
    return lines;
}

// The text folded before blanks so that no line passes the limit; false
// when a run without blanks is too long for that. A fold goes before the
// last blank of a run, so no line is blank only.
bool FoldPlain(const std::string& lead, const std::string& text, cStringList& lines)
{
    lines.clear();
    std::string line = lead;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start + 1;
        while (end < text.size() && !(IsBlank(text[end]) && end + 1 < text.size() && !IsBlank(text[end + 1])))
            ++end;
        const std::string_view piece(text.data() + start, end - start);
        if (line.size() + piece.size() > MaxHeaderLineLength && line.size() > lead.size()) {
            lines.push_back(std::move(line));
            line.clear();
        }
        line += piece;
        start = end;
    }
    lines.push_back(std::move(line));
    return std::all_of(lines.begin(), lines.end(),
                       [](const std::string& l) { return l.size() <= MaxHeaderLineLength; });
}

// The encoded lines, then `tail` on the last line when it fits, else on a
// line of its own (a tail that starts with a blank can be folded there).
void AppendTail(cStringList& lines, const std::string& tail)
{
    if (tail.empty()) return;
    if (lines.back().size() + tail.size() <= MaxHeaderLineLength || !IsBlank(tail.front()))
        lines.back() += tail;
    else
        lines.push_back(tail);
}

}  // namespace

bool HeaderTextNeedsEncoding(std::string_view text)
{
    if (text.empty()) return false;
    if (IsBlank(text.front()) || IsBlank(text.back()) || text.find("=?") != std::string_view::npos)
        return true;
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < ' ' || b >= 0x7F;
    });
}

cStringList EncodeTextHeader(const std::string& name, const std::string& text)
{
    const std::string lead = name + ": ";
    cStringList lines;
    if (!HeaderTextNeedsEncoding(text) && FoldPlain(lead, text, lines)) return lines;
    return EncodedLines(lead, text);
}

cStringList EncodeAddressHeader(const std::string& name, const std::string& address)
{
    const std::string lead = name + ": ";
    cStringList lines;
    if (const size_t lt = address.find('<'); lt != std::string::npos && lt > 0) {
        size_t nameEnd = lt;
        while (nameEnd > 0 && IsBlank(address[nameEnd - 1])) --nameEnd;
        const std::string displayName = address.substr(0, nameEnd);
        if (HeaderTextNeedsEncoding(displayName)) {
            lines = EncodedLines(lead, displayName);
            AppendTail(lines, address.substr(nameEnd));
            return lines;
        }
    } else if (const size_t paren = address.find(" ("); paren != std::string::npos && address.back() == ')') {
        const std::string displayName = address.substr(paren + 2, address.size() - paren - 3);
        if (HeaderTextNeedsEncoding(displayName)) {
            lines = EncodedLines(lead + address.substr(0, paren + 2), displayName, 1);
            lines.back() += ')';
            return lines;
        }
    }
    if (!FoldPlain(lead, address, lines)) lines = {lead + address};
    return lines;
}
