// Article numbers past 2^31 in a store whose records keep 32 bits: the group's
// base in its account's "Settings.ini", the record bytes it gives, old stores
// without a base, and the rebase that renumbers a store (killed at every
// step, the pair and the base still agree).

#include "StoreTestFixture.h"

#include "config/unitAccountSettings.h"
#include "config/unitSafeFileWrite.h"
#include "store/unitHeaderTable.h"
#include "store/unitInterfaceUtils.h"
#include "store/unitMailboxReadFlags.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

using namespace storetest;

// A base b lets a store hold numbers b+1 through b+Window, each kept as its distance from b. 0,
// used here for local articles, is kept as 0.
constexpr int64_t Window = 2147483647;  // the most a record's field holds

// Puts the store where a group of account "acc" belongs, so that the account's settings file holds
// the group's base.
class ArticleNumberBase : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        fs::create_directories(ServerDir("acc"));
        Index = GroupStorePath("acc", "alt.big");
        Body = BodyFileName(Index);
        Settings = AccountSettingsFile("acc");
    }
    void WriteBase(const std::string& value)
    {
        ASSERT_TRUE(cAccountSettings(Settings).Ini().WriteString("alt.big", "ArticleNumberBase", value));
    }
    std::string BaseKey() const
    {
        // The "missing" default tells an absent key from any written value.
        return cAccountSettings(Settings).Ini().ReadString("alt.big", "ArticleNumberBase", "missing");
    }
    // The 32-bit number field of each record, in file order (live or not).
    std::vector<int32_t> StoredFields()
    {
        const std::string bytes = ReadBytes(Index);
        std::vector<int32_t> fields;
        // Walks the index as back-to-back records. The number field is the 4 bytes at offset 21,
        // each record spans 52 bytes plus the length at offset 46, and fewer than 50 bytes left
        // ends the walk.
        for (size_t at = 0; at + 50 <= bytes.size();) {
            int32_t field = 0, length = 0;
            std::memcpy(&field, bytes.data() + at + 21, 4);
            std::memcpy(&length, bytes.data() + at + 46, 4);
            fields.push_back(field);
            at += 52 + static_cast<size_t>(length);
        }
        return fields;
    }
    std::vector<int64_t> ListedNumbers()
    {
        std::vector<int64_t> numbers;
        for (const cMessageRef& msg : List()) numbers.push_back(msg->ArticleNumber);
        return numbers;
    }

    std::string Settings;
};

TEST_F(ArticleNumberBase, AStoreWithoutTheKeyKeepsItsBytesAndNumbers)
{
    OpenNewStore();
    for (int64_t n : {int64_t{1}, Window, int64_t{0}}) ASSERT_TRUE(Store->AddMessage(HeaderRecord("old", n).get()));
    EXPECT_EQ(StoredFields(), (std::vector<int32_t>{1, INT32_MAX, 0}));
    const std::string before = ReadBytes(Index);
    ReopenStore();
    EXPECT_EQ(Store->ArticleNumberBase(), 0);
    EXPECT_EQ(ListedNumbers(), (std::vector<int64_t>{1, Window, 0}));
    std::vector<int64_t> numbers;
    ASSERT_TRUE(Store->GetArticleNumbers(numbers, false));
    EXPECT_EQ(numbers, (std::vector<int64_t>{1, Window, 0}));

    // Past the window without a base: refused, nothing written, no key made.
    EXPECT_FALSE(Store->AddMessage(HeaderRecord("new", Window + 1).get()));
    EXPECT_EQ(Reports().back(), "In cMailbox.AddMessage (): 'The article number 2147483648 cannot be "
                                "stored in a store whose numbers start after 0'");
    EXPECT_EQ(ReadBytes(Index), before);
    EXPECT_FALSE(fs::exists(Settings));
}

TEST_F(ArticleNumberBase, NumbersAreStoredRelativeToTheGroupsBase)
{
    // One base just below 2^31 whose window reaches past it, 2^32 itself, and one far above.
    for (const int64_t base : {int64_t{2147483643}, int64_t{4294967296}, int64_t{100000000000}}) {
        SCOPED_TRACE(base);
        // The old store is released before its index is removed, and each base gets a new, empty
        // pair.
        Store = std::make_unique<cMailbox>();
        fs::remove(Index);
        WriteBase(std::to_string(base));
        OpenNewStore();
        EXPECT_EQ(Store->ArticleNumberBase(), base);
        // For base 4294967296, 4294967297 is stored as 1 and 6442450943 as INT32_MAX, while 0
        // stays 0.
        for (int64_t n : {base + 1, base + Window, int64_t{0}})
            ASSERT_TRUE(Store->AddMessage(HeaderRecord("big", n).get()));
        EXPECT_EQ(StoredFields(), (std::vector<int32_t>{1, INT32_MAX, 0}));

        const std::string before = ReadBytes(Index);
        // Both neighbours of the window are refused. base itself would be stored as 0, the field
        // of a local article, and base+Window+1 would need more than INT32_MAX.
        for (int64_t outside : {base, base + Window + 1}) {
            EXPECT_FALSE(Store->AddMessage(HeaderRecord("outside", outside).get()));
            EXPECT_EQ(Reports().back(), "In cMailbox.AddMessage (): 'The article number " +
                                            std::to_string(outside) +
                                            " cannot be stored in a store whose numbers start after " +
                                            std::to_string(base) + "'");
        }
        EXPECT_EQ(ReadBytes(Index), before);

        ReopenStore();
        EXPECT_EQ(ListedNumbers(), (std::vector<int64_t>{base + 1, base + Window, 0}));
        cHeaderTable table;
        ASSERT_TRUE(Store->GetHeaderTable(table));
        // The header table gives back full numbers too, by row in the order the records were
        // added.
        EXPECT_EQ(table.ArticleNumber(1), base + Window);
        EXPECT_EQ(table.ArticleNumber(2), 0);
        EXPECT_EQ(table.MakeMessage(0)->ArticleNumber, base + 1);

        // The read mark finds its record by the full number.
        cReadFlagWriter flags(*Store);
        std::string error;
        // The writer gets a record's offset and the number expected there. Record 1's offset with
        // record 0's number fails, so the number is checked against the record found.
        EXPECT_EQ(flags.Write(table.Record(0).IndexOffset, base + 1, 1, error), cReadFlagWriter::eResult::Written)
            << error;
        EXPECT_EQ(flags.Write(table.Record(1).IndexOffset, base + 1, 1, error), cReadFlagWriter::eResult::Failed);
    }
}

TEST_F(ArticleNumberBase, ABaseThatIsNoNumberRefusesToOpenTheStore)
{
    ASSERT_TRUE(cMailbox::CreateEmptyMailbox(Index));
    // A word, a negative value and a value past the range of int64_t are each refused, and the
    // message names the file and the value.
    for (const char* value : {"lots", "-5", "99999999999999999999"}) {
        SCOPED_TRACE(value);
        WriteBase(value);
        Store = std::make_unique<cMailbox>();
        EXPECT_FALSE(Store->LoadFile(Index));
        EXPECT_EQ(Reports().back(), "In cMailbox.LoadFile (): 'The \"ArticleNumberBase\" of alt.big in " +
                                        Settings + " is not a number: \"" + value + "\"'");
    }
}

TEST_F(ArticleNumberBase, OnlyAStoreWithoutNumberedArticlesTakesANewBase)
{
    OpenNewStore();
    ASSERT_TRUE(Store->AddMessage(HeaderRecord("local", 0).get()));
    // A base may still be set while the only article is local. Once a numbered article is in,
    // another base is refused and the key keeps its value.
    ASSERT_TRUE(Store->SetArticleNumberBase(4294967296));
    EXPECT_EQ(BaseKey(), "4294967296");
    ASSERT_TRUE(Store->AddMessage(HeaderRecord("big", 4294967300).get()));
    EXPECT_FALSE(Store->SetArticleNumberBase(0));
    EXPECT_EQ(BaseKey(), "4294967296");
    ReopenStore();
    EXPECT_EQ(ListedNumbers(), (std::vector<int64_t>{0, 4294967300}));
}

// Base 2^32 and a new base 4 higher, so a renumbered field drops by 4.
class Rebase : public ArticleNumberBase {
protected:
    static constexpr int64_t OldBase = 4294967296;
    static constexpr int64_t NewBase = OldBase + 4;
    // Records OldBase+1 (with a body), +5, +10, a local one, and an erased +7.
    void WriteFixture()
    {
        WriteBase(std::to_string(OldBase));
        OpenNewStore();
        ASSERT_TRUE(Store->AddMessage(BodyRecord("expired", OldBase + 1).get()));
        ASSERT_TRUE(Store->AddMessage(BodyRecord("kept", OldBase + 5).get()));
        cMessageRef erased = HeaderRecord("erased", OldBase + 7);
        ASSERT_TRUE(Store->AddMessage(erased.get()));
        ASSERT_TRUE(Store->EraseMessage(erased.get()));
        ASSERT_TRUE(Store->AddMessage(HeaderRecord("newest", OldBase + 10).get()));
        ASSERT_TRUE(Store->AddMessage(BodyRecord("local", 0).get()));
        // The pair is closed before its bytes and the settings are saved, so the saved bytes are
        // final and can be compared and restored later.
        Store.reset();
        IndexBytes = ReadBytes(Index);
        BodyBytes = ReadBytes(Body);
        SettingsBytes = ReadBytes(Settings);
    }
    // The numbers and the last body line of every live record.
    std::vector<std::pair<int64_t, std::string>> Contents()
    {
        std::vector<std::pair<int64_t, std::string>> seen;
        for (cMessageRef& msg : List()) {
            std::string last;
            if (msg->HasBody && Store->GetFullMessage(msg.get())) last = msg->Body->back();
            seen.emplace_back(msg->ArticleNumber, last);
        }
        return seen;
    }
    // Before lists the fixture's live records. After is what a rebase to NewBase that expires
    // below OldBase+5 must leave: OldBase+1 gone, the rest unchanged.
    const std::vector<std::pair<int64_t, std::string>> Before = {
        {OldBase + 1, "body of 4294967297"}, {OldBase + 5, "body of 4294967301"}, {OldBase + 10, ""}, {0, "body of 0"}};
    const std::vector<std::pair<int64_t, std::string>> After = {
        {OldBase + 5, "body of 4294967301"}, {OldBase + 10, ""}, {0, "body of 0"}};
    std::string IndexBytes, BodyBytes, SettingsBytes;
};

TEST_F(Rebase, RenumbersEveryKeptRecordAndDropsOnlyTheExpired)
{
    WriteFixture();
    ReopenStore();
    ASSERT_TRUE(Store->RebaseArticleNumbers(NewBase, OldBase + 5));
    EXPECT_EQ(Store->ArticleNumberBase(), NewBase);
    EXPECT_EQ(BaseKey(), std::to_string(NewBase));
    EXPECT_EQ(Contents(), After);
    // Worked through: OldBase+5 minus NewBase gives 1, OldBase+10 gives 6, and the local 0 stays
    // 0. Neither the expired nor the erased record takes a place in the file.
    EXPECT_EQ(StoredFields(), (std::vector<int32_t>{1, 6, 0}));
    ReopenStore();
    EXPECT_EQ(Contents(), After);

    // A later compaction keeps the base and the numbers.
    Store.reset();
    ASSERT_TRUE(cMailbox::CompactMailbox(Index));
    EXPECT_EQ(BaseKey(), std::to_string(NewBase));
    ReopenStore();
    EXPECT_EQ(Contents(), After);
}

TEST_F(Rebase, ARecordThatCannotBeRenumberedRefusesItAndChangesNothing)
{
    WriteFixture();
    ReopenStore();
    // OldBase+5 is not expired and lies below the new window.
    EXPECT_FALSE(Store->RebaseArticleNumbers(OldBase + 6, OldBase + 2));
    // After the refusal, the index, body and settings files are byte for byte as before, and no
    // ".compacted" file is left.
    EXPECT_EQ(Reports().back(), "In cMailbox.RebaseArticleNumbers (): 'The article 4294967301 "
                                "(<4294967301@example.org>) cannot be kept with numbers starting after "
                                "4294967302; the store is left as it is'");
    EXPECT_EQ(Store->ArticleNumberBase(), OldBase);
    EXPECT_EQ(Contents(), Before);
    Store.reset();
    EXPECT_EQ(ReadBytes(Index), IndexBytes);
    EXPECT_EQ(ReadBytes(Body), BodyBytes);
    EXPECT_EQ(ReadBytes(Settings), SettingsBytes);
    EXPECT_FALSE(fs::exists(Index + ".compacted"));
}

// CountStep counts the steps of one whole rebase, and KillAtStep ends the process at step gKillAt.
// KilledExit differs from the 0 and 1 a child returns on its own.
int gSteps = 0;
int gKillAt = 0;
constexpr int KilledExit = 42;
void CountStep(const char*) { ++gSteps; }
void KillAtStep(const char*)
{
    // _exit ends the process at once, without atexit handlers or stdio flushing, so nothing of the
    // rebase past this step runs.
    if (++gSteps == gKillAt) _exit(KilledExit);
}

// Every write, flush, rename and removal of the rebase, the settings file's
// included, is a kill point: whatever pair is found, it reads with the base
// that belongs to it.
TEST_F(Rebase, KilledAtEveryStepThePairAndTheBaseAgree)
{
    WriteFixture();
    gSteps = 0;
    ReopenStore();
    SetFileStepHook(CountStep);
    ASSERT_TRUE(Store->RebaseArticleNumbers(NewBase, OldBase + 5));
    SetFileStepHook(nullptr);
    Store.reset();
    const int steps = gSteps;
    ASSERT_GT(steps, 10);

    int oldPair = 0, newPair = 0;
    // killAt runs one past the counted steps, so the last child is never killed and must finish
    // the rebase.
    for (int killAt = 1; killAt <= steps + 1; ++killAt) {
        // Every file in the account folder is removed and the saved pair and settings are written
        // back, so no leftover of the previous kill reaches the next run.
        for (const auto& entry : fs::directory_iterator(ServerDir("acc"))) fs::remove(entry.path());
        WriteBytes(Index, IndexBytes);
        WriteBytes(Body, BodyBytes);
        WriteBytes(Settings, SettingsBytes);
        // The rebase runs in a child so that its end at the kill point leaves the files as a crash
        // would, while the test goes on in the parent.
        const pid_t pid = fork();
        if (pid == 0) {
            cMailbox store;
            // A child that cannot open the store exits 1, which the exit-code check below fails.
            if (!store.LoadFile(Index)) _exit(1);
            gSteps = 0;
            gKillAt = killAt;
            SetFileStepHook(KillAtStep);
            _exit(store.RebaseArticleNumbers(NewBase, OldBase + 5) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), killAt <= steps ? KilledExit : 0) << "kill point " << killAt;

        // Whichever pair the reopened store shows, the base in the settings must be the one that
        // goes with it.
        ReopenStore();
        const auto contents = Contents();
        if (contents == After) {
            ++newPair;
            EXPECT_EQ(BaseKey(), std::to_string(NewBase)) << "kill point " << killAt;
        } else {
            ++oldPair;
            EXPECT_EQ(contents, Before) << "kill point " << killAt;
            EXPECT_EQ(BaseKey(), std::to_string(OldBase)) << "kill point " << killAt;
        }
        Store.reset();
        // After the reopen, none of the rebase's temporary files may remain.
        for (const char* leftover : {".compacted", ".journal", ".journal.new"})
            EXPECT_FALSE(fs::exists(Index + leftover)) << leftover << " after kill point " << killAt;
    }
    // Both outcomes must occur, so the kill points fall on both sides of the switch to the new
    // pair.
    EXPECT_GT(oldPair, 0);
    EXPECT_GT(newPair, 0);
}

}  // namespace
