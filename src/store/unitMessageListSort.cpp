/*
 * Orders the message list's sibling rows under one column. KeyOf turns a record into a flat key:
 * two big-endian words of folded text plus the text's length, or ordered bits of a date or size.
 * Less compares the keys, reads the texts past byte 16 only when the keys tie, and breaks any
 * remaining tie by the row's place in its block. Sort orders one block through Scratch. Merge
 * sorts the new rows and inserts them into an already sorted block.
 */
#include "store/unitMessageListSort.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

enum { SortSubject = 0, SortAuthor, SortDateTime, SortSize };

// The folded start of a text that its sort key holds.
constexpr uint32_t KeyBytes = 16;

// Only the ASCII letters fold: the texts are 8-bit and their other bytes
// compare by value.
inline unsigned char Folded(char c)
{
    const auto b = static_cast<unsigned char>(c);
    // Only a-z shift to A-Z, so 'b' and 'B' tie, while bytes above 127 compare by their raw value.
    return b >= 'a' && b <= 'z' ? static_cast<unsigned char>(b - 'a' + 'A') : b;
}

int CompareFoldedFrom(std::string_view a, std::string_view b, size_t from)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = from; i < n; ++i) {
        const unsigned char x = Folded(a[i]), y = Folded(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // When the texts are alike up to the shorter length, the shorter comes first, so "AB" sorts
    // before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

const std::string& TextOf(const cMessage& msg, int column)
{
    return column == SortAuthor ? msg.FromName : msg.Subject;
}

std::string_view TextOf(const cHeaderTable& table, int32_t record, int column)
{
    return column == SortAuthor ? table.FromName(record) : table.Subject(record);
}

// Eight folded bytes from position at, big-endian, zero past the end: keys
// order as the texts do until they tie.
uint64_t FoldedWord(std::string_view text, size_t at)
{
    uint64_t word = 0;
    for (size_t i = at; i < at + 8; ++i)
        word = (word << 8) | (i < text.size() ? Folded(text[i]) : 0u);
    return word;
}

// Doubles as unsigned integers in the same order (0 and -0 alike).
uint64_t OrderedBits(double value)
{
    const uint64_t bits = std::bit_cast<uint64_t>(value == 0 ? 0.0 : value);
    // All bits of a negative double flip, since a larger magnitude is a smaller value. A positive
    // double gets the sign bit set, which puts it above every negative one: -1.0 (0xBFF0...)
    // becomes 0x400F..., below 1.0's 0xBFF0....
    return (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
}

}  // namespace

int CompareFolded(const std::string& a, const std::string& b) { return CompareFoldedFrom(a, b, 0); }

int CompareMessages(const cMessage& a, const cMessage& b, int column)
{
    switch (column) {
    case SortSubject:
    case SortAuthor: return CompareFolded(TextOf(a, column), TextOf(b, column));
    case SortDateTime: return a.Date > b.Date ? 1 : (a.Date < b.Date ? -1 : 0);
    case SortSize: return a.Size > b.Size ? 1 : (a.Size < b.Size ? -1 : 0);
    default: return 0;
    }
}

cSiblingSorter::cSiblingSorter(const cMessageTree& tree, int column, bool descending, bool allKeys)
    : Tree(tree), Column(column), Descending(descending)
{
    if (allKeys) MakeKeys();
}

cSiblingSorter::cRow cSiblingSorter::RowOf(int32_t node, int32_t pos) const
{
    // Without allKeys, Keys stays empty and each row's key is made on demand.
    const cKey key = Keys.empty() ? KeyOf(Tree.Node(node).Record) : Keys[size_t(node)];
    return {key, node, pos};
}

void cSiblingSorter::MakeKeys()
{
    const int32_t count = Tree.NodeCount();
    Keys.resize(size_t(count));
    for (int32_t n = 0; n < count; ++n) Keys[size_t(n)] = KeyOf(Tree.Node(n).Record);
}

cSiblingSorter::cKey cSiblingSorter::KeyOf(int32_t record) const
{
    const cHeaderTable& table = Tree.Headers();
    switch (Column) {
    case SortSubject:
    case SortAuthor: {
        const std::string_view text = TextOf(table, record, Column);
        return {FoldedWord(text, 0), FoldedWord(text, 8), uint32_t(std::min<size_t>(text.size(), UINT32_MAX))};
    }
    case SortDateTime: return {OrderedBits(table.Record(record).Date), 0, 0};
    // Shifting by 2^31 maps every int32 size onto 0..2^32-1 in order: size 0 gives 2^31, and size
    // -1 gives 2^31-1.
    case SortSize: return {uint64_t(int64_t(table.Record(record).Size) - INT32_MIN), 0, 0};
    default: return {0, 0, 0};
    }
}

bool cSiblingSorter::Less(const cRow& x, const cRow& y) const
{
    int c = 0;
    if (x.Key.Hi != y.Key.Hi) c = x.Key.Hi < y.Key.Hi ? -1 : 1;
    else if (x.Key.Lo != y.Key.Lo) c = x.Key.Lo < y.Key.Lo ? -1 : 1;
    else if (x.Key.Length <= KeyBytes || y.Key.Length <= KeyBytes)
        c = x.Key.Length == y.Key.Length ? 0 : (x.Key.Length < y.Key.Length ? -1 : 1);
    else if (Column == SortSubject || Column == SortAuthor)
        c = CompareFoldedFrom(TextOf(Tree.Headers(), Tree.Node(x.Node).Record, Column),
                              TextOf(Tree.Headers(), Tree.Node(y.Node).Record, Column), KeyBytes);
    // Descending negates only the column result, while Pos still ascends. Equal rows therefore
    // keep their order either way, and plain std::sort suffices.
    if (c != 0) return Descending ? c > 0 : c < 0;
    return x.Pos < y.Pos;
}

void cSiblingSorter::Sort(int32_t* first, int32_t* last)
{
    const auto count = last - first;
    if (count < 2) return;
    Scratch.clear();
    for (int32_t i = 0; i < count; ++i) Scratch.push_back(RowOf(first[i], i));
    std::sort(Scratch.begin(), Scratch.end(), [this](const cRow& x, const cRow& y) { return Less(x, y); });
    for (int32_t i = 0; i < count; ++i) first[i] = Scratch[size_t(i)].Node;
}

void cSiblingSorter::Merge(int32_t* first, int32_t* middle, int32_t* last)
{
    Sort(middle, last);
    const auto oldCount = static_cast<int32_t>(middle - first);
    std::vector<int32_t> merged;
    merged.reserve(size_t(last - first));
    int32_t* old = first;
    for (int32_t* added = middle; added != last; ++added) {
        // New rows come after every old one among equals.
        const cRow row = RowOf(*added, oldCount + static_cast<int32_t>(added - middle));
        // The search places the new row after every old row that is not greater than it. An old
        // row's Pos is its offset from first, so it is always below any new row's Pos.
        int32_t* at = std::upper_bound(old, middle, row, [&](const cRow& x, const int32_t& node) {
            return Less(x, RowOf(node, static_cast<int32_t>(&node - first)));
        });
        merged.insert(merged.end(), old, at);
        merged.push_back(*added);
        // The added rows arrive sorted, so the search for the next one starts where this one
        // ended.
        old = at;
    }
    merged.insert(merged.end(), old, middle);
    std::copy(merged.begin(), merged.end(), first);
}
