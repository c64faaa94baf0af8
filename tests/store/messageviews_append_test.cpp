// Rows appended to a threaded view after more records were stored: the
// tree must be the one a build of the whole store gives, or the append is
// refused and nothing changes.

#include "StoreTestFixture.h"

#include "store/unitMessageViews.h"

#include <fstream>
#include <random>

namespace {

using namespace storetest;

// The tree as text: each row's article number, its children in brackets.
std::string Shape(const cMessageTree& tree, int32_t parent = -1)
{
    std::string out;
    for (int32_t row = 0; row < tree.ChildCount(parent); ++row) {
        const int32_t node = tree.Child(parent, row);
        out += (row ? " " : "") + std::to_string(tree.ArticleNumber(node));
        if (tree.Node(node).ChildCount > 0) out += "[" + Shape(tree, node) + "]";
    }
    return out;
}

class AppendTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        OpenNewStore();
    }

    // Stores an article answering the article `to` (its References cut to
    // the last `keep` ids of to's path), or a new conversation when to is
    // null. Some get a path of another shape than References and id.
    void Store1(int32_t number, const std::string& id, const cMessage* to, size_t keep, bool read,
                bool oddPath = false)
    {
        auto msg = cMessageRef::Adopt(NewMessage(false));
        msg->ArticleNumber = number;
        msg->MessageID = id;
        msg->Subject = "article " + std::to_string(number);
        msg->Read = read ? 1 : 0;
        msg->Date = 40000 + (number * 7919 % 1000);
        if (to) {
            std::vector<std::string> path;
            for (size_t at = 0, next; at < to->ThreadPath.size(); at = next + 1) {
                next = to->ThreadPath.find(' ', at);
                if (next == std::string::npos) next = to->ThreadPath.size();
                path.push_back(to->ThreadPath.substr(at, next - at));
            }
            keep = std::min(keep, path.size());
            for (size_t i = path.size() - keep; i < path.size(); ++i)
                msg->References += (msg->References.empty() ? "" : " ") + path[i];
            msg->ThreadDepth = static_cast<int32_t>(keep);
        }
        msg->ThreadPath = msg->References.empty() ? id : msg->References + " " + id;
        if (oddPath) msg->ThreadPath = "<odd" + std::to_string(number) + "> " + id;
        ASSERT_TRUE(Store->AddMessage(msg.get()));
        Made.push_back(msg);
    }

    // count articles numbered from `first` on, stored in a shuffled order:
    // replies to any article made so far (old or new), new conversations,
    // and ids that repeat earlier ones.
    void StoreBatch(std::mt19937& random, int32_t first, int count)
    {
        std::vector<int32_t> numbers;
        for (int i = 0; i < count; ++i) numbers.push_back(first + i);
        std::shuffle(numbers.begin(), numbers.end(), random);
        for (const int32_t number : numbers) {
            const bool reply = !Made.empty() && random() % 10 < 7;
            const cMessage* to = reply ? Made[random() % Made.size()].get() : nullptr;
            const std::string id = random() % 12 == 0 && !Made.empty()
                                       ? Made[random() % Made.size()]->MessageID
                                       : "<" + std::to_string(number) + "@x>";
            Store1(number, id, to, 1 + random() % 4, random() % 3 == 0, random() % 25 == 0);
        }
    }

    std::string Rebuilt(const cViewOptions& options, cViewCounts& counts)
    {
        cMessageTree tree;
        EXPECT_TRUE(DisplayPostsThreaded(*Store, options, tree, counts));
        return Shape(tree);
    }

    std::vector<cMessageRef> Made;
};

TEST_F(AppendTest, AppendedRowsMatchARebuildOnRandomBatches)
{
    for (const bool extraMile : {true, false}) {
        Made.clear();
        Store = std::make_unique<cMailbox>();
        OpenNewStore();
        std::mt19937 random(extraMile ? 16 : 61);
        cViewOptions options;
        options.GoTheExtraMile = extraMile;
        StoreBatch(random, 1, 40);
        cMessageTree tree;
        cViewCounts counts;
        ASSERT_TRUE(DisplayPostsThreaded(*Store, options, tree, counts));
        int32_t next = 41;
        // Batches of growing size make the indexes grow past their first size.
        for (const int count : {1, 30, 400, 2000}) {
            StoreBatch(random, next, count);
            next += count;
            const int32_t before = tree.NodeCount();
            std::vector<cMessageNode> added;
            ASSERT_TRUE(AppendStoredThreaded(*Store, 0, tree, added, counts));
            EXPECT_EQ(int(added.size()), count);
            EXPECT_EQ(tree.NodeCount(), before + count);
            cViewCounts fresh;
            EXPECT_EQ(Shape(tree), Rebuilt(options, fresh)) << "extra mile " << extraMile << ", batch " << count;
            EXPECT_EQ(counts.MessageCount, fresh.MessageCount);
            EXPECT_EQ(counts.UnreadCount, fresh.UnreadCount);
            for (int32_t n = 0; n < tree.NodeCount(); ++n) {
                const cMessageNode& node = tree.Node(n);
                ASSERT_EQ(tree.Child(node.Parent, node.Row), n);
            }
        }
    }
}

// Each case stores 1..10 (all replies to 1), builds, stores more, and
// appends with a purge bound: refused cases leave the tree and its table
// as they were.
TEST_F(AppendTest, AppendsThatCouldMoveOldRowsAreRefused)
{
    struct cCase {
        const char* Name;
        std::vector<int32_t> NewNumbers;
        int32_t PurgeBelow;
        bool OnlyUnread;
        bool Appends;
    };
    const cCase cases[] = {
        {"above the highest", {12, 11}, 0, false, true},
        {"purge bound at the lowest", {11}, 1, false, true},
        {"below the highest", {11, 5}, 0, false, false},
        {"equal to the highest (an edited record stored again)", {10}, 0, false, false},
        {"old rows to purge", {11}, 2, false, false},
        {"unread-only build", {11}, 0, true, false},
    };
    for (const cCase& c : cases) {
        Made.clear();
        Store = std::make_unique<cMailbox>();
        OpenNewStore();
        Store1(1, "<1@x>", nullptr, 0, false);
        for (int32_t n = 2; n <= 10; ++n) Store1(n, "<" + std::to_string(n) + "@x>", Made[0].get(), 1, true);
        cViewOptions options;
        options.OnlyThreadsWithUnread = c.OnlyUnread;
        cMessageTree tree;
        cViewCounts counts;
        ASSERT_TRUE(DisplayPostsThreaded(*Store, options, tree, counts));
        const std::string shape = Shape(tree);
        for (const int32_t n : c.NewNumbers) Store1(n, "<new" + std::to_string(n) + "@x>", Made[0].get(), 1, false);
        std::vector<cMessageNode> added;
        EXPECT_EQ(AppendStoredThreaded(*Store, c.PurgeBelow, tree, added, counts), c.Appends) << c.Name;
        if (c.Appends) {
            cViewCounts fresh;
            EXPECT_EQ(Shape(tree), Rebuilt(options, fresh)) << c.Name;
        } else {
            EXPECT_EQ(Shape(tree), shape) << c.Name;
            EXPECT_EQ(tree.Headers().Count(), 10) << c.Name;
            EXPECT_EQ(counts.MessageCount, 10) << c.Name;
        }
    }
}

// A record damaged past the end the table was listed to: nothing is
// appended, and the full listing that follows reports the damage.
TEST_F(AppendTest, DamagePastTheOldEndRefusesTheAppend)
{
    Store1(1, "<1@x>", nullptr, 0, false);
    cMessageTree tree;
    cViewCounts counts;
    ASSERT_TRUE(DisplayPostsThreaded(*Store, {}, tree, counts));
    Store1(2, "<2@x>", nullptr, 0, false);
    Store.reset();
    std::ofstream(Index, std::ios::binary | std::ios::app) << std::string(60, '\x07');
    ReopenStore();
    std::vector<cMessageNode> added;
    EXPECT_FALSE(AppendStoredThreaded(*Store, 0, tree, added, counts));
    EXPECT_EQ(Shape(tree), "1");
    EXPECT_EQ(tree.Headers().Count(), 1);
}

// Rows listed from one store never take records from another.
TEST_F(AppendTest, RecordsOfAnotherStoreAreRefused)
{
    Store1(1, "<1@x>", nullptr, 0, false);
    cMessageTree tree;
    cViewCounts counts;
    ASSERT_TRUE(DisplayPostsThreaded(*Store, {}, tree, counts));
    Index = (Root / "alt.other.mdx").string();
    Store = std::make_unique<cMailbox>();
    OpenNewStore();
    Store1(1, "<1@y>", nullptr, 0, false);
    Store1(2, "<2@y>", nullptr, 0, false);
    std::vector<cMessageNode> added;
    EXPECT_FALSE(AppendStoredThreaded(*Store, 0, tree, added, counts));
    EXPECT_EQ(tree.Headers().Count(), 1);
}

}  // namespace
