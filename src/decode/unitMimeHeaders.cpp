#include "decode/unitMimeHeaders.h"

#include "decode/unitMimeParams.h"
#include "decode/unitParseMessage.h"
#include "model/unitArticle.h"
#include "model/unitNewsUtils.h"
#include "model/unitUtils.h"

#include <algorithm>
#include <cstring>

namespace {
char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view TrimmedLeft(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && IsBlankOrControl(s[i])) ++i;
    return s.substr(i);
}

size_t FindNoCase(std::string_view s, std::string_view key)
{
    if (key.empty()) return 0;
    if (s.size() < key.size()) return std::string_view::npos;
    const char first = LowerChar(key[0]);
    for (size_t i = 0; i + key.size() <= s.size(); ++i)
        if (LowerChar(s[i]) == first && StartsWithNoCase(s.substr(i), key)) return i;
    return std::string_view::npos;
}

std::string_view CutAtSemicolon(std::string_view value) { return value.substr(0, value.find(';')); }

// The header lookup, with the number of characters skipped after the key
// (the blank after a colon, the "=" after a parameter name). `index` gets
// the matching line.
std::string_view FindHeaderValue(const cStringList& headers, std::string_view key, bool anywhere,
                                 size_t skipAfterKey, size_t& index)
{
    for (index = 0; index < headers.size(); ++index) {
        const std::string_view line = TrimmedLeft(headers[index]);
        size_t keyPos = 0;
        if (anywhere) {
            keyPos = FindNoCase(line, key);
            if (keyPos == std::string_view::npos) continue;
        } else if (!StartsWithNoCase(line, key)) {
            continue;
        }
        const size_t start = keyPos + key.size() + skipAfterKey;
        return start < line.size() ? line.substr(start) : std::string_view();
    }
    return {};
}

// A folded field goes on in the lines after it that start with a blank or
// a tab; unfolding only takes the line breaks out.
void AppendContinuations(const cStringList& headers, size_t index, std::string& value)
{
    for (size_t i = index + 1; i < headers.size(); ++i) {
        const std::string& line = headers[i];
        if (line.empty() || (line[0] != ' ' && line[0] != '\t')) break;
        value += line;
    }
}

// Names are packed into attachment entries, whose fields 0x01 separates.
std::string WithoutFieldSeparators(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), FieldSeparator), text.end());
    return text;
}

std::string DecodedFileName(std::string_view raw)
{
    return WithoutFieldSeparators(DecodeQWord(DecodeEncodedWords(Unquote(std::string(raw)))));
}

// RFC 2231 values are final; plain ones may hold encoded words and get the
// Q decoding that names have always had.
std::string FileNameFrom(const cMimeParam& param)
{
    return param.Extended ? WithoutFieldSeparators(param.Value) : DecodedFileName(param.Value);
}

// The filename of "Content-Disposition:", else the name of "Content-Type:";
// failing both, the text after a "name=" anywhere, for fields folded without
// the blank that marks a continuation.
std::string AnyFileName(const cStringList& headers)
{
    cMimeParam param = FieldParameter(UnfoldedField(headers, "Content-Disposition"), "filename");
    if (param.Value.empty()) param = FieldParameter(UnfoldedField(headers, "Content-Type"), "name");
    if (param.Found) return FileNameFrom(param);
    size_t index = 0;
    return DecodedFileName(CutAtSemicolon(FindHeaderValue(headers, "name=", true, 0, index)));
}
}

bool StartsWithNoCase(std::string_view s, std::string_view key)
{
    if (s.size() < key.size()) return false;
    for (size_t i = 0; i < key.size(); ++i)
        if (LowerChar(s[i]) != LowerChar(key[i])) return false;
    return true;
}

std::string LowerCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = LowerChar(c);
    return out;
}

bool ContainsText(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

void SplitLinesInto(std::string_view text, cStringList& lines)
{
    lines.clear();
    const char* p = text.data();
    const size_t n = text.size();
    size_t pos = 0;
    while (pos < n) {
        const void* lf = std::memchr(p + pos, '\n', n - pos);
        const size_t lineEnd = lf ? static_cast<size_t>(static_cast<const char*>(lf) - p) : n;
        // A CR inside the stretch up to the LF breaks a line too; a CR right
        // before the LF (or at the very end) belongs to that break.
        for (;;) {
            const void* cr = std::memchr(p + pos, '\r', lineEnd - pos);
            if (!cr) {
                lines.emplace_back(p + pos, lineEnd - pos);
                pos = lineEnd + 1;
                break;
            }
            const size_t crPos = static_cast<size_t>(static_cast<const char*>(cr) - p);
            lines.emplace_back(p + pos, crPos - pos);
            pos = crPos + 1;
            if (pos == lineEnd) {
                pos = lineEnd + 1;
                break;
            }
        }
    }
}

std::string GetHeaderValue(const cStringList& headers, const std::string& key, bool anywhere)
{
    size_t index = 0;
    std::string value(FindHeaderValue(headers, key, anywhere, 1, index));
    if (!anywhere) AppendContinuations(headers, index, value);
    if (key != "Subject:") value.resize(std::min(value.size(), value.find(';')));
    return value;
}

cStringList CollectLinesUntil(const cStringList& lines, const std::string& marker, size_t start)
{
    if (start >= lines.size()) return {};
    const size_t end = FindLineStartingWith(lines, marker, start);
    return cStringList(lines.begin() + static_cast<ptrdiff_t>(start), lines.begin() + static_cast<ptrdiff_t>(end));
}

size_t FindLineStartingWith(const cStringList& lines, std::string_view marker, size_t start)
{
    for (size_t i = start; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (marker.empty() ? line.empty() : line.compare(0, marker.size(), marker) == 0) return i;
    }
    return lines.size();
}

std::string NameParameter(const cStringList& headers) { return AnyFileName(headers); }

std::string PartFileName(const cStringList& headers)
{
    std::string name = AnyFileName(headers);
    const std::string id =
        WithoutFieldSeparators(StripEnclosing(GetHeaderValue(headers, "Content-ID:", false), '<', '>'));
    if (!id.empty()) name += FieldSeparator + ("cid:" + id);
    return name;
}

cMimeFields ReadMimeFields(const cStringList& headers)
{
    cMimeFields mime;
    const std::string type = UnfoldedField(headers, "Content-Type");
    mime.ContentType = FieldMainValue(type);
    mime.Charset = FieldParameter(type, "charset").Value;
    mime.Boundary = FieldParameter(type, "boundary").Value;
    mime.Flowed = LowerCase(FieldParameter(type, "format").Value) == "flowed";
    mime.DelSp = LowerCase(FieldParameter(type, "delsp").Value) == "yes";
    mime.Disposition = FieldMainValue(UnfoldedField(headers, "Content-Disposition"));
    mime.Encoding = FieldMainValue(UnfoldedField(headers, "Content-Transfer-Encoding"));
    // A boundary on a line of its own, folded without the leading blank.
    if (mime.Boundary.empty() && mime.ContentType.starts_with("multipart/"))
        mime.Boundary = Unquote(GetHeaderValue(headers, "boundary", true));
    return mime;
}
