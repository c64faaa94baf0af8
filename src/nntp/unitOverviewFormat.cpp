/*
 * Maps a server's LIST OVERVIEW.FMT reply onto the six fields the overview parser reads, and
 * rebuilds overview lines to match. ParseOverviewFormat names each reply line's field with
 * FieldName, looks it up with FieldIndex and stores the 1-based line number as that field's
 * position, so the article number stays field 0. ToDefaultOrder then uses those positions to
 * rebuild a server line as number, Subject, From, Date, Message-ID, References, Bytes, the order
 * of the default positions {1, 2, 3, 4, 5, 6}.
 */
#include "nntp/unitOverviewFormat.h"

#include "model/unitUtils.h"

#include <algorithm>
#include <cctype>

namespace {

// Kept in the order of cOverviewFormat::Positions; FieldIndex and Describe both rely on that
// order.
constexpr const char* FieldNames[] = {"Subject", "From", "Date", "Message-ID", "References",
                                      "Bytes"};
constexpr size_t FieldCount = std::size(FieldNames);

bool SameText(std::string_view a, std::string_view b)
{
    // Compares ignoring ASCII case; the unsigned char parameters keep tolower's argument in range
    // for bytes above 127.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

bool EndsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && SameText(text.substr(text.size() - tail.size()), tail);
}

// "Subject:" and the metadata form ":bytes" both name a field; "Xref:full"
// names a full header, which full is set for.
std::string_view FieldName(std::string_view entry, bool& full)
{
    full = EndsWith(entry, ":full");
    // Five is the length of ":full".
    if (full) return entry.substr(0, entry.size() - 5);
    if (!entry.empty() && entry.front() == ':') return entry.substr(1);
    if (!entry.empty() && entry.back() == ':') return entry.substr(0, entry.size() - 1);
    return entry;
}

// Index into FieldNames, FieldCount for a field the parser does not use.
size_t FieldIndex(std::string_view name)
{
    for (size_t i = 0; i < FieldCount; ++i)
        if (SameText(name, FieldNames[i])) return i;
    return FieldCount;
}

}  // namespace

bool cOverviewFormat::IsDefault() const
{
    // Compares with a default-constructed format, whose positions are {1, 2, 3, 4, 5, 6}.
    return Positions == cOverviewFormat().Positions;
}

std::string cOverviewFormat::Describe() const
{
    std::array<size_t, FieldCount> order;
    for (size_t i = 0; i < FieldCount; ++i) order[i] = i;
    // Sorts field indexes by where the server puts them; e.g. Positions {2, 1, 3, 4, 5, 6} gives
    // the order 1, 0, 2, 3, 4, 5 and the text "From, Subject, Date, Message-ID, References,
    // Bytes".
    std::sort(order.begin(), order.end(),
              [this](size_t a, size_t b) { return Positions[a] < Positions[b]; });
    std::string text;
    for (size_t i : order) text += (text.empty() ? "" : ", ") + std::string(FieldNames[i]);
    return text;
}

bool ParseOverviewFormat(const std::vector<std::string>& lines, cOverviewFormat& format)
{
    // Zero marks a field not seen yet; real positions start at 1 because field 0 of every overview
    // line is the article number.
    std::array<size_t, FieldCount> positions{};
    for (size_t line = 0; line < lines.size(); ++line) {
        const std::string_view entry = TrimBlanks(lines[line]);
        bool full = false;
        const std::string_view name = FieldName(entry, full);
        if (name.empty()) return false;
        const size_t field = FieldIndex(name);
        // Fields outside the six, such as Lines or Xref:full, still take up a position but are
        // otherwise skipped.
        if (field == FieldCount) continue;
        if (full || positions[field] != 0) return false;
        positions[field] = line + 1;
    }
    if (std::count(positions.begin(), positions.end(), 0)) return false;
    format.Positions = positions;
    return true;
}

bool ToDefaultOrder(std::string_view line, const cOverviewFormat& format, std::string& scratch)
{
    // Splits only as far as the furthest of the six; e.g. Positions {2, 1, 3, 4, 5, 6} needs 2 +
    // ... max 6 + 1 = 7 fields. Anything after that is never split off and is left out of scratch.
    const size_t needed = *std::max_element(format.Positions.begin(), format.Positions.end()) + 1;
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (fields.size() < needed) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? line.npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (fields.size() < needed) return false;
    // The article number stays first; each of the six then comes from the position the format
    // gives it.
    scratch.assign(fields[0]);
    for (size_t position : format.Positions) {
        scratch += '\t';
        scratch.append(fields[position]);
    }
    return true;
}
