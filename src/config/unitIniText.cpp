/*
 * Parses INI bytes into a list of lines, each keeping its raw text plus a kind, a trimmed name and
 * an unquoted value. It serializes them back by joining the raw texts with the break style seen
 * first. A section runs from its header to the next header, so key lines before any header are
 * never found by a lookup. Names match without regard to case when their lengths are equal. Edits
 * build new lines through ParseLine, so an added or changed line's parsed fields agree with its
 * raw text.
 */
#include "config/unitIniText.h"

#include <algorithm>
#include <strings.h>

namespace {

constexpr std::string_view Blanks = " \t";
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

// Only space and tab count as blanks here, unlike TrimBlanks: the writer
// quotes a value exactly when it has those outside, so any other byte at
// the edge of a value is kept as written.
std::string TrimIniBlanks(std::string_view text)
{
    // Example: for "  a b \t" the first non-blank is at 2 and the last at 4, giving "a b".
    const size_t first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(Blanks);
    return std::string(text.substr(first, last - first + 1));
}

bool SameName(const std::string& a, const std::string& b)
{
    // The length check comes first, so strncasecmp only compares bytes both names have; case is
    // ignored byte by byte.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

bool HasOuterBlanks(const std::string& text)
{
    return !text.empty() && (IsBlank(text.front()) || IsBlank(text.back()));
}

} // namespace

std::string IniValueText(const std::string& value)
{
    // Example: " x" is written as "\" x\"", and IniValueFromText strips the quotes again and keeps
    // the blank.
    return HasOuterBlanks(value) ? '"' + value + '"' : value;
}

std::string IniValueFromText(const std::string& text)
{
    // Trims first, then removes one pair of quotes only when both ends are quotes and at least two
    // bytes remain, so a lone quote stays. Example: "  \" a \" " reads as " a ".
    std::string value = TrimIniBlanks(text);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

cIniText::cLine cIniText::ParseLine(std::string raw)
{
    cLine line;
    // Only the trimmed copy decides the kind; Raw stays unchanged for Serialize. Blank lines, ';'
    // or '#' comments, headers without ']' and lines without '=' or with an empty key stay Other:
    // kept, but never found.
    const std::string trimmed = TrimIniBlanks(raw);
    line.Raw = std::move(raw);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') return line;
    if (trimmed[0] == '[') {
        const size_t close = trimmed.find(']');
        if (close != std::string::npos) {
            line.Kind = LineKind::Section;
            // The name is what lies between '[' and the first ']', trimmed, and text after ']' is
            // ignored. Example: "[ Mail ] x" gives "Mail".
            line.Name = TrimIniBlanks(std::string_view(trimmed).substr(1, close - 1));
        }
        return line;
    }
    // The key ends at the first '=', so the value may hold more of them. Example: "a = b=c" gives
    // key "a" and value "b=c".
    const size_t eq = trimmed.find('=');
    if (eq == std::string::npos) return line;
    std::string key = TrimIniBlanks(std::string_view(trimmed).substr(0, eq));
    if (key.empty()) return line;
    line.Kind = LineKind::Key;
    line.Name = std::move(key);
    line.Value = IniValueFromText(trimmed.substr(eq + 1));
    return line;
}

cIniText::cLine cIniText::KeyLine(const std::string& key, const std::string& value)
{
    // The line is built as text and parsed back, so Name and Value match what a later Parse of the
    // written file gives.
    return ParseLine(key + '=' + IniValueText(value));
}

cIniText::cLine cIniText::SectionLine(const std::string& section)
{
    return ParseLine('[' + section + ']');
}

void cIniText::Parse(std::string_view bytes)
{
    Lines.clear();
    // The mark is stripped before splitting and written again by Serialize, so it never becomes
    // part of the first line.
    Bom = bytes.substr(0, Utf8Bom.size()) == Utf8Bom;
    if (Bom) bytes.remove_prefix(Utf8Bom.size());
    // The first break sets the style for added lines: CR followed by LF counts as CR LF, and a
    // lone CR or LF counts as itself. Text with no break falls back to CR LF.
    const size_t firstBreak = bytes.find_first_of("\r\n");
    if (firstBreak == std::string_view::npos)
        Break = "\r\n";
    else if (bytes.substr(firstBreak, 2) == "\r\n")
        Break = "\r\n";
    else
        Break = std::string(1, bytes[firstBreak]);
    // An empty text counts as ended, so the first added line is followed by a break.
    EndsWithBreak = bytes.empty() || bytes.back() == '\r' || bytes.back() == '\n';
    size_t pos = 0;
    while (pos < bytes.size()) {
        // Each line ends at the next CR or LF, and a CR LF pair is skipped as one break. Example:
        // "a\r\n\nb" gives "a", "", "b"; a trailing break adds no empty line because the loop
        // stops at the end.
        const size_t end = std::min(bytes.find_first_of("\r\n", pos), bytes.size());
        Lines.push_back(ParseLine(std::string(bytes.substr(pos, end - pos))));
        pos = end;
        if (pos < bytes.size()) pos += bytes.substr(pos, 2) == "\r\n" ? 2 : 1;
    }
}

std::string cIniText::Serialize() const
{
    std::string out = Bom ? std::string(Utf8Bom) : std::string();
    for (size_t i = 0; i < Lines.size(); ++i) {
        out += Lines[i].Raw;
        // Every line is followed by Break except the last, which gets one only when the file ended
        // with one. A file whose breaks all match its first break therefore serializes to its own
        // bytes.
        if (i + 1 < Lines.size() || EndsWithBreak) out += Break;
    }
    return out;
}

size_t cIniText::SectionStart(const std::string& section) const
{
    // Only the first header of that name counts; later sections of the same name are passed over
    // by Find, Values and Set.
    for (size_t i = 0; i < Lines.size(); ++i)
        if (Lines[i].Kind == LineKind::Section && SameName(Lines[i].Name, section)) return i;
    return std::string::npos;
}

size_t cIniText::SectionEnd(size_t start) const
{
    // The body runs to the next header of any name, so trailing blank lines and comments before
    // that header belong to this section.
    size_t i = start + 1;
    while (i < Lines.size() && Lines[i].Kind != LineKind::Section) ++i;
    return i;
}

size_t cIniText::InsertPoint(size_t start) const
{
    // New keys go after the last key line rather than at the section end, so trailing blanks and
    // comments stay in front of the next header. With no key lines, the point is just after the
    // header.
    size_t point = start + 1;
    const size_t end = SectionEnd(start);
    for (size_t i = start + 1; i < end; ++i)
        if (Lines[i].Kind == LineKind::Key) point = i + 1;
    return point;
}

size_t cIniText::FindKey(size_t start, const std::string& key) const
{
    const size_t end = SectionEnd(start);
    for (size_t i = start + 1; i < end; ++i)
        if (Lines[i].Kind == LineKind::Key && SameName(Lines[i].Name, key)) return i;
    return std::string::npos;
}

const std::string* cIniText::Find(const std::string& section, const std::string& key) const
{
    const size_t start = SectionStart(section);
    if (start == std::string::npos) return nullptr;
    const size_t at = FindKey(start, key);
    // The pointer points into Lines and stops being valid after any edit that inserts or erases
    // lines.
    return at == std::string::npos ? nullptr : &Lines[at].Value;
}

bool cIniText::HasSection(const std::string& section) const
{
    return SectionStart(section) != std::string::npos;
}

cStringList cIniText::Keys(const std::string& section) const
{
    cStringList keys;
    for (auto& [key, value] : Values(section)) keys.push_back(key);
    return keys;
}

cIniValues cIniText::Values(const std::string& section) const
{
    cIniValues values;
    const size_t start = SectionStart(section);
    if (start == std::string::npos) return values;
    const size_t end = SectionEnd(start);
    for (size_t i = start + 1; i < end; ++i)
        if (Lines[i].Kind == LineKind::Key) values.emplace_back(Lines[i].Name, Lines[i].Value);
    return values;
}

cStringList cIniText::Sections() const
{
    cStringList names;
    for (const cLine& line : Lines) {
        if (line.Kind != LineKind::Section) continue;
        // Each name is listed once, in the spelling of its first header, even when it appears
        // again in another case.
        const bool known = std::any_of(names.begin(), names.end(),
                                       [&](const std::string& n) { return SameName(n, line.Name); });
        if (!known) names.push_back(line.Name);
    }
    return names;
}

void cIniText::AppendSection(const std::string& section)
{
    // A blank line separates the new header from a non-blank last line, and the file then ends
    // with a break after the header.
    if (!Lines.empty() && !TrimIniBlanks(Lines.back().Raw).empty()) Lines.push_back(cLine{});
    Lines.push_back(SectionLine(section));
    EndsWithBreak = true;
}

void cIniText::Set(const std::string& section, const std::string& key, const std::string& value)
{
    size_t start = SectionStart(section);
    if (start == std::string::npos) {
        AppendSection(section);
        // The new header is the last line, so InsertPoint puts the key right after it.
        start = Lines.size() - 1;
    }
    const size_t at = FindKey(start, key);
    if (at != std::string::npos) {
        // The file keeps its own spelling of the key.
        Lines[at] = KeyLine(Lines[at].Name, value);
        return;
    }
    const size_t point = InsertPoint(start);
    // When the key becomes the last line, the file is made to end with a break after it.
    if (point == Lines.size()) EndsWithBreak = true;
    Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(point), KeyLine(key, value));
}

bool cIniText::Erase(const std::string& section)
{
    bool erased = false;
    // The search restarts from the top after each erase because indices have shifted; the loop
    // ends when no header of that name is left. Each erased range takes the header with its whole
    // body.
    for (size_t start = SectionStart(section); start != std::string::npos;
         start = SectionStart(section)) {
        Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(start),
                    Lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(start)));
        erased = true;
    }
    return erased;
}

bool cIniText::DeleteKey(const std::string& section, const std::string& key)
{
    const size_t start = SectionStart(section);
    if (start == std::string::npos) return false;
    const size_t at = FindKey(start, key);
    if (at == std::string::npos) return false;
    // Only the first match is removed, so a duplicate later in the section becomes the one Find
    // returns.
    Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

void cIniText::ReplaceSection(const std::string& section, const cIniValues& values)
{
    const size_t start = SectionStart(section);
    // An empty list only erases the section. A missing section is appended at the end by the first
    // Set.
    if (start == std::string::npos || values.empty()) {
        Erase(section);
        for (auto& [key, value] : values) Set(section, key, value);
        return;
    }
    // Later copies of the section go; the first one keeps its place and the
    // blank lines that separate it from the next section.
    for (size_t later = SectionEnd(start); later < Lines.size();) {
        // After an erase, later is not advanced, because the next line has moved into its place.
        if (Lines[later].Kind == LineKind::Section && SameName(Lines[later].Name, section))
            Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(later),
                        Lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(later)));
        else
            ++later;
    }
    // Only trailing blank lines of the body survive; comments and unknown lines are erased with
    // the keys. Example: header, "a=1", ";c", blank, next header leaves header, blank, next
    // header.
    size_t bodyEnd = SectionEnd(start);
    while (bodyEnd > start + 1 && TrimIniBlanks(Lines[bodyEnd - 1].Raw).empty()) --bodyEnd;
    Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(start + 1),
                Lines.begin() + static_cast<std::ptrdiff_t>(bodyEnd));
    // Each key goes right after the header or after the previous key. A repeated key is inserted
    // once and then updated, so it keeps its first place and takes the last value.
    for (auto& [key, value] : values) Set(section, key, value);
}

std::string cIniText::CheckStorable(const std::string& section, const std::string& key,
                                    const std::string& value)
{
    // Each refused name would parse back differently: a ']' would end the header early, outer
    // blanks would be trimmed away, and a break would split the line.
    if (section.empty() || HasLineBreak(section) || section.find(']') != std::string::npos ||
        HasOuterBlanks(section))
        return "The section name \"" + section + "\" cannot be stored";
    // A key starting with '[', ';' or '#' would read as a header or a comment, and an '=' would
    // move the split point. Inner blanks are fine because only the ends are trimmed.
    if (key.empty() || HasLineBreak(key) || key.find('=') != std::string::npos ||
        HasOuterBlanks(key) || key[0] == '[' || key[0] == ';' || key[0] == '#')
        return "The key name \"" + key + "\" cannot be stored";
    // Values are checked only for breaks: IniValueText quotes outer blanks, and an '=' is harmless
    // because the key ends at the first one.
    if (HasLineBreak(value)) return "The value of \"" + key + "\" holds a line break";
    return {};
}
