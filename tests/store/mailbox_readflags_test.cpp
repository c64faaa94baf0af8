// Read flags set in place, many at once: only the flag byte of each record
// changes, erased records are left alone, and an offset that does not hold
// the article's record is refused.

#include "StoreTestFixture.h"

#include "store/unitMailboxReadFlags.h"

namespace {

using namespace storetest;
using ReadFlagsTest = StoreFixture;

// Sets read flags on one live record with a body, one erased record and one header-only record.
// Byte 41 of each record is the read flag, so only two bytes of the file may change. The erased
// record is answered Replaced and is left as it was.
TEST_F(ReadFlagsTest, OnlyTheFlagByteOfTheNamedRecordsChanges)
{
    OpenNewStore();
    auto a = BodyRecord("first", 1), b = BodyRecord("second", 2), c = HeaderRecord("third", 3);
    for (auto* msg : {a.get(), b.get(), c.get()}) ASSERT_TRUE(Store->AddMessage(msg));
    ASSERT_TRUE(Store->EraseMessage(b.get()));
    const std::string before = ReadBytes(Index);

    std::string error;
    {
        cReadFlagWriter flags(*Store);
        EXPECT_EQ(flags.Write(a->IndexOffset, 1, 1, error), cReadFlagWriter::eResult::Written);
        EXPECT_EQ(flags.Write(b->IndexOffset, 2, 1, error), cReadFlagWriter::eResult::Replaced);
        EXPECT_EQ(flags.Write(c->IndexOffset, 3, 1, error), cReadFlagWriter::eResult::Written);
    }
    const std::string after = ReadBytes(Index);
    ASSERT_EQ(after.size(), before.size());
    std::vector<size_t> changed;
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i]) changed.push_back(i);
    // The expected diff is exactly one byte at offset 41 of each live record.
    EXPECT_EQ(changed, (std::vector<size_t>{size_t(a->IndexOffset) + 41, size_t(c->IndexOffset) + 41}));

    ReopenStore();
    const auto list = List();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->Read, 1);
    EXPECT_EQ(list[0]->Subject, "first");
    EXPECT_EQ(list[1]->Read, 1);
}

TEST_F(ReadFlagsTest, AnOffsetThatIsNotTheArticlesRecordIsRefused)
{
    OpenNewStore();
    auto a = HeaderRecord("first", 7);
    ASSERT_TRUE(Store->AddMessage(a.get()));
    const std::string before = ReadBytes(Index);
    std::string error;
    {
        cReadFlagWriter flags(*Store);
        // Each call is refused and leaves the file unchanged: the wrong article number, an offset
        // 3 bytes inside the record, and an offset at the end of the file.
        EXPECT_EQ(flags.Write(a->IndexOffset, 8, 1, error), cReadFlagWriter::eResult::Failed);
        EXPECT_NE(error.find("article 8"), std::string::npos) << error;
        EXPECT_EQ(flags.Write(a->IndexOffset + 3, 7, 1, error), cReadFlagWriter::eResult::Failed);
        EXPECT_EQ(flags.Write(int32_t(before.size()), 7, 1, error), cReadFlagWriter::eResult::Failed);
    }
    EXPECT_EQ(ReadBytes(Index), before);
}

}  // namespace
