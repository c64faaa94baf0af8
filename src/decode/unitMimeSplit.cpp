// Splitting a multipart body into its leaf parts.

#include "decode/unitMimeHeaders.h"
#include "decode/unitParseMessage.h"
#include "model/unitUtils.h"

#include <iterator>

namespace {
size_t FirstEmptyLine(const cStringList& lines, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (lines[i].empty()) return i;
    return to;
}

cStringList TakeLines(cStringList& lines, size_t from, size_t to)
{
    return cStringList(std::make_move_iterator(lines.begin() + static_cast<ptrdiff_t>(from)),
                       std::make_move_iterator(lines.begin() + static_cast<ptrdiff_t>(to)));
}

cMimePart LeafPart(const cStringList& headers, cStringList body, int depth)
{
    cMimePart part;
    part.Lines = std::move(body);
    part.ContentType = LowerCase(GetHeaderValue(headers, "Content-Type:", true));
    part.FileName = PartFileName(headers);
    part.Disposition = LowerCase(GetHeaderValue(headers, "Content-Disposition:", false));
    part.Encoding = LowerCase(GetHeaderValue(headers, "Content-Transfer-Encoding:", false));
    part.Charset = CharsetParameter(headers);
    part.Depth = depth;
    return part;
}

// One segment between two delimiters: header lines, an empty line, the body.
void AddSegment(cStringList& lines, size_t from, size_t to, cMimePartArray& parts, int depth)
{
    const size_t blank = FirstEmptyLine(lines, from, to);
    if (blank == to) throw cParseMessageError("A MIME part has no empty line after its header lines.");
    const cStringList headers = TakeLines(lines, from, blank);
    cStringList body = TakeLines(lines, blank + 1, to);
    const std::string boundary = Unquote(GetHeaderValue(headers, "Boundary", true));
    if (!boundary.empty() && depth < MaxMimeNesting)
        SplitMultipart(body, "--" + boundary, parts, depth + 1);
    else
        parts.push_back(LeafPart(headers, std::move(body), depth));
}
}

void SplitMultipart(cStringList& lines, const std::string& marker, cMimePartArray& parts, int depth)
{
    bool preamble = true;
    size_t pos = 0;
    while (pos < lines.size()) {
        const size_t from = pos;
        const size_t to = FindLineStartingWith(lines, marker, from);
        pos = to;
        if (pos < lines.size() && lines[pos] == marker) ++pos;
        if (preamble) {
            preamble = false;
            continue;
        }
        // The closing delimiter begins with the marker without equaling it,
        // so it stays in place and the next segment is empty: the end.
        if (from == to) break;
        AddSegment(lines, from, to, parts, depth);
    }
    lines.clear();
}
