#include "app/cliRowFormat.h"

#include "model/unitDateFormat.h"

#include <cstdio>

namespace {

// Windows-1252 from 0x80 to 0x9F; 0 where the code page defines nothing.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

uint32_t Cp1252(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0 && Cp1252High[byte - 0x80] != 0) return Cp1252High[byte - 0x80];
    return byte;
}

// The JSON escape of one code point, or false when it goes out as it is.
bool AppendEscape(std::string& out, uint32_t code)
{
    switch (code) {
    case '"': out += "\\\""; return true;
    case '\\': out += "\\\\"; return true;
    case '\n': out += "\\n"; return true;
    case '\r': out += "\\r"; return true;
    case '\t': out += "\\t"; return true;
    default: break;
    }
    if (code >= 0x20 && code != 0x7F && !(code >= 0x80 && code < 0xA0)) return false;
    char text[8];
    std::snprintf(text, sizeof text, "\\u%04x", static_cast<unsigned>(code));
    out += text;
    return true;
}

// The length of the UTF-8 sequence at s[i], 0 when it is not a valid one.
size_t Utf8SequenceLength(std::string_view s, size_t i, uint32_t& code)
{
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t min;
    if (b < 0x80) return code = b, 1;
    if ((b & 0xE0) == 0xC0) n = 2, code = b & 0x1F, min = 0x80;
    else if ((b & 0xF0) == 0xE0) n = 3, code = b & 0x0F, min = 0x800;
    else if ((b & 0xF8) == 0xF0) n = 4, code = b & 0x07, min = 0x10000;
    else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        code = code << 6 | (c & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return n;
}

std::string Plain(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return out;
}

std::string DateText(double date) { return FormatDateTime("yyyy-MM-dd HH:mm:ss", date); }

std::string PartsText(const cMessage& msg, const char* separator)
{
    std::string out;
    for (size_t i = 0; i < msg.SeriesParts.size(); ++i)
        out += (i ? separator : "") + std::to_string(msg.SeriesParts[i]);
    return out;
}

}  // namespace

bool IsValidUtf8(std::string_view text)
{
    uint32_t code = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8SequenceLength(text, i, code);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    out.reserve(text.size() + 2);
    if (IsValidUtf8(text)) {
        uint32_t code = 0;
        for (size_t i = 0; i < text.size();) {
            const size_t n = Utf8SequenceLength(text, i, code);
            if (!AppendEscape(out, code)) out.append(text.substr(i, n));
            i += n;
        }
    } else {
        for (char c : text) {
            const uint32_t code = Cp1252(static_cast<unsigned char>(c));
            if (!AppendEscape(out, code)) AppendUtf8(out, code);
        }
    }
    return out + "\"";
}

std::string FormatRow(eRowFormat format, const cMessage& msg, int32_t depth, bool binary)
{
    if (format == eRowFormat::Tsv) {
        std::string row = std::to_string(msg.ArticleNumber) + "\t" + std::to_string(depth) + "\t" +
                          Plain(msg.Subject) + "\t" + Plain(msg.FromName) + "\t" + DateText(msg.Date) +
                          "\t" + std::to_string(msg.Size) + "\t" + (msg.Read == 1 ? "1" : "0");
        if (binary) row += "\t" + PartsText(msg, ",") + "\t" + (msg.Incomplete == 1 ? "1" : "0");
        return row + "\n";
    }
    std::string row = "{\"number\":" + std::to_string(msg.ArticleNumber) +
                      ",\"depth\":" + std::to_string(depth) +
                      ",\"subject\":" + JsonString(msg.Subject) +
                      ",\"author\":" + JsonString(msg.FromName) +
                      ",\"date\":" + JsonString(DateText(msg.Date)) +
                      ",\"size\":" + std::to_string(msg.Size) +
                      ",\"read\":" + (msg.Read == 1 ? "true" : "false");
    if (binary)
        row += ",\"parts\":[" + PartsText(msg, ",") +
               "],\"incomplete\":" + (msg.Incomplete == 1 ? "true" : "false");
    return row + "}\n";
}
