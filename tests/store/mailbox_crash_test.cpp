// Crashes at every step that changes the disk: compaction killed before each
// write, truncation, fsync, rename and removal leaves, once the store is
// opened again, every article with its own body; a record torn by a crash
// never hides the records appended after it.

#include "StoreTestFixture.h"

#include "config/unitSafeFileWrite.h"
#include "store/unitMailboxRecord.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>

namespace {

using namespace storetest;

// The kill point of the child: the process ends just before step number
// gKillAt (counted from 1); gSteps counts the steps taken.
int gSteps = 0;
int gKillAt = 0;
constexpr int KilledExit = 42;

void CountStep(const char*) { ++gSteps; }
void KillAtStep(const char*)
{
    if (++gSteps == gKillAt) _exit(KilledExit);
}

class MailboxCrash : public StoreFixture {
protected:
    // A store worth compacting: erased records, a modified body, header-only
    // records, and bodies of different lengths.
    void WriteFixture()
    {
        OpenNewStore();
        std::vector<cMessageRef> added;
        for (int i = 1; i <= 8; ++i) {
            added.push_back(i % 3 == 0 ? HeaderRecord("head " + std::to_string(i), i)
                                       : BodyRecord("body " + std::to_string(i), i));
            if (added.back()->HasBody) added.back()->Body->push_back(std::string(i * 40, 'x'));
            ASSERT_TRUE(Store->AddMessage(added.back().get()));
        }
        ASSERT_TRUE(Store->EraseMessage(added[1].get()));
        ASSERT_TRUE(Store->EraseMessage(added[5].get()));
        added[3]->Body->push_back("modified");
        ASSERT_TRUE(Store->ModifyMessage(added[3].get()));
        Store.reset();
        IndexBytes = ReadBytes(Index);
        BodyBytes = ReadBytes(Body);
        // What every opening must show, whichever pair it finds.
        Expected = {{1, "x"}, {3, ""}, {4, "modified"}, {5, "x"}, {7, "x"}, {8, "x"}};
    }
    void RestoreFixture()
    {
        for (const auto& entry : fs::directory_iterator(Root))
            if (entry.is_regular_file()) fs::remove(entry.path());
        WriteBytes(Index, IndexBytes);
        WriteBytes(Body, BodyBytes);
    }
    // Runs compaction in a child that dies before step killAt (0: never).
    int CompactInChild(int killAt)
    {
        const pid_t pid = fork();
        if (pid == 0) {
            gSteps = 0;
            gKillAt = killAt;
            SetFileStepHook(KillAtStep);
            _exit(cMailbox::CompactMailbox(Index) ? 0 : 1);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
    // Opens the store and checks each live article and its body; true when
    // the files are the compacted pair.
    bool ExpectEveryArticleWhole(int killAt)
    {
        ReopenStore();
        cMessageList list = List();
        std::map<int32_t, std::string> seen;
        for (cMessageRef& msg : list) {
            std::string last;
            if (msg->HasBody) {
                EXPECT_TRUE(Store->GetFullMessage(msg.get())) << "kill point " << killAt;
                if (!msg->HasLists()) continue;
                EXPECT_EQ(msg->Body->at(2), "body of " + std::to_string(msg->ArticleNumber));
                last = msg->Body->back().substr(0, 1) == "x" ? "x" : msg->Body->back();
            }
            seen[msg->ArticleNumber] = last;
        }
        EXPECT_EQ(seen, Expected) << "kill point " << killAt;
        Store.reset();
        for (const char* leftover : {".mdx.compacted", ".mwx.compacted", ".mdx.journal",
                                     ".mdx.journal.new"})
            EXPECT_FALSE(fs::exists(Root / (std::string("alt.test") + leftover)))
                << leftover << " after kill point " << killAt;
        return ReadBytes(Index) != IndexBytes;
    }

    std::string IndexBytes, BodyBytes;
    std::map<int32_t, std::string> Expected;
};

TEST_F(MailboxCrash, CompactionKilledAtEveryStepLeavesEveryArticleWithItsBody)
{
    WriteFixture();
    gSteps = 0;
    SetFileStepHook(CountStep);
    ASSERT_TRUE(cMailbox::CompactMailbox(Index));
    SetFileStepHook(nullptr);
    const int steps = gSteps;
    ASSERT_GT(steps, 10);
    const std::string compactedIndex = ReadBytes(Index);

    int oldPair = 0, newPair = 0;
    for (int killAt = 1; killAt <= steps + 1; ++killAt) {
        RestoreFixture();
        const int exit = CompactInChild(killAt);
        ASSERT_EQ(exit, killAt <= steps ? KilledExit : 0) << "kill point " << killAt;
        if (ExpectEveryArticleWhole(killAt)) {
            ++newPair;
            EXPECT_EQ(ReadBytes(Index), compactedIndex) << "kill point " << killAt;
        } else {
            ++oldPair;
        }
    }
    // Both outcomes were reached: the kills landed before and after the
    // switch was decided.
    EXPECT_GT(oldPair, 0);
    EXPECT_GT(newPair, 0);
    RecordProperty("KillPoints", steps + 1);
    std::printf("compaction killed at %d points: %d left the old pair, %d the new one\n",
                steps + 1, oldPair, newPair);
}

TEST_F(MailboxCrash, ADamagedJournalLeavesTheStoreAsItIs)
{
    WriteFixture();
    WriteBytes(Root / "alt.test.mdx.journal", "not a journal");
    WriteBytes(Root / "alt.test.mdx.compacted", "staged");
    Store = std::make_unique<cMailbox>();
    EXPECT_FALSE(Store->LoadFile(Index));
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], "In cMailbox.LoadFile (): 'The compaction journal \"" + Index +
                                ".journal\" is damaged; the store is left as it is'");
    EXPECT_EQ(ReadBytes(Index), IndexBytes);
    EXPECT_EQ(ReadBytes(Root / "alt.test.mdx.compacted"), "staged");
}

TEST_F(MailboxCrash, AJournalWhoseStagedFileHasTheWrongSizeIsNotFinished)
{
    WriteFixture();
    WriteBytes(Root / "alt.test.mdx.journal", "Halbrek Tidora compaction\r\n500 300\r\n");
    WriteBytes(Root / "alt.test.mdx.compacted", "too short");
    Store = std::make_unique<cMailbox>();
    EXPECT_FALSE(Store->LoadFile(Index));
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], "In cMailbox.LoadFile (): 'The compacted file \"" + Index +
                                ".compacted\" holds 9 bytes, not the 500 its journal names'");
    EXPECT_EQ(ReadBytes(Index), IndexBytes);
}

// ---- Torn tails

struct cAppendKind {
    const char* Name;
    // Adds records to the store; the subjects it adds, in file order.
    std::function<std::vector<std::string>(cMailbox&, cMessageList&)> Append;
};

std::vector<cAppendKind> AppendKinds()
{
    return {
        {"body fetch stores the article anew",
         [](cMailbox& store, cMessageList& listed) -> std::vector<std::string> {
             cMessage* msg = listed[0].get();
             CreateMessageLists(msg);
             *msg->Body = {"Hello,", "", "body of 1", "fetched"};
             msg->HasBody = 1;
             EXPECT_TRUE(store.ModifyMessage(msg));
             return {"head 2", "head 1"};
         }},
        {"post saves to a folder",
         [](cMailbox& store, cMessageList&) -> std::vector<std::string> {
             EXPECT_TRUE(store.AddMessage(BodyRecord("posted", 9).get()));
             return {"head 1", "head 2", "posted"};
         }},
        {"move to Sent",
         [](cMailbox& store, cMessageList& listed) -> std::vector<std::string> {
             EXPECT_TRUE(store.AddMessage(BodyRecord("sent", 9).get()));
             EXPECT_TRUE(store.EraseMessage(listed[1].get()));
             return {"head 1", "sent"};
         }},
        {"header fetch appends a batch",
         [](cMailbox& store, cMessageList&) -> std::vector<std::string> {
             cMessageRef a = HeaderRecord("new 3", 3), b = HeaderRecord("new 4", 4);
             EXPECT_TRUE(store.AddMessages({a.get(), b.get()}));
             return {"head 1", "head 2", "new 3", "new 4"};
         }},
    };
}

TEST_F(MailboxCrash, ATornTailIsCutBeforeEveryKindOfAppend)
{
    OpenNewStore();
    ASSERT_TRUE(Store->AddMessage(HeaderRecord("head 1", 1).get()));
    ASSERT_TRUE(Store->AddMessage(HeaderRecord("head 2", 2).get()));
    Store.reset();
    const std::string whole = ReadBytes(Index);
    const std::string record = EncodeIndexRecord(*HeaderRecord("torn", 5), 0);
    const std::pair<const char*, std::string> tails[] = {
        {"cut in the fixed part", record.substr(0, 30)},
        {"cut in the string block", record.substr(0, record.size() - 4)},
        {"zero bytes the file system never filled", std::string(record.size() + 7, '\0')},
    };
    for (const auto& [tailName, tail] : tails) {
        for (const cAppendKind& kind : AppendKinds()) {
            SCOPED_TRACE(std::string(tailName) + ", " + kind.Name);
            WriteBytes(Index, whole + tail);
            ReopenStore();
            cMessageList listed = List(false);
            ASSERT_EQ(listed.size(), 2u);
            const std::vector<std::string> subjects = kind.Append(*Store, listed);

            ReopenStore();
            std::vector<std::string> found;
            for (cMessageRef& msg : List()) {
                found.push_back(msg->Subject);
                if (msg->HasBody) {
                    EXPECT_TRUE(Store->GetFullMessage(msg.get())) << msg->Subject;
                }
            }
            EXPECT_EQ(found, subjects);
            Store.reset();
        }
    }
}

TEST_F(MailboxCrash, DamageBeforeTheEndRefusesAppendsAndChangesNothing)
{
    // Whole records follow the damage: cutting it would lose them.
    OpenNewStore();
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(Store->AddMessage(HeaderRecord("head", i).get()));
    Store.reset();
    const std::string whole = ReadBytes(Index);
    const size_t recordSize = whole.size() / 3;
    auto putLength = [&](std::string bytes, uint32_t length) {
        for (int i = 0; i < 4; ++i) bytes[46 + i] = static_cast<char>(length >> (8 * i));
        return bytes;
    };
    const std::pair<const char*, std::string> damages[] = {
        {"the first record's CR LF", [&] {
             std::string b = whole;
             b[recordSize - 1] = 'X';
             return b;
         }()},
        {"a length past the end", putLength(whole, 0x7FFFFFFF)},
        {"a length into the next record", putLength(whole, static_cast<uint32_t>(recordSize))},
        {"an erased record with a bad length", [&] {
             std::string b = putLength(whole, 0x7FFFFFF0);
             b[0] = 1;
             return b;
         }()},
    };
    for (const auto& [name, damaged] : damages) {
        SCOPED_TRACE(name);
        WriteBytes(Index, damaged);
        ReopenStore();
        const size_t reportsBefore = Reports().size();
        EXPECT_FALSE(Store->AddMessage(BodyRecord("lost?", 4).get()));
        cMessageRef a = HeaderRecord("a", 5);
        EXPECT_FALSE(Store->AddMessages({a.get()}));
        std::vector<int64_t> numbers;
        EXPECT_FALSE(Store->GetArticleNumbers(numbers, true));
        Store.reset();
        EXPECT_EQ(ReadBytes(Index), damaged);
        EXPECT_EQ(fs::file_size(Body), 0u);
        ASSERT_EQ(Reports().size(), reportsBefore + 3);
        EXPECT_NE(Reports()[reportsBefore].find("; nothing is written behind the damage'"),
                  std::string::npos)
            << Reports()[reportsBefore];
    }
}

}  // namespace
