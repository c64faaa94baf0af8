/*
 * Turns one header-table record into a line of tab-separated text or into one JSON object, and
 * makes JSON strings from raw header text. JsonString first passes the text through DisplayUtf8,
 * then walks it one UTF-8 sequence at a time. Each sequence is decoded to a code point only to
 * decide whether it needs an escape; sequences that need none are copied byte for byte. FormatRow
 * uses Plain for the TSV texts and JsonString for the JSON texts, with the same fields in the same
 * order in both forms.
 */
#include "app/cliRowFormat.h"

#include "model/unitCharset.h"
#include "model/unitDateFormat.h"

#include <cstdio>

namespace {

// The length of the sequence a byte of valid UTF-8 starts.
size_t Utf8Length(unsigned char lead)
{
    // Expects valid UTF-8 from DisplayUtf8: a lead byte below 0x80 stands alone, below 0xE0 it
    // starts two bytes, below 0xF0 three, and above that four.
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The code point of one sequence of valid UTF-8.
uint32_t CodePoint(std::string_view sequence)
{
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1) return lead;
    // The lead keeps its low 7 - n bits, so a three-byte sequence masks with 0x7F >> 3 = 0x0F.
    // Example: E2 82 AC gives 0x2 << 12 | 0x02 << 6 | 0x2C = 0x20AC.
    uint32_t code = lead & (0x7F >> sequence.size());
    for (size_t k = 1; k < sequence.size(); ++k)
        code = code << 6 | (static_cast<unsigned char>(sequence[k]) & 0x3F);
    return code;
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

std::string Plain(std::string_view text)
{
    // Tab, CR and LF would split a TSV field or line, so each of them becomes a space.
    std::string out(text);
    for (char& c : out)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return out;
}

std::string DateText(double date) { return FormatDateTime("yyyy-MM-dd HH:mm:ss", date); }

std::string PartsText(const cSeriesParts* parts, const char* separator)
{
    std::string out;
    // A null parts pointer gives an empty string; {3, 4, 5} with "," gives "3,4,5".
    for (size_t i = 0; parts && i < parts->size(); ++i)
        out += (i ? separator : "") + std::to_string((*parts)[i]);
    return out;
}

}  // namespace

std::string JsonString(std::string_view text)
{
    const std::string utf8 = DisplayUtf8(text);
    std::string out = "\"";
    out.reserve(utf8.size() + 2);
    for (size_t i = 0; i < utf8.size();) {
        const size_t n = Utf8Length(static_cast<unsigned char>(utf8[i]));
        if (!AppendEscape(out, CodePoint(std::string_view(utf8).substr(i, n))))
            out.append(utf8, i, n);
        // i advances by the whole sequence length, so a code point is never split between escape
        // and copy.
        i += n;
    }
    return out + "\"";
}

std::string FormatRow(eRowFormat format, const cHeaderTable& table, int32_t record, int32_t depth,
                      bool binary)
{
    const cHeaderRecord& msg = table.Record(record);
    if (format == eRowFormat::Tsv) {
        // Read and Incomplete count as set only when they are exactly 1; any other value prints 0
        // here, and false in JSON.
        std::string row = std::to_string(table.ArticleNumber(record)) + "\t" + std::to_string(depth) + "\t" +
                          Plain(table.Subject(record)) + "\t" + Plain(table.FromName(record)) + "\t" +
                          DateText(msg.Date) + "\t" + std::to_string(msg.Size) + "\t" +
                          (msg.Read == 1 ? "1" : "0");
        if (binary)
            row += "\t" + PartsText(table.SeriesParts(record), ",") + "\t" + (msg.Incomplete == 1 ? "1" : "0");
        return row + "\n";
    }
    std::string row = "{\"number\":" + std::to_string(table.ArticleNumber(record)) +
                      ",\"depth\":" + std::to_string(depth) +
                      ",\"subject\":" + JsonString(table.Subject(record)) +
                      ",\"author\":" + JsonString(table.FromName(record)) +
                      ",\"date\":" + JsonString(DateText(msg.Date)) +
                      ",\"size\":" + std::to_string(msg.Size) +
                      ",\"read\":" + (msg.Read == 1 ? "true" : "false");
    if (binary)
        row += ",\"parts\":[" + PartsText(table.SeriesParts(record), ",") +
               "],\"incomplete\":" + (msg.Incomplete == 1 ? "true" : "false");
    return row + "}\n";
}
