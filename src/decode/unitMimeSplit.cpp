// Splitting a multipart body into its leaf parts.

#include "decode/unitMimeHeaders.h"
#include "decode/unitParseMessage.h"

#include <iterator>

namespace {
enum class eDelimiter { None, Open, Close };

// "--" and the boundary alone on its line (blanks after it allowed) opens a
// part; followed by "--" it closes the multipart. A line that only begins
// with the marker is text: an inner boundary may extend an outer one.
eDelimiter DelimiterKind(const std::string& line, const std::string& marker)
{
    if (line.size() < marker.size() || line.compare(0, marker.size(), marker) != 0) return eDelimiter::None;
    const std::string_view rest = std::string_view(line).substr(marker.size());
    if (rest.starts_with("--")) return eDelimiter::Close;
    for (char c : rest)
        if (c != ' ' && c != '\t') return eDelimiter::None;
    return eDelimiter::Open;
}

size_t FindDelimiter(const cStringList& lines, const std::string& marker, size_t from, eDelimiter& kind)
{
    for (size_t i = from; i < lines.size(); ++i) {
        if (lines[i].empty() || lines[i][0] != '-') continue;
        kind = DelimiterKind(lines[i], marker);
        if (kind != eDelimiter::None) return i;
    }
    kind = eDelimiter::None;
    return lines.size();
}

// A field line ("Name: value", the name printable and blank-free) or the
// continuation of one.
bool LooksLikeHeaderLine(const std::string& line)
{
    if (line.empty()) return false;
    if (line[0] == ' ' || line[0] == '\t') return true;
    for (size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == ':') return i > 0;
        if (c <= ' ' || c >= 127) return false;
    }
    return false;
}

// A part's header lines are the field lines at its top; the empty line
// after them starts the body. A part that lacks the empty line still shows
// what follows its fields.
size_t HeaderEnd(const cStringList& lines, size_t from, size_t to, size_t& bodyStart)
{
    size_t end = from;
    while (end < to && LooksLikeHeaderLine(lines[end])) ++end;
    bodyStart = end < to && lines[end].empty() ? end + 1 : end;
    return end;
}

cStringList TakeLines(cStringList& lines, size_t from, size_t to)
{
    return cStringList(std::make_move_iterator(lines.begin() + static_cast<ptrdiff_t>(from)),
                       std::make_move_iterator(lines.begin() + static_cast<ptrdiff_t>(to)));
}

cMimePart LeafPart(const cStringList& headers, const cMimeFields& mime, cStringList body, int depth)
{
    cMimePart part;
    part.Lines = std::move(body);
    part.ContentType = mime.ContentType;
    part.FileName = PartFileName(headers);
    part.Disposition = mime.Disposition;
    part.Encoding = mime.Encoding;
    part.Charset = mime.Charset;
    part.Flowed = mime.Flowed && (mime.ContentType.empty() || mime.ContentType == "text/plain");
    part.DelSp = mime.DelSp;
    part.Depth = depth;
    return part;
}

// One segment between two delimiters: header lines, an empty line, the body.
void AddSegment(cStringList& lines, size_t from, size_t to, cMimePartArray& parts, int depth)
{
    if (from == to) return;
    size_t bodyStart = from;
    const size_t headerEnd = HeaderEnd(lines, from, to, bodyStart);
    const cStringList headers = TakeLines(lines, from, headerEnd);
    cStringList body = TakeLines(lines, bodyStart, to);
    const cMimeFields mime = ReadMimeFields(headers);
    // A nested multipart whose delimiters cannot be found is shown as text.
    if (!mime.Boundary.empty() && depth < MaxMimeNesting && SplitMultipart(body, "--" + mime.Boundary, parts, depth + 1))
        return;
    parts.push_back(LeafPart(headers, mime, std::move(body), depth));
}
}

bool SplitMultipart(cStringList& lines, const std::string& marker, cMimePartArray& parts, int depth)
{
    eDelimiter kind = eDelimiter::None;
    size_t pos = FindDelimiter(lines, marker, 0, kind);
    if (kind != eDelimiter::Open) return false;
    // The preamble before the first delimiter and the epilogue after the
    // closing one are dropped; without a closing delimiter the last part
    // runs to the end.
    while (kind == eDelimiter::Open) {
        const size_t from = pos + 1;
        pos = FindDelimiter(lines, marker, from, kind);
        AddSegment(lines, from, pos, parts, depth);
    }
    lines.clear();
    return true;
}
