// The window's order of the message list in the core (what tidora-cli
// "list --sort" prints): every block of siblings sorted by a column, up or
// down, the replies sorted within their thread.

#include "StoreTestFixture.h"

#include "store/unitMessageListOrder.h"

namespace {

using namespace storetest;

cMessageRef Row(int32_t number, const std::string& subject, const std::string& author, double day,
                int32_t size, const std::string& parent = {})
{
    auto msg = cMessageRef::Adopt(NewMessage(false));
    msg->ArticleNumber = number;
    msg->MessageID = "<" + std::to_string(number) + "@x>";
    msg->References = parent;
    msg->ThreadDepth = parent.empty() ? 0 : 1;
    msg->ThreadPath = parent.empty() ? msg->MessageID : parent + " " + msg->MessageID;
    msg->Subject = subject;
    msg->FromName = author;
    msg->Date = 45000 + day;
    msg->Size = size;
    return msg;
}

// Article 1 has two replies; the texts differ in letter case only where the
// sort must fold it.
cMessageList Conversations()
{
    return {Row(1, "Beta", "carol", 3, 300), Row(2, "alpha", "Bob", 1, 100),
            Row(3, "re: beta z", "alice", 5, 50, "<1@x>"), Row(4, "Re: Beta a", "Zed", 4, 500, "<1@x>"),
            Row(5, "gamma", "alice", 2, 200)};
}

// Article numbers in the order walked, each row's children in brackets.
std::string Walk(const cMessageTree& tree, const std::vector<int32_t>& slots)
{
    std::string out;
    int32_t last = 0;
    tree.ForEachInSlotOrder(slots, [&](int32_t node, int32_t depth) {
        for (; last > depth; --last) out += "]";
        if (depth > last) out += "[";
        else if (!out.empty()) out += " ";
        last = depth;
        out += std::to_string(tree.Node(node).Msg->ArticleNumber);
    });
    return out + std::string(size_t(last), ']');
}

TEST(MessageListOrder, EachColumnUpAndDownSortsEveryBlockOfSiblings)
{
    cMessageTree tree;
    cViewCounts counts;
    BuildThreadedView(Conversations(), {}, tree, counts);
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
    BuildThreadedView({Row(1, "same", "b", 1, 100), Row(2, "same", "a", 2, 100), Row(3, "same", "c", 3, 100)},
                      {}, tree, counts);
    std::vector<int32_t> slots = tree.ChildSlots();
    SortChildSlots(tree, slots, SortColumnByName("author"), true);
    SortChildSlots(tree, slots, SortColumnByName("size"), false);
    EXPECT_EQ(Walk(tree, slots), "3 1 2");
    EXPECT_EQ(Walk(tree, tree.ChildSlots()), "1 2 3");
}

}  // namespace
