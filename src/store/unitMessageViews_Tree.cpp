// cMessageTree and its builder: rows added one by one with a parent, laid
// out at the end so that each node's children lie side by side.

#include "store/unitMessageViews.h"

int32_t cMessageTree::Child(int32_t parent, int32_t row) const
{
    const int32_t first = parent < 0 ? 0 : Node(parent).FirstChild;
    return Slots[static_cast<size_t>(first + row)];
}

int32_t cMessageTree::Depth(int32_t node) const
{
    int32_t depth = 0;
    for (int32_t p = Node(node).Parent; p >= 0; p = Node(p).Parent) ++depth;
    return depth;
}

void cMessageTree::ForEachInTreeOrder(
    const std::function<void(int32_t node, int32_t depth)>& visit) const
{
    ForEachInSlotOrder(Slots, visit);
}

void cMessageTree::ForEachInSlotOrder(
    const std::vector<int32_t>& slots,
    const std::function<void(int32_t node, int32_t depth)>& visit) const
{
    // An explicit stack of (parent, next row): threads can be deeper than
    // the call stack would like.
    std::vector<std::pair<int32_t, int32_t>> stack{{-1, 0}};
    while (!stack.empty()) {
        auto& [parent, row] = stack.back();
        if (row == ChildCount(parent)) {
            stack.pop_back();
            continue;
        }
        const int32_t first = parent < 0 ? 0 : Node(parent).FirstChild;
        const int32_t node = slots[static_cast<size_t>(first + row++)];
        visit(node, static_cast<int32_t>(stack.size()) - 1);
        if (Node(node).ChildCount > 0) stack.push_back({node, 0});
    }
}

const cHeaderTable& cMessageTree::EmptyTable()
{
    static const cHeaderTable empty;
    return empty;
}

void cMessageTree::Clear()
{
    Table.reset();
    Threads.reset();
    Nodes = {};
    Slots = {};
    TopCount = 0;
}

int32_t cMessageTreeBuilder::AddRow(int32_t parent, int32_t record)
{
    cMessageNode& node = Nodes.emplace_back();
    node.Record = record;
    node.Parent = parent;
    return static_cast<int32_t>(Nodes.size()) - 1;
}

int32_t cMessageTreeBuilder::AddRow(int32_t parent, const cMessage& msg)
{
    Table->AppendMessage(msg);
    return AddRow(parent, Table->Count() - 1);
}

void cMessageTreeBuilder::Finish(cMessageTree& tree)
{
    // Count each node's children, give each a block of slots after the
    // top-level block, then fill the blocks in the order the rows came.
    int32_t top = 0;
    for (cMessageNode& node : Nodes) {
        node.Row = node.Parent < 0 ? top++ : Nodes[static_cast<size_t>(node.Parent)].ChildCount++;
    }
    int32_t next = top;
    for (cMessageNode& node : Nodes) {
        node.FirstChild = next;
        next += node.ChildCount;
    }
    std::vector<int32_t> slots(Nodes.size());
    for (size_t i = 0; i < Nodes.size(); ++i) {
        const cMessageNode& node = Nodes[i];
        const int32_t first =
            node.Parent < 0 ? 0 : Nodes[static_cast<size_t>(node.Parent)].FirstChild;
        slots[static_cast<size_t>(first + node.Row)] = static_cast<int32_t>(i);
    }
    tree.Table = std::move(Table);
    tree.Threads = std::move(Threads);
    tree.Nodes = std::move(Nodes);
    tree.Slots = std::move(slots);
    tree.TopCount = top;
    Nodes = {};
}

void cMessageTree::AppendRows(const std::vector<cMessageNode>& added)
{
    for (const cMessageNode& add : added) {
        cMessageNode& node = Nodes.emplace_back();
        node.Record = add.Record;
        node.Parent = add.Parent;
        node.Row = add.Parent < 0 ? TopCount++ : Nodes[static_cast<size_t>(add.Parent)].ChildCount++;
    }
    LayOutSlots();
}

// Each node's children get the block after the blocks of the nodes before
// it, in the order of their Row.
void cMessageTree::LayOutSlots()
{
    int32_t next = TopCount;
    for (cMessageNode& node : Nodes) {
        node.FirstChild = next;
        next += node.ChildCount;
    }
    Slots.resize(Nodes.size());
    for (size_t i = 0; i < Nodes.size(); ++i) {
        const cMessageNode& node = Nodes[i];
        const int32_t first = node.Parent < 0 ? 0 : Nodes[static_cast<size_t>(node.Parent)].FirstChild;
        Slots[static_cast<size_t>(first + node.Row)] = static_cast<int32_t>(i);
    }
}
