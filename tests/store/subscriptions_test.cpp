// Carrying out a change of subscriptions: the difference by name without
// regard to letter case, empty stores for new groups (an existing store is
// never emptied), unsubscribing through the shared operation, and names
// that cannot be file names refused without a file made anywhere.

#include "StoreTestFixture.h"

#include "store/unitInterfaceUtils.h"
#include "store/unitSubscriptions.h"

namespace {

using namespace storetest;

using cNames = std::vector<std::string>;

// Names compare without regard to case, so "alt.Test" against "ALT.test" is no change. Added
// follows After's order and Removed follows Before's order, and a name repeated in After is added
// once.
TEST(SubscriptionChanges, ByNameWithoutRegardToCase)
{
    const struct {
        const char* Case;
        cNames Before, After, Added, Removed;
    } cases[] = {
        {"same names, another order", {"a.b", "c.d"}, {"c.d", "a.b"}, {}, {}},
        {"other letter case", {"alt.Test"}, {"ALT.test"}, {}, {}},
        {"one in, one out", {"a.b", "c.d", "e.f"}, {"x.y", "a.b", "e.f"}, {"x.y"}, {"c.d"}},
        {"a name twice comes once", {}, {"x.y", "X.Y", "x.y"}, {"x.y"}, {}},
        {"all out, in before's order", {"b.b", "a.a"}, {}, {}, {"b.b", "a.a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const cSubscriptionChanges changes = SubscriptionChanges(c.Before, c.After);
        EXPECT_EQ(changes.Added, c.Added);
        EXPECT_EQ(changes.Removed, c.Removed);
        // Empty() is true exactly when both lists are empty.
        EXPECT_EQ(changes.Empty(), c.Added.empty() && c.Removed.empty());
    }
}

class SubscriptionsTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // The server's directory must exist before any store can be made under it.
        fs::create_directories(ServerDir("srv"));
    }
    // Every file under the data directory, relative to it.
    cNames Tree() const
    {
        cNames files;
        // The walk lists directories as well as files, so a stray directory also changes the
        // result.
        for (const auto& entry : fs::recursive_directory_iterator(Root))
            files.push_back(fs::relative(entry.path(), Root).string());
        std::sort(files.begin(), files.end());
        return files;
    }
};

TEST_F(SubscriptionsTest, NewGroupsGetEmptyStoresAndAnExistingStoreKeepsItsBytes)
{
    const std::string kept = GroupStorePath("srv", "alt.kept");
    WriteBytes(kept, "index bytes");
    WriteBytes(BodyFileName(kept), "body bytes");

    // The first list is for adding and the second for removing. "alt.kept" already has files but
    // still counts as added, and its bytes are kept.
    const cSubscriptionResult result = ApplySubscriptionChanges("srv", {{"alt.new", "alt.kept"}, {}});
    EXPECT_EQ(result.Done.Added, (cNames{"alt.new", "alt.kept"}));
    EXPECT_TRUE(result.Problems.empty());
    const std::string made = GroupStorePath("srv", "alt.new");
    // A new store is an empty index with a body file beside it.
    EXPECT_EQ(ReadBytes(made), "");
    EXPECT_TRUE(fs::exists(BodyFileName(made)));
    EXPECT_EQ(ReadBytes(kept), "index bytes");
    EXPECT_EQ(ReadBytes(BodyFileName(kept)), "body bytes");
    // ListGroups gives the names sorted here, while Done.Added keeps the request's order.
    EXPECT_EQ(ListGroups("srv"), (cNames{"alt.kept", "alt.new"}));
}

TEST_F(SubscriptionsTest, RemovedGroupsGoToTheTrashAndLoseTheirSettings)
{
    const std::string index = GroupStorePath("srv", "alt.old");
    ASSERT_TRUE(cMailbox::CreateEmptyMailbox(index));
    // A settings section for alt.old exists beforehand, so its removal is what the check at 334
    // shows.
    ASSERT_TRUE(OpenServerSettings("srv")->SetLastFetchedHeader("alt.old", 42));
    // The platform stub refuses to trash this path, which causes the one problem.
    Platform.Platform.TrashRefuses = {GroupStorePath("srv", "alt.stuck")};

    const cSubscriptionResult result = ApplySubscriptionChanges("srv", {{}, {"alt.old", "alt.stuck"}});
    // Only a group whose store reached the trash counts as removed.
    EXPECT_EQ(result.Done.Removed, cNames{"alt.old"});
    // For alt.old the index goes first and then its body file. The refused attempt on alt.stuck is
    // still recorded.
    EXPECT_EQ(Platform.Platform.Trashed,
              (cNames{index, BodyFileName(index), GroupStorePath("srv", "alt.stuck")}));
    EXPECT_FALSE(OpenServerSettings("srv")->Ini().SectionExists("alt.old"));
    ASSERT_EQ(result.Problems.size(), 1u);
    // rfind with position 0 returns 0 only when the text is a prefix.
    EXPECT_EQ(result.Problems[0].rfind("The store of alt.stuck could not be moved to the trash", 0), 0u)
        << result.Problems[0];
}

TEST_F(SubscriptionsTest, NamesThatAreNoPlainFileNamesAreRefusedAndMakeNothing)
{
    const cNames before = Tree();
    // The names include an embedded zero byte, built with an explicit length of 3, as well as a
    // newline and a tab.
    const cNames bad = {"../x", "/", "a/b", "", ".", "..", "...", "a\\b", std::string("a\nb"),
                        std::string("a\0b", 3), "tab\there"};
    const cSubscriptionResult result = ApplySubscriptionChanges("srv", {bad, {}});
    EXPECT_TRUE(result.Done.Empty());
    // There is one problem for each bad name, in the order given, so index 7 is "a\\b" and index 8
    // is the newline name.
    ASSERT_EQ(result.Problems.size(), bad.size());
    EXPECT_EQ(result.Problems[0].rfind("'../x' cannot be a group name", 0), 0u) << result.Problems[0];
    EXPECT_EQ(result.Problems[7].rfind("'a\\b' cannot be a group name", 0), 0u) << result.Problems[7];
    // A control character is shown in the message as \x followed by two hex digits, so a newline
    // becomes \x0A.
    EXPECT_EQ(result.Problems[8].rfind("'a\\x0Ab' cannot be a group name", 0), 0u) << result.Problems[8];
    EXPECT_EQ(Tree(), before);
    // "../x" would have landed as x.mdx in the news directory.
    EXPECT_FALSE(fs::exists(AppPaths().NewsDir + "x.mdx"));

    for (const std::string& group : bad) EXPECT_NE(GroupNameProblem(group), "") << group;
    // Dots, non-ASCII letters and -_+ are allowed inside a name, and "a..b" passes even though
    // ".." on its own does not.
    for (const std::string group : {"alt.test", "de.alt.a-b_c+d", "Über.gruppe", "a..b"})
        EXPECT_EQ(GroupNameProblem(group), "") << group;
}

TEST_F(SubscriptionsTest, AnAccountNameThatIsNoPlainFileNameChangesNothing)
{
    const cNames before = Tree();
    // The bad account name refuses the whole request with a single problem, so neither the add nor
    // the remove is tried.
    const cSubscriptionResult result = ApplySubscriptionChanges("../srv", {{"alt.test"}, {"alt.old"}});
    EXPECT_TRUE(result.Done.Empty());
    ASSERT_EQ(result.Problems.size(), 1u);
    EXPECT_EQ(result.Problems[0], "'../srv' cannot be an account name");
    EXPECT_EQ(Tree(), before);
    EXPECT_TRUE(Platform.Platform.Trashed.empty());
}

}  // namespace
