#pragma once
// The rows of a message tree in the order the window's list shows them:
// every block of siblings sorted by one column (cSiblingSorter). The order
// is kept as a copy of the tree's child slots (cMessageTree::ChildSlots),
// so it can be sorted again in place and walked with ForEachInSlotOrder.

#include "store/unitMessageViews.h"

#include <cstdint>
#include <string_view>
#include <vector>

// The columns by the list's captions in lower case: "subject", "author",
// "datetime", "size"; -1 for any other name.
int SortColumnByName(std::string_view name);

// Sorts every block of siblings in slots by the column, descending when
// asked; rows that compare equal keep their order in slots.
void SortChildSlots(const cMessageTree& tree, std::vector<int32_t>& slots, int column,
                    bool descending);
