/*
 * Reads structured MIME field values: it finds and unfolds a header field, takes the main value
 * before the first ";", and looks up one parameter. Parameters splits the text after the first ";"
 * into lower-cased name and value pairs and reads quoted strings. FieldParameter then sorts the
 * matches for one name into three candidates: a plain value, a single RFC 2231 extended value, and
 * numbered continuation sections. Sections are joined in number order from 0, percent-decoded
 * where the name ends in "*", and converted to UTF-8 from the charset given on section 0.
 */
#include "decode/unitMimeParams.h"

#include "decode/unitMimeHeaders.h"
#include "model/unitCharset.h"
#include "model/unitUtils.h"

#include <map>
#include <vector>

namespace {
constexpr size_t npos = std::string_view::npos;
// Continuations past this number are not joined: no article needs them, and
// the bound keeps a hostile field from building a huge value.
constexpr int MaxSection = 999;

bool IsFoldBlank(char c) { return c == ' ' || c == '\t'; }

// One name=value pair as Parameters finds it, before any RFC 2231 handling, so the name still
// carries any "*" or "*N*" suffix.
struct cRawParam {
    std::string Name; // lower-cased
    std::string Value;
};

// A quoted string keeps what a backslash escapes only for `"` and `\`:
// names such as "C:\dir\file.txt" are written without escapes in practice.
size_t ReadQuoted(std::string_view field, size_t pos, std::string& value)
{
    // Starts past the opening quote and stops on the closing one, so the returned position is that
    // quote, or the field's end when the quote is never closed.
    for (++pos; pos < field.size() && field[pos] != '"'; ++pos) {
        if (field[pos] == '\\' && pos + 1 < field.size() && (field[pos + 1] == '"' || field[pos + 1] == '\\')) ++pos;
        value += field[pos];
    }
    return pos;
}

// The value starting at `pos`; returns the position of the ";" after it (or
// the end of the field).
size_t ReadValue(std::string_view field, size_t pos, std::string& value)
{
    while (pos < field.size() && IsFoldBlank(field[pos])) ++pos;
    if (pos < field.size() && field[pos] == '"') pos = ReadQuoted(field, pos, value);
    // The search for ";" starts at the closing quote, not at the value's start, so a ";" inside
    // quotes does not end the value: for name="a;b" the value is a;b.
    const size_t semi = field.find(';', pos);
    const size_t end = semi == npos ? field.size() : semi;
    // Only an unquoted value, to which nothing was appended, is taken as the trimmed text up to
    // the ";".
    if (value.empty()) value = TrimBlanks(field.substr(pos, end - pos));
    return end;
}

// Yields the parameters in field order, duplicates included, and skips the main value before the
// first ";". A segment with no "=" before the next ";" is passed over, and the loop ends when no
// "=" is left. Example: `text/plain; charset="utf-8"; format=flowed` gives (charset, utf-8) and
// then (format, flowed).
std::vector<cRawParam> Parameters(std::string_view field)
{
    std::vector<cRawParam> params;
    size_t pos = field.find(';');
    // pos is always at a ";" or is the field's end or npos; the end and npos both stop the loop.
    while (pos < field.size()) {
        ++pos;
        const size_t eq = field.find_first_of("=;", pos);
        if (eq == npos) break;
        if (field[eq] == ';') {
            pos = eq;
            continue;
        }
        cRawParam param;
        param.Name = LowerCase(TrimBlanks(field.substr(pos, eq - pos)));
        pos = ReadValue(field, eq + 1, param.Value);
        params.push_back(std::move(param));
    }
    return params;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes %XX only when both characters after the % are hex digits; anything else, such as "%zz"
// or "%4" at the end, is copied unchanged. Example: "a%20b" gives "a b".
std::string PercentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The i + 2 bound makes sure both hex digits are inside the text before either is read.
        const int high = text[i] == '%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low < 0) {
            out += text[i];
            continue;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// Splits "charset'language'text" into the charset and the text; a value
// without the two apostrophes is all text.
std::string_view TakeCharset(std::string_view value, std::string& charset)
{
    const size_t first = value.find('\'');
    const size_t second = first == npos ? npos : value.find('\'', first + 1);
    if (second == npos) return value;
    // The language between the apostrophes is dropped: "utf-8'en'a%20b" gives charset "utf-8" and
    // text "a%20b".
    charset = std::string(value.substr(0, first));
    return value.substr(second + 1);
}

std::string InUtf8(const std::string& bytes, const std::string& charset)
{
    // The bytes come back unchanged when the charset is empty or IsKnownCharset rejects it.
    return !charset.empty() && IsKnownCharset(charset) ? ConvertToUtf8(bytes, charset) : bytes;
}

// One numbered continuation; Encoded is set for the name*N*= form, whose value is percent-decoded
// when the sections are joined.
struct cSection {
    bool Encoded = false;
    std::string Value;
};

// "0", "1", ... "999": the number of a continuation; -1 for anything else.
int SectionNumber(std::string_view digits)
{
    // Leading zeros are accepted, so "01" counts as section 1.
    if (digits.empty() || digits.size() > 3) return -1;
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        number = number * 10 + (c - '0');
    }
    return number <= MaxSection ? number : -1;
}

// Joins sections 0, 1, 2 and so on, and stops at the first missing number, so sections after a gap
// are left out. Only an encoded section 0 can supply the charset. The bytes are converted once at
// the end, so a character split across sections comes out whole. Example: title*0*=utf-8''a%20 and
// title*1=b give "a b".
std::string JoinSections(const std::map<int, cSection>& sections)
{
    std::string charset, bytes;
    for (int number = 0;; ++number) {
        const auto it = sections.find(number);
        if (it == sections.end()) break;
        std::string_view text = it->second.Value;
        if (!it->second.Encoded) {
            bytes += text;
            continue;
        }
        if (number == 0) text = TakeCharset(text, charset);
        bytes += PercentDecoded(text);
    }
    return InUtf8(bytes, charset);
}

// A joined value is marked Extended when any one of its sections used the encoded form.
bool AnyEncoded(const std::map<int, cSection>& sections)
{
    for (const auto& [number, section] : sections)
        if (section.Encoded) return true;
    return false;
}
}

// Takes only the first line whose text before the colon equals name in any case; "Content-Type-X:"
// does not match "Content-Type" because the colon must come right after the name. Each following
// line that begins with a blank or a tab is appended whole, its blank included.
std::string UnfoldedField(const cStringList& headers, std::string_view name)
{
    for (size_t i = 0; i < headers.size(); ++i) {
        const std::string& line = headers[i];
        if (line.size() <= name.size() || line[name.size()] != ':' || !StartsWithNoCase(line, name))
            continue;
        size_t start = name.size() + 1;
        while (start < line.size() && IsFoldBlank(line[start])) ++start;
        std::string value = line.substr(start);
        for (size_t j = i + 1; j < headers.size() && !headers[j].empty() && IsFoldBlank(headers[j][0]); ++j)
            value += headers[j];
        return value;
    }
    return {};
}

std::string FieldMainValue(std::string_view field)
{
    // Without a ";", find returns npos and substr takes the whole field.
    return LowerCase(TrimBlanks(field.substr(0, field.find(';'))));
}

// One pass collects three candidates: the first plain name=, the first name*=, and each name*N= or
// name*N*= section, where emplace keeps the first of a repeated number. The parameter name must
// start with the key, and the rest of it decides the form, so "charsetx" is ignored. A joined
// value needs section 0; otherwise the plain value is returned, with Found false when there was
// none.
cMimeParam FieldParameter(std::string_view field, std::string_view name)
{
    const std::string key = LowerCase(name);
    cMimeParam plain, extended;
    std::map<int, cSection> sections;
    for (auto& param : Parameters(field)) {
        if (param.Name.compare(0, key.size(), key) != 0) continue;
        std::string_view rest = std::string_view(param.Name).substr(key.size());
        if (rest.empty()) {
            if (!plain.Found) plain = {std::move(param.Value), true, false};
            continue;
        }
        if (rest[0] != '*') continue;
        rest.remove_prefix(1);
        if (rest.empty()) {
            if (extended.Found) continue;
            std::string charset;
            const std::string_view text = TakeCharset(param.Value, charset);
            extended = {InUtf8(PercentDecoded(text), charset), true, true};
            continue;
        }
        const bool encoded = rest.back() == '*';
        if (encoded) rest.remove_suffix(1);
        const int number = SectionNumber(rest);
        if (number >= 0) sections.emplace(number, cSection{encoded, std::move(param.Value)});
    }
    if (extended.Found) return extended;
    if (sections.count(0)) return {JoinSections(sections), true, AnyEncoded(sections)};
    return plain;
}
