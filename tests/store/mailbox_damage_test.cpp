// Damaged store files: listing keeps the records before the damage, reports
// it, and never allocates more than the file holds.

#include "StoreTestFixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

// GCC cannot see that the replaced operator new below takes from malloc.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
// Read with relaxed order on every allocation; sizes are recorded only while this is true, so
// fixture and test-framework allocations outside the call under test are not counted.
std::atomic<bool> gTracking{false};
// Largest single request seen since it was last set to 0; callers reset it before each tracked
// call.
std::atomic<size_t> gLargestAllocation{0};
}

// Replaced for this test program: the largest single request while tracking.
void* operator new(size_t size)
{
    if (gTracking.load(std::memory_order_relaxed)) {
        size_t seen = gLargestAllocation.load();
        // compare_exchange_weak reloads seen on failure, so the loop ends once the stored value is
        // at least size. Example: seen 100, size 300 stores 300; if another thread stored 500
        // meanwhile, seen becomes 500 and the loop stops.
        while (size > seen && !gLargestAllocation.compare_exchange_weak(seen, size)) {
        }
    }
    // malloc(0) may return null, so a zero-byte request asks for one byte and is not turned into
    // bad_alloc.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Both forms free, matching the malloc in operator new above.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace storetest;

class MailboxDamage : public StoreFixture {
protected:
    // Three header records with long texts, so that one listed record takes
    // less memory than the file holds.
    void WriteGoodRecords()
    {
        OpenNewStore();
        for (int i = 1; i <= 3; ++i) {
            cMessageRef msg = HeaderRecord("record " + std::to_string(i), i);
            // The 300-byte texts make each record a few hundred bytes, the size the listed records
            // are compared against at the end.
            msg->References = std::string(300, 'r');
            ASSERT_TRUE(Store->AddMessage(msg.get()));
            // Zero-based record offsets in file order; At() aims each damage at one of them.
            Offsets.push_back(msg->IndexOffset);
        }
        Good = ReadBytes(Index);
        // Closes the pair so each case can overwrite the index file and reopen it.
        Store.reset();
    }
    // Byte position of a field inside a record. From the record layout, 46 is the 32-bit text
    // length just before the string block, so At(2, 46) is the third record's length.
    size_t At(int record, size_t field = 0) const { return static_cast<size_t>(Offsets[record]) + field; }
    static void PutLength(std::string& bytes, size_t at, uint32_t value)
    {
        // Little-endian, so 0xFFFFFFFF reads back as the signed length -1 that the report names.
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    // Lists the damaged file with allocation tracking on.
    cMessageList ListTracked(size_t& largest)
    {
        ReopenStore();
        // Reset before tracking starts, so only the listing's own requests are counted.
        gLargestAllocation = 0;
        gTracking = true;
        cMessageList list = List(false);
        // Tracking ends before the result is copied out, so the copy is not counted.
        gTracking = false;
        largest = gLargestAllocation;
        return list;
    }

    std::vector<int32_t> Offsets;
    std::string Good;
};

TEST_F(MailboxDamage, ListsTheRecordsBeforeTheDamage)
{
    WriteGoodRecords();
    struct Case {
        const char* Name;
        std::function<std::string(const std::string&)> Damage;
        size_t Listed;
        std::string Report;  // empty: only the prefix is checked
    };
    const std::string prefix = "In cMailbox.GetArticlesList (): '";
    const std::string third = std::to_string(Offsets[2]), second = std::to_string(Offsets[1]);
    // Expected counts follow the first damaged record. Cutting the file at byte 20 of record 2 or
    // 5 bytes short of its end keeps two records; the reported text length is the record's bytes
    // minus the 52 bytes of fixed part, length field and CR LF. Changing the LF of record 1 (the
    // byte just before record 2) keeps one.
    const std::vector<Case> cases = {
        {"cut in the fixed part", [&](std::string b) { return b.substr(0, At(2, 20)); }, 2,
         prefix + "The index file ends inside the record at offset " + third + "'"},
        {"cut in the string block", [&](std::string b) { return b.substr(0, b.size() - 5); }, 2,
         prefix + "The record at offset " + third +
             " runs past the end of the index file (text length " +
             std::to_string(Good.size() - At(2) - 52) + ")'"},
        {"negative length",
         [&](std::string b) { PutLength(b, At(2, 46), 0xFFFFFFFF); return b; }, 2,
         prefix + "The record at offset " + third + " has a negative text length (-1)'"},
        {"length past the end",
         [&](std::string b) { PutLength(b, At(1, 46), 0x7FFFFFFF); return b; }, 1,
         prefix + "The record at offset " + second +
             " runs past the end of the index file (text length 2147483647)'"},
        {"erased record with a bad length",
         [&](std::string b) { b[At(1)] = 1; PutLength(b, At(1, 46), 0x7FFFFFF0); return b; }, 1, ""},
        {"no CR LF after the block",
         [&](std::string b) { b[At(2) - 1] = 'X'; return b; }, 1,
         prefix + "The record at offset " + second + " does not end with CR LF'"},
        {"garbage after the records",
         [&](std::string b) {
             // A fixed seed gives the same bytes on every run.
             std::srand(7);
             for (int i = 0; i < 500; ++i) b += static_cast<char>(std::rand());
             return b;
         },
         3, ""},
        {"garbage only",
         [&](std::string) {
             std::string b;
             std::srand(11);
             for (int i = 0; i < 4000; ++i) b += static_cast<char>(std::rand());
             return b;
         },
         0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Damage takes its copy by value, so Good stays intact for the next case.
        const std::string damaged = c.Damage(Good);
        WriteBytes(Index, damaged);
        // Reports accumulate across cases, so each case counts from the number already there.
        const size_t reportsBefore = Reports().size();
        size_t largest = 0;
        cMessageList list = ListTracked(largest);
        ASSERT_EQ(list.size(), c.Listed);
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i]->Subject, "record " + std::to_string(i + 1));
            EXPECT_EQ(list[i]->References, std::string(300, 'r'));
        }
        // A length field of up to 2147483647 must never turn into an allocation larger than the
        // damaged file.
        EXPECT_LE(largest, damaged.size());
        // Every case reports exactly once, even those where all good records are kept.
        ASSERT_EQ(Reports().size(), reportsBefore + 1);
        const std::string report = Reports().back();
        // rfind(prefix, 0) == 0 means the report starts with prefix.
        if (c.Report.empty())
            EXPECT_EQ(report.rfind(prefix, 0), 0u) << report;
        else
            EXPECT_EQ(report, c.Report);
    }
}

TEST_F(MailboxDamage, RecordsSpanningReadBlocksAreWhole)
{
    // Blocks of 4 MB: a few thousand long records cross several boundaries.
    OpenNewStore();
    constexpr int Count = 16000;
    for (int i = 0; i < Count; ++i) {
        cMessageRef msg = HeaderRecord("s" + std::to_string(i), i);
        // Lengths cycle through 797 values, so record sizes do not repeat at block-sized steps.
        msg->References = std::string(static_cast<size_t>(200 + i % 797), 'r');
        ASSERT_TRUE(Store->AddMessage(msg.get()));
    }
    // More than two 4 MB blocks, so several records must straddle a boundary.
    ASSERT_GT(fs::file_size(Index), 2u * (4u << 20));
    cMessageList list = List();
    ASSERT_EQ(list.size(), static_cast<size_t>(Count));
    for (int i = 0; i < Count; ++i) {
        ASSERT_EQ(list[i]->Subject, "s" + std::to_string(i));
        ASSERT_EQ(list[i]->References.size(), static_cast<size_t>(200 + i % 797));
    }
}

TEST_F(MailboxDamage, BadBodyLengthsAreReportedWithoutAHugeAllocation)
{
    OpenNewStore();
    cMessageRef msg = BodyRecord("body", 1);
    ASSERT_TRUE(Store->AddMessage(msg.get()));
    const int32_t attachments = msg->AttachmentsLen;
    const struct {
        int32_t HeadersLen, BodyLen, AttachmentsLen;
        bool Reads;
    } cases[] = {
        {0x7FFFFFF0, 5, attachments, false},
        {-7, -100, attachments, true},
        {msg->HeadersLen, 100000, attachments, false},
        // 2147483647 + 2 must not wrap: in 32 bits the spans would add up to
        // 43 bytes and the reader would run 2 GB past its buffer.
        {0x7FFFFFFF, 0x7FFFFFF0, 50, false},
    };
    for (const auto& c : cases) {
        // Clears the lists left by the previous case, so HasLists reflects only this call.
        FreeMessageLists(msg.get());
        msg->HeadersLen = c.HeadersLen;
        msg->BodyLen = c.BodyLen;
        msg->AttachmentsLen = c.AttachmentsLen;
        const size_t reportsBefore = Reports().size();
        gLargestAllocation = 0;
        gTracking = true;
        const bool read = Store->GetFullMessage(msg.get());
        gTracking = false;
        EXPECT_EQ(read, c.Reads);
        // No more than the file holds, and the report's text.
        EXPECT_LE(gLargestAllocation.load(), fs::file_size(Body) + 512);
        EXPECT_EQ(msg->HasLists(), c.Reads);
        EXPECT_EQ(Reports().size(), reportsBefore + (c.Reads ? 0u : 1u));
    }
}

TEST_F(MailboxDamage, TruncatedBodyFileIsReported)
{
    OpenNewStore();
    cMessageRef msg = BodyRecord("body", 1);
    ASSERT_TRUE(Store->AddMessage(msg.get()));
    Store.reset();
    // A 10-byte body file is shorter than the block the record points to, so the read must fail.
    fs::resize_file(Body, 10);
    ReopenStore();
    FreeMessageLists(msg.get());
    EXPECT_FALSE(Store->GetFullMessage(msg.get()));
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].rfind("In method cMailbox.GetFullMessage (): 'The body block at offset 0", 0), 0u)
        << Reports()[0];
}

}  // namespace
