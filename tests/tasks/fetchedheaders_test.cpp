// Fetched headers held as encoded index records: stored, they are the bytes
// the store's own append writes for the same articles; numbers the store
// holds, or that came before, are skipped; damaged records are refused.

#include "store/StoreTestFixture.h"
#include "store/unitMailboxRecord.h"
#include "tasks/unitFetchedHeaders.h"
#include "tasks/unitOverviewRecord.h"

namespace {

using namespace storetest;
using FetchedHeadersTest = StoreFixture;

cXOverBlock Record(int32_t number, std::string subject, std::string from = "Ann <ann@example.org>",
                   std::string references = "")
{
    cXOverBlock r;
    r.Number = number;
    r.Bytes = 1000 + number;
    r.Subject = std::move(subject);
    r.From = std::move(from);
    r.Date = "Fri, 2 Jan 2004 15:04:05 +0000";
    r.MessageID = " <" + std::to_string(number) + "@example.org> ";
    r.References = std::move(references);
    return r;
}

// Records of every shape the encoding meets, then plenty of plain ones, so
// that they fill more than one chunk.
std::vector<cXOverBlock> Records()
{
    // The first four records cover an encoded word, a quoted display name, folded references with
    // CR LF and a tab, control bytes, and empty fields. Record 2's From equals the identity used
    // by the first test.
    std::vector<cXOverBlock> records = {
        Record(1, "=?ISO-8859-1?Q?Caf=E9?= talk", "\"Ann Smith\" <ann@example.org>"),
        Record(2, "Re: talk", "Me Myself <me@example.org>", " <a@x>\r\n\t<1@example.org> "),
        Record(3, std::string("zero\0 and one\1 in a long subject\1\0", 34), "odd\1from"),
        Record(4, "", "", "junk <a@x>"),
    };
    // Numbers 5 to 40000 add 39,996 plain records, 40,000 in all. Each one references its
    // predecessor's message id.
    for (int32_t n = 5; n <= 40000; ++n)
        records.push_back(Record(n, "Plain subject " + std::to_string(n), "Bob <bob@example.org>",
                                 "<" + std::to_string(n - 1) + "@example.org>"));
    return records;
}

TEST_F(FetchedHeadersTest, StoredBytesAreThoseOfTheStoresOwnAppend)
{
    const std::string identity = "Me Myself <me@example.org>";
    // A body block first: the records must point behind it.
    OpenNewStore();
    // The same body record is added before both runs, so the header records of each run are
    // appended after identical bytes.
    ASSERT_TRUE(Store->AddMessage(BodyRecord("with body", 100000).get()));
    std::vector<cMessageRef> messages;
    std::vector<cMessage*> batch;
    // Each record is turned into a message by MessageFromOverview with the same identity, and the
    // whole batch goes through the store's own AddMessages; those index bytes are the reference
    // that the second run must match byte for byte.
    for (const cXOverBlock& record : Records()) {
        messages.push_back(cMessageRef::Adopt(NewMessage(false)));
        messages.back()->ServerName = "srv";
        MessageFromOverview(record, identity, *messages.back());
        batch.push_back(messages.back().get());
    }
    ASSERT_TRUE(Store->AddMessages(batch));
    const std::string expected = ReadBytes(Index);

    // The store is destroyed before its files are removed, so the second run starts from an empty
    // store, as the first did, with no open store left on the old files.
    Store.reset();
    fs::remove(Index);
    fs::remove(Body);
    Store = std::make_unique<cMailbox>();
    OpenNewStore();
    ASSERT_TRUE(Store->AddMessage(BodyRecord("with body", 100000).get()));
    // The second run uses the same server name "srv", the same identity and the range 1-40000. Any
    // difference in the index bytes must therefore come from cFetchedHeaders' own encoding.
    cFetchedHeaders fetched("srv", identity, 1, 40000, 0);
    for (cXOverBlock record : Records()) fetched.Add(record);
    int64_t stored = 0;
    ASSERT_TRUE(fetched.StoreInto(*Store, {100000}, stored));
    // stored counts only the header records written: 40,000, without the body record added first.
    EXPECT_EQ(stored, 40000);
    // The sizes are checked first so that a length mismatch stops the test. The content is
    // compared with EXPECT_TRUE so that a failure does not print two large index files.
    ASSERT_EQ(ReadBytes(Index).size(), expected.size());
    EXPECT_TRUE(ReadBytes(Index) == expected);
    EXPECT_TRUE(Reports().empty());

    // An outside view of the odd one: every 0x00 and 0x01 became a blank.
    const cMessageList list = List();
    // 40001 is the body record plus 40,000 headers. This makes list index k hold article k:
    // list[3] is the record with control bytes, and list[2] is the reply.
    ASSERT_EQ(list.size(), 40001u);
    EXPECT_EQ(list[3]->Subject, "zero  and one  in a long subject  ");
    EXPECT_EQ(list[3]->From, "odd from");
    // Record 2's folded references come back single-spaced, and its own message id is appended.
    EXPECT_EQ(list[2]->ThreadPath, "<a@x> <1@example.org> <2@example.org>");
    // FromMe is 1 because record 2's From equals the identity given to cFetchedHeaders.
    EXPECT_EQ(list[2]->FromMe, 1);
}

TEST_F(FetchedHeadersTest, NumbersHeldOrRepeatedAreSkipped)
{
    // Held numbers are written to the store and also passed to StoreInto. Sent numbers go to Add
    // in order. Stored is the expected order of the store's list.
    struct Case {
        std::vector<int64_t> Held;
        std::vector<int64_t> Sent;
        std::vector<int64_t> Stored;
    } const cases[] = {
        {{}, {5, 6, 6, 7}, {5, 6, 7}},
        {{1, 2}, {5, 6, 7}, {1, 2, 5, 6, 7}},
        {{6, 9, 100}, {5, 6, 7, 9, 8}, {6, 9, 100, 5, 7, 8}},
        {{5, 6, 7, 8, 9}, {5, 6, 7, 8, 9}, {5, 6, 7, 8, 9}},
    };
    // Traced for the third case: 6 and 9 are held, so only 5, 7 and 8 are new. They follow the
    // held 6, 9 and 100 in the order sent. 100 lies outside 5-9 and is still kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Sent));
        // Each case gets a fresh cMailbox, so no case sees records left by another.
        Store = std::make_unique<cMailbox>();
        OpenNewStore();
        std::vector<cMessageRef> held;
        for (int64_t n : c.Held) {
            held.push_back(HeaderRecord("held", n));
            ASSERT_TRUE(Store->AddMessage(held.back().get()));
        }
        cFetchedHeaders fetched("srv", "", 5, 9, 0);
        for (int64_t n : c.Sent) {
            cXOverBlock record = Record(n, "new");
            fetched.Add(record);
        }
        int64_t stored = 0;
        ASSERT_TRUE(fetched.StoreInto(*Store, c.Held, stored));
        std::vector<int64_t> numbers;
        for (const auto& msg : List()) numbers.push_back(msg->ArticleNumber);
        EXPECT_EQ(numbers, c.Stored);
        // stored excludes held numbers and repeats: the first case sends 6 twice, but stored is 3
        // - 0 = 3.
        EXPECT_EQ(stored, int64_t(c.Stored.size() - c.Held.size()));
    }
}

TEST_F(FetchedHeadersTest, DamagedRecordsAreRefusedAndNothingIsWritten)
{
    OpenNewStore();
    // One valid record is stored first, so "before" is a non-empty index that every refused call
    // must leave untouched.
    ASSERT_TRUE(Store->AddMessage(HeaderRecord("before", 1).get()));
    const std::string before = ReadBytes(Index);
    cMessageRef msg = HeaderRecord("new", 2);
    std::string whole;
    // whole holds the exact encoded bytes of one valid record; every damaged variant below is
    // built from it.
    AppendIndexRecord(whole, *msg, 0);
    // changed works on a copy, so whole stays intact for the next variant and for the good pair at
    // the end.
    const auto changed = [&](size_t at, char byte) {
        std::string r = whole;
        r[at] = byte;
        return r;
    };
    const std::string damaged[] = {
        whole.substr(0, whole.size() - 1),          // cut short
        whole + whole.substr(0, 30),                // a whole record, then part of one
        changed(whole.size() - 2, 'x'),             // no CR LF where the length says
        changed(44, 1),                             // claims a body
        changed(0, 1),                              // erased
        changed(46, char(0xFF)),                    // a length beyond the bytes
    };
    // Each call must fail as a whole. This includes the second variant, whose first record is
    // complete and valid: nothing is appended at all.
    for (std::string records : damaged) {
        EXPECT_FALSE(Store->AddHeaderRecords(records, 0));
        EXPECT_TRUE(ReadBytes(Index) == before);
    }
    // There must be exactly one report per refused call, six in all.
    ASSERT_EQ(Reports().size(), std::size(damaged));
    // rfind with position 0 checks that the report starts with this text.
    EXPECT_EQ(Reports()[0].rfind("In cMailbox.AddMessage (): 'The records to add are damaged", 0), 0u)
        << Reports()[0];
    // Two copies of the valid record are accepted together. With the earlier record that makes
    // three in the list.
    std::string good = whole + whole;
    EXPECT_TRUE(Store->AddHeaderRecords(good, 0));
    EXPECT_EQ(List().size(), 3u);
}

}  // namespace
