#include "store/unitQuickFilter.h"

#include "store/unitFoldedText.h"

#include <algorithm>
#include <cstring>

namespace {

// Ends each packed text: a typed filter never holds it, so no match runs
// from one text into the next.
constexpr char TextEnd = '\n';

// The filter as typed, without blanks around it and without control
// characters, folded.
std::string FoldedFilter(std::string_view text)
{
    std::string kept;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20) kept += c;
    const size_t first = kept.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return Folded(std::string_view(kept).substr(first, kept.find_last_not_of(' ') - first + 1));
}

}  // namespace

void cQuickFilter::SetRows(cMessageTree&& rows)
{
    All = std::move(rows);
    rows.Clear();
    PackedValid = false;
    Packed = {};
    Starts = {};
}

void cQuickFilter::Clear() { SetRows(cMessageTree()); }

void cQuickFilter::PackTexts()
{
    const int32_t count = All.NodeCount();
    const cHeaderTable& table = All.Headers();
    Packed.clear();
    Packed.reserve(size_t(count) * 64);
    Starts.assign(size_t(count) + 1, 0);
    for (int32_t n = 0; n < count; ++n) {
        const int32_t r = All.Node(n).Record;
        Starts[size_t(n)] = static_cast<uint32_t>(Packed.size());
        for (const std::string_view text : {table.Subject(r), table.FromName(r), table.Text(r, htFromEmail)}) {
            AppendFolded(text, Packed);
            Packed += TextEnd;
        }
    }
    Starts[size_t(count)] = static_cast<uint32_t>(Packed.size());
    PackedValid = true;
}

std::vector<int32_t> cQuickFilter::MatchingNodes(std::string_view text)
{
    std::vector<int32_t> nodes;
    const std::string folded = FoldedFilter(text);
    if (folded.empty()) return nodes;
    if (!PackedValid) PackTexts();
    const char* const begin = Packed.data();
    const char* const end = begin + Packed.size();
    for (const char* at = begin; at < end;) {
        const void* hit = memmem(at, size_t(end - at), folded.data(), folded.size());
        if (!hit) break;
        const auto offset = static_cast<uint32_t>(static_cast<const char*>(hit) - begin);
        const auto node = static_cast<int32_t>(std::upper_bound(Starts.begin(), Starts.end(), offset) -
                                               Starts.begin() - 1);
        nodes.push_back(node);
        at = begin + Starts[size_t(node) + 1];  // one hit per row is enough
    }
    return nodes;
}

void cQuickFilter::Apply(std::string_view text, cMessageTree& shown)
{
    const int32_t count = All.NodeCount();
    std::vector<uint8_t> keep(size_t(count), 0);
    if (FoldedFilter(text).empty()) {
        std::fill(keep.begin(), keep.end(), 1);
    } else {
        // A match keeps its ancestors; the climb stops at one already kept.
        for (int32_t node : MatchingNodes(text))
            for (int32_t n = node; n >= 0 && !keep[size_t(n)]; n = All.Node(n).Parent) keep[size_t(n)] = 1;
    }
    CopyRows(keep, shown);
}

// A parent always comes before its children among the nodes, so the new
// node of a kept row's parent is known when the row is reached.
void cQuickFilter::CopyRows(const std::vector<uint8_t>& keep, cMessageTree& shown) const
{
    cMessageTreeBuilder builder(All.SharedHeaders());
    std::vector<int32_t> newNode(keep.size(), -1);
    for (int32_t n = 0; n < All.NodeCount(); ++n) {
        if (!keep[size_t(n)]) continue;
        const cMessageNode& node = All.Node(n);
        const int32_t parent = node.Parent < 0 ? -1 : newNode[size_t(node.Parent)];
        newNode[size_t(n)] = builder.AddRow(parent, node.Record);
    }
    builder.Finish(shown);
}
