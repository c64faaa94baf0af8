// Older header records put among newer ones: the pair comes out in article
// number order, byte for byte as if every record had been appended in that
// order, with the held records' read flags and bodies; bad records and held
// articles the new base cannot number change nothing; killed at every step,
// the pair and the group's base still agree.

#include "StoreTestFixture.h"

#include "config/unitAccountSettings.h"
#include "config/unitSafeFileWrite.h"
#include "store/unitHeaderTable.h"
#include "store/unitInterfaceUtils.h"
#include "store/unitMailboxRecord.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>

namespace {

using namespace storetest;

constexpr int64_t OldBase = int64_t{1} << 32;
constexpr int64_t NewBase = OldBase - 100;

class OrderedInsert : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        fs::create_directories(ServerDir("acc"));
        Index = GroupStorePath("acc", "alt.big");
        Body = BodyFileName(Index);
        Settings = AccountSettingsFile("acc");
    }
    void WriteBase(const std::string& path, int64_t base)
    {
        const std::string group = fs::path(path).stem().string();
        ASSERT_TRUE(cAccountSettings(Settings).Ini().WriteString(group, "ArticleNumberBase", std::to_string(base)));
    }
    std::string BaseKey() const
    {
        return cAccountSettings(Settings).Ini().ReadString("alt.big", "ArticleNumberBase", "missing");
    }

    // The article OldBase + offset (offset 0: a local article without a
    // number) as it should end up: even offsets read, every third one with
    // a body.
    static cMessageRef Article(int64_t offset)
    {
        const int64_t n = offset ? OldBase + offset : 0;
        cMessageRef msg = offset % 3 == 0 ? BodyRecord("body " + std::to_string(n), n)
                                          : HeaderRecord("head " + std::to_string(n), n);
        msg->Read = offset % 2 == 0;
        return msg;
    }
    // The held store, base OldBase: the articles of offsets 0, 108, 105,
    // 106, 109, 107, stored in that order; 105 was stored without its body
    // and got it at once (an erased record), 106 was marked read after it
    // was stored, and a record of 120 was erased.
    void WriteHeldStore()
    {
        WriteBase(Index, OldBase);
        OpenNewStore();
        for (int64_t offset : {0, 108, 105, 106, 109, 107}) {
            cMessageRef msg = Article(offset);
            if (offset == 105) msg = HeaderRecord("fetched", OldBase + 105);
            if (offset == 106) msg->Read = 0;
            ASSERT_TRUE(Store->AddMessage(msg.get()));
            if (offset == 106) {
                msg->Read = 1;
                ASSERT_TRUE(Store->ModifyMessage_Soft(msg.get()));
            }
            if (offset == 105) {
                cMessageRef full = Article(105);
                full->IndexOffset = msg->IndexOffset;
                ASSERT_TRUE(Store->ModifyMessage(full.get()));
            }
        }
        cMessageRef erased = Article(120);
        ASSERT_TRUE(Store->AddMessage(erased.get()));
        ASSERT_TRUE(Store->EraseMessage(erased.get()));
        Store.reset();
        IndexBytes = ReadBytes(Index);
        BodyBytes = ReadBytes(Body);
        SettingsBytes = ReadBytes(Settings);
    }
    // Header records of the numbers given, made with base.
    static std::string Records(std::initializer_list<int64_t> numbers, int64_t base)
    {
        std::string out;
        for (int64_t n : numbers) AppendIndexRecord(out, *HeaderRecord("head " + std::to_string(n), n), base);
        return out;
    }
    // The numbers of the live records, in file order.
    std::vector<int64_t> Numbers()
    {
        std::vector<int64_t> numbers;
        for (const cMessageRef& msg : List()) numbers.push_back(msg->ArticleNumber);
        return numbers;
    }
    bool Insert(const std::vector<std::string_view>& batches, int64_t base, int64_t& inserted)
    {
        return Store->InsertHeaderRecords(batches, base, inserted);
    }

    std::string Settings;
    std::string IndexBytes, BodyBytes, SettingsBytes;
};

TEST_F(OrderedInsert, OlderRecordsJoinInNumberOrderAsIfAllWereAppendedInThatOrder)
{
    WriteHeldStore();
    ReopenStore();
    cHeaderTable listed;
    ASSERT_TRUE(Store->GetHeaderTable(listed));
    // Out of order and in two batches; 106 is held already and stays as held.
    const std::string first = Records({OldBase + 3, OldBase + 106}, NewBase);
    const std::string second = Records({OldBase - 99, OldBase + 1}, NewBase);
    int64_t inserted = -1;
    ASSERT_TRUE(Insert({first, second}, NewBase, inserted));
    EXPECT_EQ(inserted, 3);
    EXPECT_EQ(Store->ArticleNumberBase(), NewBase);
    EXPECT_EQ(BaseKey(), std::to_string(NewBase));
    // A list read before the rewrite has stale offsets: it is not appended to.
    EXPECT_FALSE(Store->AppendNewHeaders(listed));
    Store.reset();

    // The same articles appended one by one in number order, into a store
    // of the same base.
    const std::string reference = GroupStorePath("acc", "alt.ref");
    WriteBase(reference, NewBase);
    ASSERT_TRUE(cMailbox::CreateEmptyMailbox(reference));
    {
        cMailbox store;
        ASSERT_TRUE(store.LoadFile(reference));
        for (int64_t offset : {-99, 1, 3, 105, 106, 107, 108, 109}) {
            cMessageRef msg = Article(offset);
            // The inserted ones come as fetched: unread, without a body.
            if (offset < 100) msg = HeaderRecord("head " + std::to_string(OldBase + offset), OldBase + offset);
            ASSERT_TRUE(store.AddMessage(msg.get()));
        }
        ASSERT_TRUE(store.AddMessage(Article(0).get()));
    }
    EXPECT_EQ(ReadBytes(Index), ReadBytes(reference));
    EXPECT_EQ(ReadBytes(Body), ReadBytes(BodyFileName(reference)));
    ReopenStore();
    EXPECT_EQ(Numbers(), (std::vector<int64_t>{OldBase - 99, OldBase + 1, OldBase + 3, OldBase + 105,
                                               OldBase + 106, OldBase + 107, OldBase + 108, OldBase + 109, 0}));

    EXPECT_TRUE(Reports().empty());
}

// Records of one length: the old end of the file is a record's start in the
// rewritten one too, where a table listed before would read a held record
// as a new one.
TEST_F(OrderedInsert, ARewriteThatKeepsTheBaseStillMakesAListedTableStale)
{
    OpenNewStore();
    for (int64_t n : {5, 6}) ASSERT_TRUE(Store->AddMessage(HeaderRecord("head " + std::to_string(n), n).get()));
    cHeaderTable listed;
    ASSERT_TRUE(Store->GetHeaderTable(listed));
    int64_t inserted = 0;
    ASSERT_TRUE(Insert({Records({4}, 0)}, 0, inserted));
    EXPECT_FALSE(Store->AppendNewHeaders(listed));
    EXPECT_EQ(listed.Count(), 2);
    EXPECT_EQ(Numbers(), (std::vector<int64_t>{4, 5, 6}));
}

TEST_F(OrderedInsert, BadRecordsAndHeldArticlesOutsideTheNewBaseChangeNothing)
{
    const std::string good = Records({OldBase + 1}, OldBase);
    std::string withBody = good;
    withBody[RecordHasBodyOffset] = 1;
    const std::string unnumbered = Records({0}, 0);
    struct cCase {
        const char* Name;
        std::string Batch;
        int64_t Base;
        const char* Report;
    } const cases[] = {
        {"a record cut short", good.substr(0, good.size() - 1), OldBase,
         "In cMailbox.InsertHeaderRecords (): 'The records to insert are damaged or unnumbered at byte 0 "
         "of batch 1; the store is left as it is'"},
        {"a record with a body", withBody, OldBase,
         "In cMailbox.InsertHeaderRecords (): 'The records to insert are damaged or unnumbered at byte 0 "
         "of batch 1; the store is left as it is'"},
        {"a record without a number", unnumbered, OldBase,
         "In cMailbox.InsertHeaderRecords (): 'The records to insert are damaged or unnumbered at byte 0 "
         "of batch 1; the store is left as it is'"},
        {"a held article past the new base's window", Records({OldBase + 5 - INT32_MAX}, OldBase + 4 - INT32_MAX),
         OldBase + 4 - INT32_MAX,
         "In cMailbox.InsertHeaderRecords (): 'The stored article 4294967404 cannot be kept with numbers "
         "starting after 2147483653; the store is left as it is'"},
    };
    WriteHeldStore();
    for (const cCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ReopenStore();
        int64_t inserted = -1;
        EXPECT_FALSE(Insert({c.Batch}, c.Base, inserted));
        EXPECT_EQ(inserted, 0);
        ASSERT_FALSE(Reports().empty());
        EXPECT_EQ(Reports().back(), c.Report);
        EXPECT_EQ(Store->ArticleNumberBase(), OldBase);
        Store.reset();
        EXPECT_EQ(ReadBytes(Index), IndexBytes);
        EXPECT_EQ(ReadBytes(Body), BodyBytes);
        EXPECT_EQ(ReadBytes(Settings), SettingsBytes);
        for (const char* leftover : {".compacted", ".journal", ".journal.new"})
            EXPECT_FALSE(fs::exists(Index + leftover)) << leftover;
    }
}

int gSteps = 0;
int gKillAt = 0;
constexpr int KilledExit = 42;
void CountStep(const char*) { ++gSteps; }
void KillAtStep(const char*)
{
    if (++gSteps == gKillAt) _exit(KilledExit);
}

// Every write, flush, rename and removal, the settings file's included, is a
// kill point: the store opens as the old pair with the old base or the new
// pair with the new one, each article with its body.
TEST_F(OrderedInsert, KilledAtEveryStepThePairAndTheBaseAgree)
{
    WriteHeldStore();
    const std::string batch = Records({OldBase - 99, OldBase + 1}, NewBase);
    const std::vector<int64_t> before = {0, OldBase + 108, OldBase + 105, OldBase + 106, OldBase + 109,
                                         OldBase + 107};
    const std::vector<int64_t> after = {OldBase - 99, OldBase + 1, OldBase + 105, OldBase + 106,
                                        OldBase + 107, OldBase + 108, OldBase + 109, 0};
    // The body of each article that has one, and its read flag.
    const auto contents = [&] {
        std::vector<std::string> seen;
        for (cMessageRef& msg : List()) {
            std::string text = std::to_string(msg->ArticleNumber) + (msg->Read ? " read" : "");
            if (msg->HasBody && Store->GetFullMessage(msg.get())) text += " " + msg->Body->back();
            seen.push_back(text);
        }
        return seen;
    };
    ReopenStore();
    const std::vector<std::string> oldContents = contents();
    gSteps = 0;
    SetFileStepHook(CountStep);
    int64_t inserted = 0;
    ASSERT_TRUE(Insert({batch}, NewBase, inserted));
    SetFileStepHook(nullptr);
    const std::vector<std::string> newContents = contents();
    Store.reset();
    const int steps = gSteps;
    ASSERT_GT(steps, 8);

    int oldPair = 0, newPair = 0;
    for (int killAt = 1; killAt <= steps + 1; ++killAt) {
        for (const auto& entry : fs::directory_iterator(ServerDir("acc"))) fs::remove(entry.path());
        WriteBytes(Index, IndexBytes);
        WriteBytes(Body, BodyBytes);
        WriteBytes(Settings, SettingsBytes);
        const pid_t pid = fork();
        if (pid == 0) {
            cMailbox store;
            if (!store.LoadFile(Index)) _exit(1);
            gSteps = 0;
            gKillAt = killAt;
            SetFileStepHook(KillAtStep);
            int64_t count = 0;
            _exit(store.InsertHeaderRecords({batch}, NewBase, count) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), killAt <= steps ? KilledExit : 0) << "kill point " << killAt;

        ReopenStore();
        if (Numbers() == after) {
            ++newPair;
            EXPECT_EQ(contents(), newContents) << "kill point " << killAt;
            EXPECT_EQ(BaseKey(), std::to_string(NewBase)) << "kill point " << killAt;
        } else {
            ++oldPair;
            EXPECT_EQ(Numbers(), before) << "kill point " << killAt;
            EXPECT_EQ(contents(), oldContents) << "kill point " << killAt;
            EXPECT_EQ(BaseKey(), std::to_string(OldBase)) << "kill point " << killAt;
        }
        Store.reset();
        for (const char* leftover : {".compacted", ".journal", ".journal.new"})
            EXPECT_FALSE(fs::exists(Index + leftover)) << leftover << " after kill point " << killAt;
    }
    EXPECT_GT(oldPair, 0);
    EXPECT_GT(newPair, 0);
}

}  // namespace
