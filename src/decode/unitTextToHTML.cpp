#include "decode/unitTextToHTML.h"

#include "model/unitUtils.h"

#include <cstdio>
#include <vector>

namespace {

constexpr size_t npos = std::string::npos;

// ---- Lines of text

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// 0 for an unquoted line; 1 or 2 for a line whose first non-blank is ">".
int QuoteLevel(std::string_view line)
{
    size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::string_view rest = line.substr(i);
    if (rest.empty() || rest[0] != '>') return 0;
    if (rest.size() > 1 && rest[1] == '>') return 2;
    if (rest.size() > 2 && rest[1] == ' ' && rest[2] == '>') return 2;
    return 1;
}

// The run of ">" and blanks that starts the line; none when it reaches
// `bound` characters.
size_t QuotePrefixLength(std::string_view line, size_t bound)
{
    size_t n = 0;
    while (n < line.size() && (line[n] == '>' || line[n] == ' ')) ++n;
    return n >= bound ? 0 : n;
}

// ---- Links and addresses

bool IsLinkCharacter(char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
    case '\\': case '#': case '$': case '%': case '&': case '+': case ',': case '-':
    case '.': case '/': case ':': case '=': case '?': case '@': case '[': case ']':
    case '_': case '~':
        return true;
    default:
        return false;
    }
}

struct cLinkSpan {
    size_t Start, End; // [Start, End) of the line
    bool IsAddress;    // an e-mail address: the anchor gets "mailto:" in front
};

// The links of a line, ordered by position. Each prefix links its first
// occurrence outside an earlier link; a link ends where the next one begins,
// as it would once that one had been made into an anchor.
class cLinkFinder {
public:
    explicit cLinkFinder(std::string_view line) : Line(line) {}

    std::vector<cLinkSpan> Find()
    {
        // "https://" besides the classic three: most addresses posted today
        // are secure ones, and "http://" does not occur inside them.
        for (const char* prefix : {"https://", "http://", "ftp://", "mailto:"}) AddPrefixLink(prefix);
        if (Line.find("mailto:") == npos) AddAddress();
        return Spans;
    }

private:
    const cLinkSpan* SpanAt(size_t pos) const
    {
        for (const auto& s : Spans)
            if (pos >= s.Start && pos < s.End) return &s;
        return nullptr;
    }

    size_t NextSpanStart(size_t pos) const
    {
        size_t next = Line.size();
        for (const auto& s : Spans)
            if (s.Start >= pos && s.Start < next) next = s.Start;
        return next;
    }

    size_t RunEnd(size_t from) const
    {
        const size_t limit = NextSpanStart(from);
        size_t end = from;
        while (end < limit && IsLinkCharacter(Line[end])) ++end;
        return end;
    }

    void Insert(cLinkSpan span)
    {
        auto at = Spans.begin();
        while (at != Spans.end() && at->Start < span.Start) ++at;
        Spans.insert(at, span);
    }

    void AddPrefixLink(std::string_view prefix)
    {
        for (size_t pos = Line.find(prefix); pos != npos; pos = Line.find(prefix, pos + 1)) {
            if (const cLinkSpan* inside = SpanAt(pos)) {
                pos = inside->End - 1;
                continue;
            }
            Insert({pos, RunEnd(pos), false});
            return;
        }
    }

    void AddAddress()
    {
        const size_t at = Line.find('@');
        if (at == npos || SpanAt(at)) return;
        size_t start = at;
        while (start > 0 && IsLinkCharacter(Line[start - 1]) && !SpanAt(start - 1)) --start;
        const size_t end = RunEnd(at + 1);
        const std::string_view domain = Line.substr(at + 1, end - at - 1);
        if (start == at || domain.empty() || domain.find('.') == npos) return;
        Insert({start, end, true});
    }

    std::string_view Line;
    std::vector<cLinkSpan> Spans;
};

// ---- Building the HTML of a line

void AppendEscaped(std::string& out, std::string_view text, bool blanksAsNbsp)
{
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case ' ':
            if (blanksAsNbsp) out += "&nbsp;";
            else out += ' ';
            break;
        default: out += c;
        }
    }
}

void AppendAnchor(std::string& out, std::string_view link, bool isAddress)
{
    // CR LF instead of a blank keeps the tag free of blanks.
    out += "<a\r\nhref=";
    if (isAddress) out += "mailto:";
    AppendEscaped(out, link, false);
    out += '>';
    AppendEscaped(out, link, false);
    out += "</a>";
}

// The line with its links made into anchors, its own text escaped, blanks as
// "&nbsp;" and "<br>" at the end.
std::string ConvertLine(std::string_view line)
{
    std::string out;
    out.reserve(line.size() + line.size() / 4 + 8);
    size_t pos = 0;
    for (const cLinkSpan& span : cLinkFinder(line).Find()) {
        AppendEscaped(out, line.substr(pos, span.Start - pos), true);
        AppendAnchor(out, line.substr(span.Start, span.End - span.Start), span.IsAddress);
        pos = span.End;
    }
    AppendEscaped(out, line.substr(pos), true);
    out += "<br>";
    return out;
}

// ---- The document

class cHtmlBuilder {
public:
    cHtmlBuilder(const std::string& first, const std::string& second, const std::string& signature,
                 const cTextToHTMLOptions& options)
        : FirstColour(first), SecondColour(second), SignatureColour(signature), Options(options)
    {
        Out.push_back("<html>");
        Out.push_back("<body>");
    }

    void AddLine(std::string_view line)
    {
        if (TrimBlanks(line) == "--") {
            Signature = true;
            Emit("<font color=" + SignatureColour + ">--<br>");
            return;
        }
        std::string converted = ConvertLine(line);
        ColourLine(line, converted);
        if (Options.LimitQuotedLines) QuotedInRow = Quoted ? QuotedInRow + 1 : 0;
        const int64_t limit = Options.QuotedLinesLimit;
        if (!Options.LimitQuotedLines || QuotedInRow <= limit)
            Emit(std::move(converted));
        else if (QuotedInRow == limit + 1)
            Emit(MutedLine(line));
        else
            PendingClose += Closing; // a cut line must still close the signature's colour
        Closing.clear();
        if (Block && EndsBlock(line)) {
            Emit("</font>");
            Block = false;
        }
    }

    cStringList Finish()
    {
        if (!PendingClose.empty()) Out.push_back("</font>");
        if (Signature) Out.push_back("</font>");
        Out.push_back("</body>");
        Out.push_back("</html>");
        return std::move(Out);
    }

private:
    static bool StartsBlock(std::string_view line) { return line.substr(0, 2) == "<<"; }

    // Ends with ">>", and that is its first ">>".
    static bool EndsBlock(std::string_view line)
    {
        return line.size() >= 2 && line.find(">>") == line.size() - 2;
    }

    void ColourLine(std::string_view line, std::string& converted)
    {
        if (Block) return;
        if (StartsBlock(line)) {
            // The converted line starts with the two escaped "<".
            constexpr size_t afterMarks = 8;
            if (converted.size() > afterMarks && converted[afterMarks] != ' ')
                converted.insert(afterMarks, " ");
            converted.insert(0, "<font color=" + FirstColour + ">");
            Quoted = Block = true;
            return;
        }
        const int level = QuoteLevel(line);
        Colour(converted, level);
        Quoted = level > 0;
    }

    void Colour(std::string& text, int level)
    {
        if (level == 0) return;
        text = "<font color=" + (level == 1 ? FirstColour : SecondColour) + "> " + text + " </font>";
        if (Signature) {
            Signature = false;
            Closing = "</font> ";
            text.insert(0, Closing);
        }
    }

    std::string MutedLine(std::string_view line)
    {
        std::string muted;
        const size_t bound = Options.WrapColumnSize < 0 ? 0 : size_t(Options.WrapColumnSize);
        AppendEscaped(muted, line.substr(0, QuotePrefixLength(line, bound)), false);
        muted += "... (muted) <br>";
        Colour(muted, QuoteLevel(line));
        // The cut line carried the signature's closing tag; the muted line takes it over.
        if (!Closing.empty() && muted.compare(0, Closing.size(), Closing) != 0) muted.insert(0, Closing);
        return muted;
    }

    void Emit(std::string line)
    {
        if (!PendingClose.empty()) {
            line.insert(0, PendingClose);
            PendingClose.clear();
        }
        Out.push_back(std::move(line));
    }

    const std::string& FirstColour;
    const std::string& SecondColour;
    const std::string& SignatureColour;
    const cTextToHTMLOptions& Options;
    cStringList Out;
    bool Signature = false, Block = false, Quoted = false;
    int64_t QuotedInRow = 0;
    std::string Closing;      // the signature's closing tag put on the current line
    std::string PendingClose; // closing tags of lines that were cut
};

// ---- Wrapping

bool IsBreakCharacter(char c) { return c == '\t' || c == ' ' || c == '-' || c == '.' || c == '?'; }

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Wraps lines one after the other. The line being wrapped lives in Buf from
// Off on; its tail stays where it is, the quote prefix is written in front of
// it over bytes already given out, and the next line is appended to it when
// the paragraph flows on, so no text is copied more than once per line.
template <class Sink>
class cWrapper {
public:
    cWrapper(size_t width, Sink& sink) : Width(width), Out(sink) {}

    void Run(const std::vector<std::string_view>& lines)
    {
        for (size_t i = 0; i < lines.size();) {
            const std::string_view line = lines[i++];
            if (line.size() <= Width) {
                Out(line);
                continue;
            }
            Buf.assign(line);
            Off = 0;
            WrapCurrent(lines, i);
        }
    }

private:
    void WrapCurrent(const std::vector<std::string_view>& lines, size_t& next)
    {
        for (;;) {
            const std::string_view cur = std::string_view(Buf).substr(Off);
            if (cur.size() <= Width) {
                Out(cur);
                return;
            }
            size_t p = QuotePrefixLength(cur, Width);
            // A prefix that leaves no room for text would never let the line shrink.
            if (p + 1 >= Width) p = 0;
            const std::string prefix(cur.substr(0, p));
            const size_t tailStart = EmitHead(cur, p);
            const bool addBlank = Buf.back() != ' ';
            if (addBlank) Buf += ' ';
            if (next < lines.size() && FlowsOn(lines[next], prefix)) Buf.append(lines[next++].substr(p));
            Off += tailStart - p;
            Buf.replace(Off, p, prefix);
            Compact();
        }
    }

    // Gives out the head of the line; returns where its tail starts.
    size_t EmitHead(std::string_view cur, size_t p)
    {
        for (size_t k = Width; k > p; --k) {
            if (IsBreakCharacter(cur[k - 1])) {
                Out(cur.substr(0, k));
                return k;
            }
        }
        // No break: cut before width with a hyphen, never inside a UTF-8 character.
        size_t cut = Width - 1;
        size_t start = cut;
        for (int n = 0; n < 3 && start > p + 1 && IsUtf8Continuation(cur[start]); ++n) --start;
        if (!IsUtf8Continuation(cur[start])) cut = start;
        Head.assign(cur.substr(0, cut));
        Head += '-';
        Out(std::string_view(Head));
        return cut;
    }

    bool FlowsOn(std::string_view nextLine, const std::string& prefix) const
    {
        return nextLine.size() > prefix.size() &&
               QuotePrefixLength(nextLine, Width) == prefix.size() &&
               nextLine.substr(0, prefix.size()) == prefix;
    }

    void Compact()
    {
        if (Off > Buf.size() / 2) {
            Buf.erase(0, Off);
            Off = 0;
        }
    }

    size_t Width;
    Sink& Out;
    std::string Buf;
    size_t Off = 0;
    std::string Head;
};

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

template <class Sink>
void Wrap(const std::vector<std::string_view>& lines, int width, Sink& sink)
{
    if (width < 2) {
        for (auto line : lines) sink(line);
        return;
    }
    cWrapper<Sink>(static_cast<size_t>(width), sink).Run(lines);
}

} // namespace

std::string ColourToHTML(int64_t colour)
{
    const auto value = static_cast<uint32_t>(colour);
    char text[16];
    std::snprintf(text, sizeof text, "\"#%02X%02X%02X\"", value & 0xFF, (value >> 8) & 0xFF,
                  (value >> 16) & 0xFF);
    return text;
}

cStringList TextToHTML(const cStringList& lines, const std::string& firstLevelColour,
                       const std::string& secondLevelColour, const std::string& signatureColour,
                       const cTextToHTMLOptions& options)
{
    cHtmlBuilder builder(firstLevelColour, secondLevelColour, signatureColour, options);
    for (const auto& line : lines) builder.AddLine(line);
    return builder.Finish();
}

cStringList WrapLines(const cStringList& lines, int width)
{
    const std::vector<std::string_view> views(lines.begin(), lines.end());
    cStringList out;
    out.reserve(lines.size());
    auto sink = [&out](std::string_view line) { out.emplace_back(line); };
    Wrap(views, width, sink);
    return out;
}

std::string WrapText(std::string_view text, int width)
{
    std::string out;
    out.reserve(text.size() + text.size() / 32 + 2);
    auto sink = [&out](std::string_view line) {
        out += line;
        out += "\r\n";
    };
    Wrap(SplitLines(text), width, sink);
    return out;
}
