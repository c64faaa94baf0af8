/*
 * Tests a keyed list of shared entries with use counts, and the mailbox registry that is built on
 * it. Each entry holds a key, a tag, a holder and a use count. Releasing an entry takes one use
 * away, and at zero uses the entry is removed and OnRelease is called. GetMailboxForFile hands
 * every caller of one path the same store and adds a use. DereferenceMailbox clears the handle
 * and, in these tests, returns true only when it removed the last use. The fixture makes an empty
 * pair at Index and checks on teardown that no entry was left.
 */
#include "StoreTestFixture.h"

#include "store/unitMailboxFactory.h"
#include "store/unitRefList.h"

#include <atomic>
#include <thread>

namespace {

using namespace storetest;

TEST(RefList, EntriesAreFoundByKeyAndTagAndReleasedAtZeroUses)
{
    cRefList<std::shared_ptr<int>> list;
    std::vector<std::string> released;
    list.OnRelease = [&](auto& owner, auto& item) {
        EXPECT_EQ(&owner, &list);
        released.push_back(item.Key + "/" + item.Tag);
    };
    // A new entry starts with one use, and AddItem returns a reference to it.
    auto& first = list.AddItem("news.a", "", std::make_shared<int>(1));
    EXPECT_EQ(first.Uses, 1);
    list.AddItem("news.b", "MainForm", std::make_shared<int>(2));
    list.AddItem("news.b", "", std::make_shared<int>(3));

    int index = -1;
    EXPECT_TRUE(list.IndexOfKey("news.b", index));
    EXPECT_EQ(index, 1);
    // Keys compare exactly, so "NEWS.B" misses and index is reset to -1.
    EXPECT_FALSE(list.IndexOfKey("NEWS.B", index));
    EXPECT_EQ(index, -1);
    // Two entries share the key "news.b". IndexOfKey found the first of them (index 1), and the
    // empty tag picks the one holding 3.
    EXPECT_TRUE(list.IndexOfKeyAndTag("news.b", "", index));
    EXPECT_EQ(*list[index].Holder, 3);
    EXPECT_FALSE(list.IndexOfKeyAndTag("news.a", "MainForm", index));

    // Uses go from 1 to 2, so the first release only takes it back to 1 and returns false without
    // a callback. The second release reaches zero, calls OnRelease and removes the entry, which
    // moves the "MainForm" entry down to index 0.
    ++list[0].Uses;
    EXPECT_FALSE(list.ReleaseItem(0));
    EXPECT_TRUE(released.empty());
    EXPECT_TRUE(list.ReleaseItem(0));
    EXPECT_EQ(released, std::vector<std::string>{"news.a/"});
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0].Tag, "MainForm");
}

class MailboxRegistryTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        ASSERT_TRUE(cMailbox::CreateEmptyMailbox(Index));
    }
    void TearDown() override
    {
        EXPECT_EQ(MailboxRegistry().Count(), 0) << "a store was left registered";
        StoreFixture::TearDown();
    }
    static int UsesOf(const std::string& path)
    {
        // The guard holds the registry's lock while the count is read.
        auto guard = MailboxRegistry().Lock();
        int index = -1;
        return MailboxRegistry().IndexOfKey(path, index) ? MailboxRegistry()[index].Uses : 0;
    }
    // Another store can open the pair only once the registry let go of it.
    bool PairIsFree() const { return cMailbox().LoadFile(Index); }
};

TEST_F(MailboxRegistryTest, UsersShareOneStoreUntilTheLastLetsGo)
{
    cMailboxHandle a, b;
    ASSERT_TRUE(GetMailboxForFile(Index, a));
    ASSERT_TRUE(GetMailboxForFile(Index, b));
    EXPECT_EQ(a, b);
    EXPECT_EQ(UsesOf(Index), 2);

    // a is not the last user, so this returns false and clears a, and the count drops from 2 to 1.
    // b stays usable.
    EXPECT_FALSE(DereferenceMailbox(a));
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(UsesOf(Index), 1);
    EXPECT_TRUE(b->AddMessage(HeaderRecord("still open", 1).get()));
    EXPECT_FALSE(DereferenceMailbox(a));  // a cleared variable does nothing
    EXPECT_EQ(UsesOf(Index), 1);

    // The last release removes the entry and closes the pair, so PairIsFree can load it again.
    EXPECT_TRUE(DereferenceMailbox(b));
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(MailboxRegistry().Count(), 0);
    EXPECT_TRUE(PairIsFree());

    cMailboxHandle again;
    ASSERT_TRUE(GetMailboxForFile(Index, again));
    cMessageList list;
    // The message added through b is read back after the pair was closed and reopened.
    EXPECT_TRUE(again->GetArticlesList(list));
    EXPECT_EQ(list.size(), 1u);
    EXPECT_TRUE(DereferenceMailbox(again));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(MailboxRegistryTest, MissingPairRegistersNothingAndIsTriedAgain)
{
    const std::string path = (Root / "new.group.mdx").string();
    cMailboxHandle mailbox;
    EXPECT_FALSE(GetMailboxForFile(path, mailbox));
    EXPECT_EQ(mailbox, nullptr);
    EXPECT_EQ(MailboxRegistry().Count(), 0);
    // The failed load reports the full path, and no entry is kept.
    EXPECT_EQ(Reports(), std::vector<std::string>{"In cMailbox.LoadFile (): 'Cannot open file \"" +
                                                  path + "\". No such file or directory'"});

    // The failure was not remembered: once the pair exists, the same path opens.
    ASSERT_TRUE(cMailbox::CreateEmptyMailbox(path));
    EXPECT_TRUE(GetMailboxForFile(path, mailbox));
    EXPECT_TRUE(DereferenceMailbox(mailbox));
}

TEST_F(MailboxRegistryTest, PathsDifferingInLetterCaseAreTwoKeys)
{
    const std::string upper = (Root / "ALT.TEST.mdx").string();
    ASSERT_TRUE(cMailbox::CreateEmptyMailbox(upper));
    cMailboxHandle a, b;
    ASSERT_TRUE(GetMailboxForFile(Index, a));
    ASSERT_TRUE(GetMailboxForFile(upper, b));
    EXPECT_NE(a, b);
    EXPECT_EQ(MailboxRegistry().Count(), 2);
    EXPECT_TRUE(DereferenceMailbox(a));
    EXPECT_TRUE(DereferenceMailbox(b));
}

TEST_F(MailboxRegistryTest, ThreadsGettingAndReleasingNeverOpenThePairTwice)
{
    // A second open of a pair that is still open fails on its lock and
    // shows a report, so any race between closing and reopening shows here.
    std::atomic<int> failures{0};
    // Four threads each run 400 rounds, which is why 1600 messages are expected at the end.
    auto user = [&] {
        for (int i = 0; i < 400; ++i) {
            cMailboxHandle mailbox;
            if (!GetMailboxForFile(Index, mailbox)) {
                ++failures;
                continue;
            }
            cMessageRef msg = HeaderRecord("t", i);
            if (!mailbox->AddMessage(msg.get())) ++failures;
            DereferenceMailbox(mailbox);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(user);
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(MailboxRegistry().Count(), 0);

    // Reloading the fixture's store shows that every message added by any thread was saved.
    Store->LoadFile(Index);
    EXPECT_EQ(List().size(), 1600u);
}

}  // namespace
