/*
 * Tests the store's two files. The index file holds records made of a fixed part and a string
 * block of texts joined by separator bytes; the body file holds text blocks. Most tests open a
 * fresh pair through the fixture, add records made by HeaderRecord or BodyRecord, and check the
 * raw bytes, the list read back, and the texts collected by Reports(). LE32, RawRecord,
 * RecordBytesOf and BlockBytes build records and work out their sizes from the format itself, so
 * offsets are checked against the layout rather than against the store's own arithmetic.
 */
#include "StoreTestFixture.h"

#include "store/unitMailboxFactory.h"

#include <sys/resource.h>

#include <csignal>
#include <thread>

namespace {

using namespace storetest;
using MailboxTest = StoreFixture;

// Little-endian 4-byte encoding of a value, as the index file stores its integer fields.
std::string LE32(uint32_t v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
            static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

TEST(BodyFileNameTest, ReplacesTheLastExtension)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/d/alt.test.mdx", "/d/alt.test.mwx"},
        {"/tmp/Temp123.tmp", "/tmp/Temp123.mwx"},
        {"/d.x/noext", "/d.x/noext.mwx"},
        {"plain", "plain.mwx"},
    };
    // Only the extension of the last path part is replaced; "/d.x/noext" gains ".mwx" because the
    // dot belongs to a directory.
    for (const auto& [index, body] : cases) EXPECT_EQ(BodyFileName(index), body) << index;
}

TEST_F(MailboxTest, GoldenBytesOfOneRecordWithBody)
{
    OpenNewStore();
    auto msg = cMessageRef::Adopt(NewMessage(true));
    msg->Subject = "Hi";
    msg->From = "A <a@b>";
    msg->FromName = "A";
    msg->FromEmail = "a@b";
    msg->ServerName = "srv";
    msg->Newsgroups = "alt.test";
    msg->MessageID = "<1@b>";
    msg->ThreadPath = "<1@b>";
    // FollowupTo is not stored, so it must not appear in the string block below.
    msg->FollowupTo = "never.stored";
    msg->ThreadDepth = -2;
    msg->ArticleNumber = 258;
    msg->Size = 1000;
    msg->Date = 1.5;
    msg->Read = 1;
    msg->HasBody = 1;
    *msg->Headers = {"Subject: Hi"};
    *msg->Body = {"x", "yz"};
    ASSERT_TRUE(Store->AddMessage(msg.get()));

    const std::string block =
        std::string("Hi\1A <a@b>\1A\1a@b\1\1\1srv\1alt.test\1<1@b>\1\1<1@b>");
    // Eleven texts with ten separators; the empty CC, BCC and References show as adjacent
    // separators.
    ASSERT_EQ(block.size(), 44u);
    // Fixed part: erase flag, HeadersLen 11 ("Subject: Hi"), 0, BodyLen 5 ("x" CR LF "yz"), 0,
    // ThreadDepth -2 as 0xFFFFFFFE, article 258, size 1000, a zero field, the double 1.5 in
    // little-endian order, then five flag bytes (the read flag at byte 41), the block length 44,
    // the block and CR LF.
    const std::string index = std::string(1, '\0') + LE32(11) + LE32(0) + LE32(5) + LE32(0) +
                              LE32(0xFFFFFFFE) + LE32(258) + LE32(1000) + LE32(0) +
                              std::string("\0\0\0\0\0\0\xF8\x3F", 8) +
                              std::string("\1\0\0\1\0", 5) + LE32(44) + block + "\r\n";
    EXPECT_EQ(ReadBytes(Index), index);
    // Each non-empty list is followed by CR LF; the empty HTML and attachment lists add only their
    // CR LF before the separator line.
    EXPECT_EQ(ReadBytes(Body), "Subject: Hi\r\n\r\nx\r\nyz\r\n\r\n\r\n???@MW_SEPARATOR???\r\n");
    EXPECT_EQ(msg->IndexOffset, 0);
    EXPECT_EQ(msg->HeadersLen, 11);
    EXPECT_EQ(msg->BodyLen, 5);
}

TEST_F(MailboxTest, EmptyPairListsNothing)
{
    OpenNewStore();
    EXPECT_TRUE(List().empty());
    EXPECT_TRUE(Reports().empty());
}

TEST_F(MailboxTest, ListingGivesBackEveryStoredField)
{
    OpenNewStore();
    cMessageRef in = HeaderRecord("Subject with 8-bit \xE9 text", 7);
    in->CC = "cc@x";
    in->BCC = "bcc@x";
    in->Newsgroups = "alt.test,alt.other";
    in->References = "<a@x> <b@x>";
    in->ThreadPath = in->References + " " + in->MessageID;
    in->ThreadDepth = 2;
    // A negative number and a negative fractional date check that signed values and doubles keep
    // their exact bits.
    in->ArticleNumber = -5;
    in->Date = -1234.0625;
    in->Read = 1;
    in->FromMe = 1;
    in->IsHTML = 1;
    ASSERT_TRUE(Store->AddMessage(HeaderRecord("first", 1).get()));
    ASSERT_TRUE(Store->AddMessage(in.get()));

    cMessageList list = List();
    ASSERT_EQ(list.size(), 2u);
    const cMessage& out = *list[1];
    EXPECT_FALSE(out.HasLists());
    // A freshly listed message is held only by the list.
    EXPECT_EQ(out.RefCount.load(), 1);
    EXPECT_EQ(out.IndexOffset, in->IndexOffset);
    EXPECT_GT(out.IndexOffset, 0);
    for (auto field : {&cMessage::Subject, &cMessage::From, &cMessage::FromName,
                       &cMessage::FromEmail, &cMessage::CC, &cMessage::BCC, &cMessage::ServerName,
                       &cMessage::Newsgroups, &cMessage::MessageID, &cMessage::References,
                       &cMessage::ThreadPath})
        EXPECT_EQ(out.*field, (*in).*field);
    EXPECT_EQ(out.ThreadDepth, 2);
    EXPECT_EQ(out.ArticleNumber, -5);
    EXPECT_EQ(out.Size, in->Size);
    EXPECT_EQ(out.Date, -1234.0625);
    EXPECT_EQ(out.Read, 1);
    EXPECT_EQ(out.FromMe, 1);
    EXPECT_EQ(out.IsHTML, 1);
    EXPECT_EQ(out.HasBody, 0);
}

TEST_F(MailboxTest, SeparatorAndZeroBytesInTextsAreStoredAsSpaces)
{
    OpenNewStore();
    cMessageRef msg = HeaderRecord(std::string("a\1b\0c", 5), 1);
    ASSERT_TRUE(Store->AddMessage(msg.get()));
    cMessageList list = List();
    ASSERT_EQ(list.size(), 1u);
    // Separator and zero bytes inside a text would split or cut the string block, so both are
    // stored as spaces.
    EXPECT_EQ(list[0]->Subject, "a b c");
    EXPECT_EQ(list[0]->From, msg->From);
    EXPECT_EQ(list[0]->ThreadPath, msg->ThreadPath);
}

// A record as another writer may have left it: fixed fields zero, the
// given string block.
std::string RawRecord(const std::string& block)
{
    // 46 zero bytes cover the fixed part up to the length field, so every number and flag reads as
    // 0.
    return std::string(46, '\0') + LE32(static_cast<uint32_t>(block.size())) + block + "\r\n";
}

TEST_F(MailboxTest, StringBlockIsCutAtEachSeparatorElevenTimes)
{
    WriteBytes(Body, "");
    // The second record has twelve pieces; the eleventh, "k", becomes ThreadPath and "extra" is
    // dropped. In the third, the zero byte ends From at "f" and the texts after it are empty.
    WriteBytes(Index, RawRecord("only subject") + RawRecord("a\1b\1c\1d\1e\1f\1g\1h\1i\1j\1k\1extra") +
                          RawRecord(std::string("s\1f\0hidden", 10)));
    ReopenStore();
    cMessageList list = List();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->Subject, "only subject");
    EXPECT_EQ(list[0]->From, "");
    EXPECT_EQ(list[0]->ThreadPath, "");
    EXPECT_EQ(list[1]->References, "j");
    EXPECT_EQ(list[1]->ThreadPath, "k");
    EXPECT_EQ(list[2]->From, "f");
    EXPECT_EQ(list[2]->FromName, "");
}

TEST_F(MailboxTest, HeaderOnlyRecordLeavesTheBodyFileAlone)
{
    OpenNewStore();
    ASSERT_TRUE(Store->AddMessage(BodyRecord("with body", 1).get()));
    const std::string bodyBefore = ReadBytes(Body);
    cMessageRef msg = HeaderRecord("header only", 2);
    ASSERT_TRUE(Store->AddMessage(msg.get()));
    EXPECT_EQ(ReadBytes(Body), bodyBefore);
    // BodyOffset still records the end of the body file, though nothing is written there.
    EXPECT_EQ(msg->BodyOffset, static_cast<int32_t>(bodyBefore.size()));
}

TEST_F(MailboxTest, ErasedRecordIsSkippedAndTheFileKeepsItsSize)
{
    OpenNewStore();
    cMessageRef a = HeaderRecord("a", 1), b = HeaderRecord("b", 2), c = HeaderRecord("c", 3);
    for (auto* m : {&a, &b, &c}) ASSERT_TRUE(Store->AddMessage(m->get()));
    const auto size = fs::file_size(Index);
    ASSERT_TRUE(Store->EraseMessage(b.get()));
    EXPECT_EQ(fs::file_size(Index), size);
    // Erasing sets the record's first byte to 1 and leaves the record in place.
    EXPECT_EQ(ReadBytes(Index)[static_cast<size_t>(b->IndexOffset)], '\1');

    cMessageList list = List();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->Subject, "a");
    EXPECT_EQ(list[0]->IndexOffset, a->IndexOffset);
    EXPECT_EQ(list[1]->Subject, "c");
    EXPECT_EQ(list[1]->IndexOffset, c->IndexOffset);
}

TEST_F(MailboxTest, AnyNonZeroFlagMeansErased)
{
    OpenNewStore();
    cMessageRef a = HeaderRecord("a", 1), b = HeaderRecord("b", 2);
    ASSERT_TRUE(Store->AddMessage(a.get()));
    ASSERT_TRUE(Store->AddMessage(b.get()));
    std::string bytes = ReadBytes(Index);
    // 0x7F, not only 1, marks the record as erased.
    bytes[static_cast<size_t>(a->IndexOffset)] = '\x7F';
    WriteBytes(Index, bytes);
    cMessageList list = List();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->Subject, "b");
}

TEST_F(MailboxTest, FullMessageRoundTrip)
{
    OpenNewStore();
    cMessageRef in = BodyRecord("full", 1);
    *in->Headers = {"0123456789", "abcdefg"};
    ASSERT_TRUE(Store->AddMessage(in.get()));
    // 10 + 2 + 7: the lines are joined by CR LF with none after the last.
    EXPECT_EQ(in->HeadersLen, 19);
    EXPECT_EQ(ReadBytes(Body).substr(0, 21), "0123456789\r\nabcdefg\r\n");

    cMessageList list = List();
    ASSERT_EQ(list.size(), 1u);
    cMessage& out = *list[0];
    EXPECT_EQ(out.HeadersLen, 19);
    ASSERT_TRUE(Store->GetFullMessage(&out));
    EXPECT_EQ(*out.Headers, *in->Headers);
    EXPECT_EQ(*out.Body, *in->Body);
    EXPECT_EQ(*out.HtmlBody, *in->HtmlBody);
    EXPECT_EQ(*out.Attachments, *in->Attachments);
}

TEST_F(MailboxTest, FourEmptyListsMakeA27ByteBlock)
{
    OpenNewStore();
    auto msg = cMessageRef::Adopt(NewMessage(true));
    msg->HasBody = 1;
    *msg->Body = {""};  // one empty line stores as nothing, like an empty list
    ASSERT_TRUE(Store->AddMessage(msg.get()));
    EXPECT_EQ(ReadBytes(Body), "\r\n\r\n\r\n???@MW_SEPARATOR???\r\n");

    cMessageList list = List();
    ASSERT_EQ(list.size(), 1u);
    ASSERT_TRUE(Store->GetFullMessage(list[0].get()));
    EXPECT_TRUE(list[0]->Headers->empty() && list[0]->Body->empty() &&
                list[0]->HtmlBody->empty() && list[0]->Attachments->empty());
}

TEST_F(MailboxTest, StoredTextStopsAtAZeroByte)
{
    OpenNewStore();
    cMessageRef msg = BodyRecord("zero", 1);
    *msg->Body = {std::string("before\0after", 12), "next line"};
    ASSERT_TRUE(Store->AddMessage(msg.get()));
    FreeMessageLists(msg.get());
    ASSERT_TRUE(Store->GetFullMessage(msg.get()));
    // The zero byte ends the text, and "next line" of the same list is gone too, while the HTML
    // list after it is intact.
    EXPECT_EQ(*msg->Body, cStringList{"before"});
    EXPECT_EQ(*msg->HtmlBody, cStringList{"<p>html 1</p>"});
}

TEST_F(MailboxTest, ModifyAppendsARecordAndABlock)
{
    OpenNewStore();
    cMessageRef msg = BodyRecord("modify", 1);
    ASSERT_TRUE(Store->AddMessage(msg.get()));
    const auto indexSize = fs::file_size(Index), bodySize = fs::file_size(Body);
    const int32_t oldOffset = msg->IndexOffset;

    msg->Body->push_back("added line");
    ASSERT_TRUE(Store->ModifyMessage(msg.get()));
    // The new record has the same length as the old one, and the old one is marked erased in
    // place.
    EXPECT_EQ(fs::file_size(Index), 2 * indexSize);
    // The new block repeats the old one plus the added line and its separating CR LF.
    EXPECT_EQ(fs::file_size(Body), bodySize + bodySize + std::string("\r\nadded line").size());
    EXPECT_EQ(ReadBytes(Index)[static_cast<size_t>(oldOffset)], '\1');

    cMessageList list = List();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->IndexOffset, static_cast<int32_t>(indexSize));
    EXPECT_EQ(list[0]->BodyOffset, static_cast<int32_t>(bodySize));
    ASSERT_TRUE(Store->GetFullMessage(list[0].get()));
    EXPECT_EQ(list[0]->Body->back(), "added line");
}

TEST_F(MailboxTest, SoftModifyOfTheReadFlagChangesOneByte)
{
    OpenNewStore();
    cMessageRef msg = BodyRecord("soft", 1);
    ASSERT_TRUE(Store->AddMessage(HeaderRecord("before", 0).get()));
    ASSERT_TRUE(Store->AddMessage(msg.get()));
    const std::string index = ReadBytes(Index), body = ReadBytes(Body);
    msg->Read = 1;
    ASSERT_TRUE(Store->ModifyMessage_Soft(msg.get()));
    const std::string after = ReadBytes(Index);
    ASSERT_EQ(after.size(), index.size());
    int changed = 0;
    for (size_t i = 0; i < after.size(); ++i) changed += after[i] != index[i];
    EXPECT_EQ(changed, 1);
    // 41 is the read flag's byte in the fixed part.
    EXPECT_EQ(after[static_cast<size_t>(msg->IndexOffset) + 41], '\1');
    EXPECT_EQ(ReadBytes(Body), body);
}

TEST_F(MailboxTest, SoftModifyRefusesTextsOfAnotherLength)
{
    OpenNewStore();
    cMessageRef msg = HeaderRecord("short", 1);
    ASSERT_TRUE(Store->AddMessage(msg.get()));
    ASSERT_TRUE(Store->AddMessage(HeaderRecord("next", 2).get()));
    const std::string index = ReadBytes(Index);
    msg->Subject = "a longer subject";
    // A longer subject would change the string block's length and overwrite the next record, so
    // the soft write is refused.
    EXPECT_FALSE(Store->ModifyMessage_Soft(msg.get()));
    EXPECT_EQ(ReadBytes(Index), index);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], "In ModifyMessage_Soft (): 'The texts of the record at offset 0 "
                            "changed length; it cannot be rewritten in place'");
}

TEST_F(MailboxTest, SoftModifyDoesNotReviveAnErasedRecord)
{
    OpenNewStore();
    cMessageRef msg = HeaderRecord("gone", 1);
    ASSERT_TRUE(Store->AddMessage(msg.get()));
    ASSERT_TRUE(Store->EraseMessage(msg.get()));
    msg->Read = 1;
    // Succeeds, yet the record stays erased and is not listed.
    ASSERT_TRUE(Store->ModifyMessage_Soft(msg.get()));
    EXPECT_TRUE(List().empty());
}

// Bytes a record takes in the index file and its block in the body file.
int64_t RecordBytesOf(const cMessage& m)
{
    // Ten separators between the eleven texts.
    int64_t texts = 10;
    for (auto f : {&cMessage::Subject, &cMessage::From, &cMessage::FromName, &cMessage::FromEmail,
                   &cMessage::CC, &cMessage::BCC, &cMessage::ServerName, &cMessage::Newsgroups,
                   &cMessage::MessageID, &cMessage::References, &cMessage::ThreadPath})
        texts += static_cast<int64_t>((m.*f).size());
    // 52 = 46-byte fixed part + 4-byte length + CR LF.
    return 52 + texts;
}
int64_t BlockBytes(const cMessage& m)
{
    // 27 is the size of a block whose four lists are all empty; each non-empty list adds its
    // length plus CR LF.
    int64_t n = 27;
    for (int32_t len : {m.HeadersLen, m.BodyLen, m.HtmlLen, m.AttachmentsLen})
        if (len > 0) n += len + 2;
    return n;
}

TEST_F(MailboxTest, CompactionKeepsLiveRecordsInOrderWithTheirBodies)
{
    OpenNewStore();
    std::vector<cMessageRef> added;
    for (int i = 1; i <= 5; ++i) {
        added.push_back(i % 2 ? BodyRecord("body " + std::to_string(i), i)
                              : HeaderRecord("head " + std::to_string(i), i));
        ASSERT_TRUE(Store->AddMessage(added.back().get()));
    }
    ASSERT_TRUE(Store->EraseMessage(added[1].get()));
    added[2]->Body->push_back("modified");
    ASSERT_TRUE(Store->ModifyMessage(added[2].get()));
    Store.reset();

    ASSERT_TRUE(cMailbox::CompactMailbox(Index));
    EXPECT_TRUE(fs::is_empty(Root / "Temp"));
    ReopenStore();
    cMessageList list = List();
    ASSERT_EQ(list.size(), 4u);
    // Record 2 was erased and record 3 was rewritten at the end by ModifyMessage, so compaction
    // keeps that file order.
    const std::vector<std::string> subjects = {"body 1", "head 4", "body 5", "body 3"};
    int64_t indexOffset = 0, bodyOffset = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        cMessage& m = *list[i];
        EXPECT_EQ(m.Subject, subjects[i]);
        // Offsets are summed record by record; header-only records take no space in the body file.
        EXPECT_EQ(m.IndexOffset, indexOffset);
        indexOffset += RecordBytesOf(m);
        if (!m.HasBody) continue;
        EXPECT_EQ(m.BodyOffset, bodyOffset);
        bodyOffset += BlockBytes(m);
        ASSERT_TRUE(Store->GetFullMessage(&m));
        EXPECT_EQ(m.Body->back(), i == 3 ? "modified" : "body of " + subjects[i].substr(5));
    }
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(Index)), indexOffset);
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(Body)), bodyOffset);
}

// A compose window keeps its record's offset; compaction moves the record
// under it. Every write through the old offset is refused and both files
// stay as they were, so the record now at that place is not damaged.
TEST_F(MailboxTest, WritesThroughAPlaceThatCompactionMovedAreRefused)
{
    OpenNewStore();
    cMessageRef first = BodyRecord("first", 1), held = BodyRecord("held", 2);
    ASSERT_TRUE(Store->AddMessage(first.get()));
    ASSERT_TRUE(Store->AddMessage(held.get()));
    ASSERT_TRUE(Store->AddMessage(BodyRecord("third", 3).get()));
    ASSERT_TRUE(Store->EraseMessage(first.get()));
    Store.reset();
    ASSERT_TRUE(cMailbox::CompactMailbox(Index));
    ReopenStore();
    const std::string index = ReadBytes(Index), body = ReadBytes(Body);

    // The held offset now points inside the third record.
    held->Body->push_back("typed after the compaction");
    // All three writes must be refused: a write at a stale offset would damage the third record
    // that now sits there.
    EXPECT_FALSE(Store->ModifyMessage(held.get()));
    EXPECT_FALSE(Store->EraseMessage(held.get()));
    held->Read = 1;
    EXPECT_FALSE(Store->ModifyMessage_Soft(held.get()));
    EXPECT_EQ(ReadBytes(Index), index);
    EXPECT_EQ(ReadBytes(Body), body);
    const std::string stale = "The record at offset " + std::to_string(held->IndexOffset) +
                              " of the index file is not the article <2@example.org>; the store "
                              "changed since it was read (compacted or moved), so nothing was written'";
    EXPECT_EQ(Reports(), (std::vector<std::string>{"In cMailbox.ModifyMessage (): '" + stale,
                                                   "In cMailbox.EraseMessage (): '" + stale,
                                                   "In ModifyMessage_Soft (): '" + stale}));
    cMessageList list = List();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]->Subject, "third");
    ASSERT_TRUE(Store->GetFullMessage(list[1].get()));
    EXPECT_EQ(list[1]->Body->back(), "body of 3");

    // Read back from the store, the record is written as usual.
    ASSERT_TRUE(Store->GetFullMessage(list[0].get()));
    list[0]->Body->push_back("saved again");
    EXPECT_TRUE(Store->ModifyMessage(list[0].get()));
}

// "Send now" moves the record out of its folder while a window still holds
// it: saving it again must not bring it back into the folder.
TEST_F(MailboxTest, ModifyOfARecordErasedMeanwhileIsRefused)
{
    OpenNewStore();
    cMessageRef held = BodyRecord("held", 1);
    ASSERT_TRUE(Store->AddMessage(held.get()));
    // A second message object with the same offset erases the record, as another window would.
    cMessageRef mover = BodyRecord("held", 1);
    mover->IndexOffset = held->IndexOffset;
    ASSERT_TRUE(Store->EraseMessage(mover.get()));
    const std::string index = ReadBytes(Index);
    EXPECT_FALSE(Store->ModifyMessage(held.get()));
    EXPECT_EQ(ReadBytes(Index), index);
    EXPECT_TRUE(List().empty());
    EXPECT_EQ(Reports(), std::vector<std::string>{"In cMailbox.ModifyMessage (): 'The record at offset 0 "
                                                  "(<1@example.org>) was erased or moved from this "
                                                  "store; nothing was written'"});
}

TEST_F(MailboxTest, CompactionRefusesAPairThatIsOpen)
{
    OpenNewStore();
    cMessageRef msg = HeaderRecord("a", 1);
    ASSERT_TRUE(Store->AddMessage(msg.get()));
    ASSERT_TRUE(Store->EraseMessage(msg.get()));
    const std::string index = ReadBytes(Index);
    EXPECT_FALSE(cMailbox::CompactMailbox(Index));
    EXPECT_EQ(ReadBytes(Index), index);
    ASSERT_EQ(Reports().size(), 1u);
    // The refusal comes from compaction's own LoadFile, since this fixture's store holds the pair.
    EXPECT_EQ(Reports()[0], "In cMailbox.LoadFile (): 'Cannot open file \"" + Index +
                                "\". The file is in use by another store'");
}

TEST_F(MailboxTest, CompactionStopsOnADamagedIndexAndLeavesThePair)
{
    OpenNewStore();
    ASSERT_TRUE(Store->AddMessage(HeaderRecord("a", 1).get()));
    ASSERT_TRUE(Store->AddMessage(HeaderRecord("b", 2).get()));
    Store.reset();
    // The first record loses its CR LF: damage with a whole record behind it,
    // not an unfinished append that could be cut.
    std::string index = ReadBytes(Index);
    // Both records have the same length, so half the file is the end of the first; its last byte
    // is the LF.
    const size_t firstEnd = index.size() / 2;
    index[firstEnd - 1] = 'X';
    WriteBytes(Index, index);
    EXPECT_FALSE(cMailbox::CompactMailbox(Index));
    EXPECT_EQ(ReadBytes(Index), index);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], "In cMailbox.CutIncompleteTail (): 'The record at offset 0 does not "
                            "end with CR LF; nothing is written behind the damage'");
    // Opening succeeds only if the compaction has let go of the pair.
    ReopenStore();  // compaction let go of the pair
}

TEST_F(MailboxTest, FailureReportsOfTheOperations)
{
    const std::string missing = (Root / "missing.mdx").string();
    EXPECT_FALSE(Store->LoadFile(missing));
    EXPECT_FALSE(Store->IsOpen());
    OpenNewStore();
    ASSERT_TRUE(Store->AddMessage(HeaderRecord("a", 1).get()));

    cMessageRef unloaded = HeaderRecord("has a body, not loaded", 2);
    unloaded->HasBody = 1;
    EXPECT_FALSE(Store->AddMessage(unloaded.get()));
    cMessageRef farAway = HeaderRecord("elsewhere", 3);
    farAway->IndexOffset = 5000;
    EXPECT_FALSE(Store->EraseMessage(farAway.get()));
    EXPECT_FALSE(Store->ModifyMessage(farAway.get()));
    farAway->BodyOffset = 10;
    farAway->BodyLen = 100;
    EXPECT_FALSE(Store->GetFullMessage(farAway.get()));
    EXPECT_FALSE(farAway->HasLists());
    // Fails because the fixture's store holds this pair open.
    EXPECT_FALSE(cMailbox::CreateEmptyMailbox(Index));
    cMessageList none;
    // A store that was never loaded reports instead of listing.
    EXPECT_FALSE(cMailbox().GetArticlesList(none));

    const std::vector<std::string> expected = {
        "In cMailbox.LoadFile (): 'Cannot open file \"" + missing +
            "\". No such file or directory'",
        "In cMailbox.AddMessage (): 'The article has a body but its texts are not loaded'",
        "In cMailbox.EraseMessage (): 'No record at offset 5000 of the index file (160 bytes)'",
        "In cMailbox.EraseMessage (): 'No record at offset 5000 of the index file (160 bytes)'",
        "In method cMailbox.GetFullMessage (): 'The body block at offset 10 (108 bytes) runs past "
        "the end of the body file (0 bytes)'",
        "In CreateEmptyMailbox (): 'Cannot open file \"" + Index +
            "\". The file is in use by another store'",
        "In cMailbox.GetArticlesList (): 'The store is not open'",
    };
    EXPECT_EQ(Reports(), expected);
    EXPECT_EQ(List().size(), 1u);
}

TEST_F(MailboxTest, AppendPastTheOffsetLimitIsRefused)
{
    OpenNewStore();
    ASSERT_TRUE(Store->AddMessage(HeaderRecord("a", 1).get()));
    // A sparse body file close to the 32-bit limit.
    Store.reset();
    // A sparse file 40 bytes below the 32-bit offset limit; the new body block would take it past
    // 2147483647.
    fs::resize_file(Body, 2147483647 - 40);
    ReopenStore();
    const auto indexSize = fs::file_size(Index);
    cMessageRef msg = BodyRecord("too far", 2);
    EXPECT_FALSE(Store->AddMessage(msg.get()));
    EXPECT_EQ(fs::file_size(Index), indexSize);
    EXPECT_EQ(fs::file_size(Body), 2147483647u - 40);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], "In cMailbox.AddMessage (): 'The store would grow beyond 2147483647 "
                            "bytes; compact it first'");
}

// The process may not grow files past limit bytes while it lives.
class cFileSizeLimit {
public:
    explicit cFileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &Saved);
        // SIGXFSZ is ignored, so a write past the limit fails with "File too large" instead of
        // ending the process.
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = Saved;
        lowered.rlim_cur = limit;
        // Only the soft limit is lowered; the destructor restores both the limit and the old
        // handler.
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~cFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, OldHandler);
    }

private:
    rlimit Saved{};
    void (*OldHandler)(int) = nullptr;
};

TEST_F(MailboxTest, FailedWritesLeaveBothFilesAsTheyWere)
{
    OpenNewStore();
    cMessageRef msg = BodyRecord("kept", 1);
    ASSERT_TRUE(Store->AddMessage(msg.get()));
    const std::string index = ReadBytes(Index), body = ReadBytes(Body);
    const int32_t offset = msg->IndexOffset;
    {
        // The body file may grow by at most 10 bytes, so appending any new block fails partway.
        cFileSizeLimit limit(body.size() + 10);
        msg->Body->push_back(std::string(100, 'x'));
        EXPECT_FALSE(Store->ModifyMessage(msg.get()));
        EXPECT_FALSE(Store->AddMessage(BodyRecord("new", 2).get()));
    }
    EXPECT_EQ(ReadBytes(Index), index);
    EXPECT_EQ(ReadBytes(Body), body);
    EXPECT_EQ(msg->IndexOffset, offset);
    ASSERT_EQ(Reports().size(), 2u);
    // The failed ModifyMessage is reported under AddMessage's name too, so both reports carry the
    // same prefix.
    EXPECT_EQ(Reports()[0], "In cMailbox.AddMessage (): 'Cannot write to the body file: File too large'");

    cMessageList list = List();
    ASSERT_EQ(list.size(), 1u);  // the old record is still live and whole
    ASSERT_TRUE(Store->GetFullMessage(list[0].get()));
    EXPECT_EQ(list[0]->Body->back(), "body of 1");
}

TEST_F(MailboxTest, BatchAppendAndSingleAppendsFollowEachOther)
{
    OpenNewStore();
    ASSERT_TRUE(Store->AddMessage(BodyRecord("single 1", 1).get()));
    std::vector<cMessageRef> batch = {HeaderRecord("batch 2", 2), BodyRecord("batch 3", 3)};
    ASSERT_TRUE(Store->AddMessages({batch[0].get(), batch[1].get()}));
    cMessageRef last = BodyRecord("single 4", 4);
    ASSERT_TRUE(Store->AddMessage(last.get()));
    // The single append after the batch ends exactly at the end of the file, so the batch left no
    // gap or overlap.
    EXPECT_EQ(static_cast<int64_t>(last->IndexOffset) + RecordBytesOf(*last),
              static_cast<int64_t>(fs::file_size(Index)));

    cMessageList list = List();
    ASSERT_EQ(list.size(), 4u);
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i]->ArticleNumber, static_cast<int32_t>(i + 1));
        if (!list[i]->HasBody) continue;
        ASSERT_TRUE(Store->GetFullMessage(list[i].get()));
        EXPECT_EQ(list[i]->Body->back(), "body of " + std::to_string(i + 1));
    }
    std::vector<int64_t> numbers;
    ASSERT_TRUE(Store->GetArticleNumbers(numbers, false));
    EXPECT_EQ(numbers, (std::vector<int64_t>{1, 2, 3, 4}));
}

TEST_F(MailboxTest, SecondStoreOnTheSamePairIsRefused)
{
    OpenNewStore();
    cMailbox second;
    EXPECT_FALSE(second.LoadFile(Index));
    Store.reset();
    // The lock is released when the first store is destroyed.
    EXPECT_TRUE(second.LoadFile(Index));
}

TEST_F(MailboxTest, ThreadsSharingOneStoreDoNotMixRecords)
{
    OpenNewStore();
    constexpr int PerThread = 300;
    auto writer = [&](int first) {
        for (int i = 0; i < PerThread; ++i) {
            // Each thread numbers its articles in its own range, and odd first numbers give body
            // records, so the threads mix both record kinds.
            cMessageRef msg = first % 2 ? BodyRecord("t", first + i) : HeaderRecord("t", first + i);
            Store->AddMessage(msg.get());
            msg->Read = 1;
            Store->ModifyMessage_Soft(msg.get());
        }
    };
    std::thread a(writer, 1), b(writer, 100000), c(writer, 200001);
    a.join();
    b.join();
    c.join();
    cMessageList list = List();
    ASSERT_EQ(list.size(), 3u * PerThread);
    EXPECT_TRUE(Reports().empty());
    for (auto& m : list) {
        EXPECT_EQ(m->Read, 1);
        // Every MessageID must still match its article number, so fields from different threads
        // mixed into one record would show up here.
        EXPECT_EQ(m->MessageID, "<" + std::to_string(m->ArticleNumber) + "@example.org>");
        if (m->HasBody) {
            ASSERT_TRUE(Store->GetFullMessage(m.get()));
            EXPECT_EQ(m->Body->back(), "body of " + std::to_string(m->ArticleNumber));
        }
    }
}

}  // namespace
