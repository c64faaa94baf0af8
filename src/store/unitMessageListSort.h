#pragma once
// The sort of the message list: each block of sibling rows ordered by one
// column. Every row gets a small key first (the first sixteen case-folded
// bytes of a text, the date, the size), so sorting a million rows compares
// flat keys and looks at a record's text only when two keys tie.

#include "store/unitMessageViews.h"

#include <cstdint>
#include <string>
#include <vector>

// Byte by byte with the ASCII letters a-z folded to upper case, every other
// byte by its value; a text that is the start of the other comes first.
int CompareFolded(const std::string& a, const std::string& b);

// The ascending comparison of two records under a column (0 subject,
// 1 author, 2 date, 3 size); negative, 0 or positive.
int CompareMessages(const cMessage& a, const cMessage& b, int column);

// Sorts blocks of sibling rows in place: rows are tree nodes, ordered by the
// column, descending when asked (the comparison negated). Rows that compare
// equal keep their order. The keys of all rows are made first, in one pass
// over the header table.
class cSiblingSorter {
public:
    // Without allKeys a row's key is made when it is compared: for a merge
    // that looks at a few rows of a long block.
    cSiblingSorter(const cMessageTree& tree, int column, bool descending, bool allKeys = true);
    void Sort(int32_t* first, int32_t* last);
    // [first, middle) is sorted: sorts [middle, last) and merges it in, the
    // rows of the first range first among equal ones. A binary search per
    // new row and one copy of the block.
    void Merge(int32_t* first, int32_t* middle, int32_t* last);

private:
    struct cKey {
        uint64_t Hi;
        uint64_t Lo;
        uint32_t Length;  // of a text: keys alike and a text within 16 bytes settle it
    };
    struct cRow {
        cKey Key;
        int32_t Node;
        int32_t Pos;  // place before the sort: equal rows keep their order
    };
    void MakeKeys();
    cKey KeyOf(int32_t record) const;
    cRow RowOf(int32_t node, int32_t pos) const;
    bool Less(const cRow& x, const cRow& y) const;

    const cMessageTree& Tree;
    int Column;
    bool Descending;
    std::vector<cKey> Keys;     // by node
    std::vector<cRow> Scratch;  // one block at a time
};
