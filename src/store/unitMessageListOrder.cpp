/*
 * Sorts a message tree's rows block by block. Each block of siblings (the top-level rows, then
 * each node's children) is sorted in place within a copy of the child slots, and one
 * cSiblingSorter serves every block.
 */
#include "store/unitMessageListOrder.h"

#include "store/unitMessageListSort.h"

namespace {

// In the order of CompareMessages' column numbers.
constexpr std::string_view ColumnNames[] = {"subject", "author", "datetime", "size"};

} // namespace

int SortColumnByName(std::string_view name)
{
    for (int column = 0; column < int(std::size(ColumnNames)); ++column)
        if (ColumnNames[column] == name) return column;
    return -1;
}

void SortChildSlots(const cMessageTree& tree, std::vector<int32_t>& slots, int column,
                    bool descending)
{
    cSiblingSorter sorter(tree, column, descending);
    auto sortBlock = [&](int32_t parent) {
        // The top-level block starts at slot 0, and a node's block starts at its FirstChild.
        int32_t* first = slots.data() + (parent < 0 ? 0 : tree.Node(parent).FirstChild);
        sorter.Sort(first, first + tree.ChildCount(parent));
    };
    sortBlock(-1);
    for (int32_t n = 0; n < tree.NodeCount(); ++n)
        if (tree.Node(n).ChildCount > 0) sortBlock(n);
}
