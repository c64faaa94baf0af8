// The window's order of the message list in the core (what tidora-cli
// "list --sort" prints): every block of siblings sorted by a column, up or
// down, the replies sorted within their thread.

#include "StoreTestFixture.h"

#include "store/unitMessageListOrder.h"
#include "support/SortingRows.h"

namespace {

using namespace storetest;

// Article numbers in the order walked, each row's children in brackets.
std::string Walk(const cMessageTree& tree, const std::vector<int32_t>& slots)
{
    std::string out;
    int32_t last = 0;
    tree.ForEachInSlotOrder(slots, [&](int32_t node, int32_t depth) {
        // Walking back up to a shallower depth closes one bracket per level left, so after 3 at
        // depth 1 the next top row 5 gives "1[4 3] 5".
        for (; last > depth; --last) out += "]";
        // A deeper row opens a bracket in place of the space that separates siblings.
        if (depth > last) out += "[";
        else if (!out.empty()) out += " ";
        last = depth;
        out += std::to_string(tree.ArticleNumber(node));
    });
    // Closes the brackets still open after the last row, one per level of its depth.
    return out + std::string(size_t(last), ']');
}

TEST(MessageListOrder, EachColumnUpAndDownSortsEveryBlockOfSiblings)
{
    cMessageTree tree;
    cViewCounts counts;
    BuildThreadedView(SortingConversations(), {}, tree, counts);
    ASSERT_EQ(tree.NodeCount(), 5);
    struct cCase {
        const char* Column;
        bool Down;
        const char* Order;
    } cases[] = {
        {"subject", false, "2 1[4 3] 5"},  {"subject", true, "5 1[3 4] 2"},
        {"author", false, "5 2 1[3 4]"},   {"author", true, "1[4 3] 2 5"},
        {"datetime", false, "2 5 1[4 3]"}, {"datetime", true, "1[3 4] 5 2"},
        {"size", false, "2 5 1[3 4]"},     {"size", true, "1[4 3] 5 2"},
    };
    for (const cCase& c : cases) {
        // Each case sorts a fresh copy of the tree's slots, so no case depends on the order an
        // earlier case left.
        std::vector<int32_t> slots = tree.ChildSlots();
        const int column = SortColumnByName(c.Column);
        ASSERT_GE(column, 0) << c.Column;
        SortChildSlots(tree, slots, column, c.Down);
        EXPECT_EQ(Walk(tree, slots), c.Order) << c.Column << (c.Down ? ":down" : "");
    }
}

TEST(MessageListOrder, OnlyTheCaptionsInLowerCaseNameAColumn)
{
    for (const char* name : {"Subject", "date", "", " size", "from", "datetime:down"})
        EXPECT_EQ(SortColumnByName(name), -1) << name;
}

TEST(MessageListOrder, RowsThatTieKeepTheOrderTheyHad)
{
    cMessageTree tree;
    cViewCounts counts;
    BuildThreadedView({SortingRow(1, "same", "b", 1, 100), SortingRow(2, "same", "a", 2, 100),
                       SortingRow(3, "same", "c", 3, 100)},
                      {}, tree, counts);
    std::vector<int32_t> slots = tree.ChildSlots();
    // Authors b, a, c sorted down give the order 3 1 2.
    SortChildSlots(tree, slots, SortColumnByName("author"), true);
    // All three sizes are 100, so this sort ties everywhere and must keep 3 1 2 from the author
    // sort.
    SortChildSlots(tree, slots, SortColumnByName("size"), false);
    EXPECT_EQ(Walk(tree, slots), "3 1 2");
    // Sorting a copy of the slots leaves the tree's own order as built.
    EXPECT_EQ(Walk(tree, tree.ChildSlots()), "1 2 3");
}

}  // namespace
