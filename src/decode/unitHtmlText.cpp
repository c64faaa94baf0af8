/*
 * Converts HTML to plain lines in one left-to-right scan. Convert looks at each position and skips
 * comments and doctypes, hands tags to ReadTag and then ApplyTag, decodes references through
 * ReadReference, and collapses white space. Everything else is copied as runs of text.
 * cTextBuilder holds the current line and a pending blank. Its Quote and Preformatted counters,
 * which ApplyTag moves, decide line prefixes and whether white space is kept. HtmlToPlainText
 * joins the input lines first so the scan sees one string.
 */
#include "decode/unitHtmlText.h"

#include "decode/unitMimeHeaders.h"

#include <cctype>
#include <cstdint>
#include <string_view>

namespace {
constexpr size_t npos = std::string_view::npos;
// A reference longer than this is not one: "&" stays as written.
constexpr size_t MaxReference = 12;

struct cNamedReference {
    const char* Name;
    uint32_t Code;
};
// Looked up by exact, case-sensitive comparison, so "Auml" and "auml" differ and "AMP" is unknown.
const cNamedReference NamedReferences[] = {
    {"amp", '&'},     {"lt", '<'},       {"gt", '>'},       {"quot", '"'},    {"apos", '\''},
    {"nbsp", 0xA0},   {"copy", 0xA9},    {"reg", 0xAE},     {"deg", 0xB0},    {"laquo", 0xAB},
    {"raquo", 0xBB},  {"middot", 0xB7},  {"auml", 0xE4},    {"ouml", 0xF6},   {"uuml", 0xFC},
    {"Auml", 0xC4},   {"Ouml", 0xD6},    {"Uuml", 0xDC},    {"szlig", 0xDF},  {"eacute", 0xE9},
    {"egrave", 0xE8}, {"agrave", 0xE0},  {"ccedil", 0xE7},  {"ndash", 0x2013}, {"mdash", 0x2014},
    {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"bull", 0x2022},
    {"hellip", 0x2026}, {"euro", 0x20AC}, {"trade", 0x2122},
};

// Code 0, values above 0x10FFFF and surrogates become U+FFFD. Example: 0xE4 takes two bytes,
// 0xC0|(0xE4>>6) = 0xC3 and 0x80|0x24 = 0xA4; 0x20AC takes three bytes, 0xE2 0x82 0xAC.
std::string Utf8(uint32_t code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// The code of "#65", "#x41" or "amp"; 0 when it names nothing known.
uint32_t ReferenceCode(std::string_view name)
{
    if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty()) return 0;
        uint32_t code = 0;
        for (char c : digits) {
            const int v = c >= '0' && c <= '9' ? c - '0'
                          : hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10
                                                                         : -1;
            // Testing the value before each step keeps code*16+15 within 32 bits. A value that
            // passes 0x10FFFF before its last digit returns 0, and one that reaches it only on the
            // last digit is replaced by Utf8.
            if (v < 0 || code > 0x10FFFF) return 0;
            code = code * (hex ? 16 : 10) + static_cast<uint32_t>(v);
        }
        // "#0" or "#00" still counts as a reference and yields U+FFFD rather than a literal "&".
        return code ? code : 0xFFFD;
    }
    for (const auto& named : NamedReferences)
        if (name == named.Name) return named.Code;
    return 0;
}

// Lines built from the text of the document.
class cTextBuilder {
public:
    // A pending blank becomes one space only between text on the same line, so white space at a
    // line's start is dropped.
    void Text(std::string_view text)
    {
        if (PendingBlank && !Line.empty()) Line += ' ';
        PendingBlank = false;
        Line += text;
    }
    void Blank()
    {
        // Inside <pre>, each blank character is kept as one space instead of being collapsed.
        if (Preformatted) Line += ' ';
        else PendingBlank = true;
    }
    void LineBreak()
    {
        // Outside <pre>, an empty line is never flushed, so repeated breaks do not pile up empty
        // lines.
        if (!Line.empty() || Preformatted) Flush();
        PendingBlank = false;
    }
    void ParagraphBreak()
    {
        LineBreak();
        // Adds a separator line (empty, or only the quote marks at this depth) unless the last
        // line already is one. This way, nested block tags give a single blank line.
        if (!Lines.empty() && !Lines.back().empty() && Lines.back() != QuotePrefix()) Lines.push_back(QuotePrefix());
    }
    cStringList Finish()
    {
        // Flushes the unfinished line, then drops trailing empty lines; a trailing line of quote
        // marks stays.
        LineBreak();
        while (!Lines.empty() && Lines.back().empty()) Lines.pop_back();
        return std::move(Lines);
    }
    // Nesting counts of open blockquote and pre elements, set by ApplyTag.
    int Quote = 0;
    int Preformatted = 0;

private:
    std::string QuotePrefix() const { return Quote > 0 ? std::string(static_cast<size_t>(Quote), '>') : ""; }
    void Flush()
    {
        // Example: with Quote 2, "text" is stored as ">> text".
        Lines.push_back(Quote > 0 ? QuotePrefix() + ' ' + Line : Line);
        Line.clear();
    }
    cStringList Lines;
    std::string Line;
    bool PendingBlank = false;
};

struct cTag {
    std::string Name; // lower-cased
    bool Closing = false;
    size_t End = npos; // one past its ">"
};

// The tag whose "<" stands at `pos`; no name when the "<" starts no tag.
cTag ReadTag(std::string_view html, size_t pos)
{
    cTag tag;
    size_t i = pos + 1;
    if (i < html.size() && html[i] == '/') {
        tag.Closing = true;
        ++i;
    }
    const size_t nameStart = i;
    // "<" before a non-letter, as in "a < 3", yields no name; Convert then writes the "<" as text.
    if (i >= html.size() || !std::isalpha(static_cast<unsigned char>(html[i]))) return tag;
    while (i < html.size() && std::isalnum(static_cast<unsigned char>(html[i]))) ++i;
    if (i == nameStart) return tag;
    tag.Name = LowerCase(html.substr(nameStart, i - nameStart));
    for (char quote = 0; i < html.size(); ++i) {
        if (quote) {
            if (html[i] == quote) quote = 0;
        } else if (html[i] == '"' || html[i] == '\'') {
            quote = html[i];
        } else if (html[i] == '>') {
            break;
        }
    }
    // A tag with no closing ">" swallows the rest of the document.
    tag.End = i < html.size() ? i + 1 : html.size();
    return tag;
}

bool IsOneOf(const std::string& name, std::initializer_list<std::string_view> names)
{
    for (auto n : names)
        if (name == n) return true;
    return false;
}

// Tags not listed here (b, a, span and the like) change nothing, so their text runs on in the same
// line.
void ApplyTag(const cTag& tag, cTextBuilder& out)
{
    const std::string& n = tag.Name;
    if (n == "br") {
        out.LineBreak();
    } else if (n == "li") {
        out.LineBreak();
        // An opening <li> starts a new line with "* "; a closing one only ends the line.
        if (!tag.Closing) out.Text("* ");
    } else if (n == "blockquote") {
        // The text so far ends at the old depth, the blank line after it
        // stands at the new one.
        out.LineBreak();
        // The guard keeps an unmatched closing blockquote from driving the depth below zero.
        if (tag.Closing && out.Quote > 0) --out.Quote;
        out.ParagraphBreak();
        if (!tag.Closing) ++out.Quote;
    } else if (n == "pre") {
        out.ParagraphBreak();
        // An unmatched closing pre leaves the count at zero.
        out.Preformatted += tag.Closing ? (out.Preformatted > 0 ? -1 : 0) : 1;
    } else if (IsOneOf(n, {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dl", "table"})) {
        out.ParagraphBreak();
    } else if (IsOneOf(n, {"div", "tr", "hr", "dt", "dd", "section", "article", "header", "footer", "address"})) {
        out.LineBreak();
    } else if (IsOneOf(n, {"td", "th"})) {
        // Cells become a blank so cells of one row stay on one line, separated by a space.
        out.Blank();
    }
}

// Past the end of a raw-text element (script, style) or the head.
size_t SkipElement(std::string_view html, size_t from, const std::string& name)
{
    // Takes the first "</" followed case-insensitively by the name; if there is none, everything
    // up to the end is dropped.
    for (size_t close = html.find("</", from); close != npos; close = html.find("</", close + 2)) {
        if (!StartsWithNoCase(html.substr(close + 2), name)) continue;
        const size_t end = html.find('>', close);
        return end == npos ? html.size() : end + 1;
    }
    return html.size();
}

// Past a comment, a doctype or a processing instruction at `pos`.
size_t SkipMarkup(std::string_view html, size_t pos)
{
    // A comment ends at "-->"; a doctype or processing instruction ends at the first ">". Either
    // one without an end runs to the end of the text.
    const bool comment = html.compare(pos, 4, "<!--") == 0;
    const size_t end = html.find(comment ? "-->" : ">", pos + 2);
    return end == npos ? html.size() : end + (comment ? 3 : 1);
}

// A character reference at `pos` ("&amp;"): its text and the position
// after it; the "&" alone when it is not one.
size_t ReadReference(std::string_view html, size_t pos, std::string& text)
{
    // Looked for only as far as a reference can reach: a text full of "&"
    // and no ";" stays linear.
    const size_t near = html.substr(pos, MaxReference + 1).find(';');
    const size_t semi = near == npos ? npos : pos + near;
    // Example: "&amp;x" finds ";" at offset 4, the name "amp" gives '&', and the scan resumes at
    // the "x". "&foo bar;" names nothing known, so only the "&" is emitted and the rest is read as
    // text.
    const uint32_t code = semi != npos ? ReferenceCode(html.substr(pos + 1, semi - pos - 1)) : 0;
    if (code == 0) {
        text = "&";
        return pos + 1;
    }
    // A non-breaking space becomes a plain space passed as text, so it is kept rather than
    // collapsed like a blank.
    text = code == 0xA0 ? std::string(" ") : Utf8(code);
    return semi + 1;
}

bool IsHtmlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

void Convert(std::string_view html, cTextBuilder& out)
{
    size_t pos = 0;
    while (pos < html.size()) {
        const char c = html[pos];
        if (c == '<' && pos + 1 < html.size() && (html[pos + 1] == '!' || html[pos + 1] == '?')) {
            pos = SkipMarkup(html, pos);
        } else if (c == '<') {
            const cTag tag = ReadTag(html, pos);
            if (tag.Name.empty()) {
                out.Text("<");
                ++pos;
                continue;
            }
            pos = tag.End;
            // Only opening script, style, head and title tags skip their content; a stray closing
            // one reaches ApplyTag, which ignores it.
            if (!tag.Closing && IsOneOf(tag.Name, {"script", "style", "head", "title"}))
                pos = SkipElement(html, pos, tag.Name);
            else
                ApplyTag(tag, out);
        } else if (c == '&') {
            std::string text;
            pos = ReadReference(html, pos, text);
            out.Text(text);
        } else if (c == '\n' && out.Preformatted) {
            out.LineBreak();
            ++pos;
        } else if (IsHtmlBlank(c)) {
            out.Blank();
            ++pos;
        } else {
            // The run stops at the next character that one of the other branches handles, and it
            // goes to the builder in one Text call.
            const size_t end = html.find_first_of("<&\n\r\t\f ", pos);
            const size_t stop = end == npos ? html.size() : end;
            out.Text(html.substr(pos, stop - pos));
            pos = stop;
        }
    }
}
}

// Lines are joined with '\n', so a tag or reference split across input lines is read whole, and
// outside <pre> each line end counts as a blank.
cStringList HtmlToPlainText(const cStringList& html)
{
    std::string text;
    for (const auto& line : html) {
        text += line;
        text += '\n';
    }
    cTextBuilder out;
    Convert(text, out);
    return out.Finish();
}
