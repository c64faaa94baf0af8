// The NNTP commands, byte for byte, over an in-memory transcript.

#include "support/NntpTestClient.h"
#include "support/ScriptedTransport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace std::string_literals;

// Each test gets a fresh client and scripted connection. Problems() is empty only when the
// conversation matched the script.
class NntpCommands : public ::testing::Test {
protected:
    cRecordingNntp Nntp;
    cScriptedConnection Conn{Nntp};
    // This is a reference into Conn's script, so steps added through it belong to the conversation
    // the connection plays.
    cNntpScript& script = Conn.Script;

    // The greeting every conversation starts with.
    void SetUp() override { script.serverSends("200 news.example ready\r\n"); }
    // ASSERT in a helper returns only from the helper, so a failed connect is reported but the
    // calling test body goes on.
    void Connect() { ASSERT_TRUE(Nntp.Connect()) << Conn.Problems(); }
    // Looks for an exact entry in the received log, not a substring.
    bool Logged(const std::string& text) const
    {
        for (const auto& t : Nntp.Received)
            if (t == text) return true;
        return false;
    }
};

// --- greeting and login ---------------------------------------------------

TEST_F(NntpCommands, GreetingCodesDecideTheConnect)
{
    struct Case { const char* greeting; bool accepted; };
    // 200 and 201 are accepted, while 400 and 502 refuse. In every case the greeting is kept as
    // the welcoming message, and a refusal is recorded under etConnect.
    for (const Case c : {Case{"200 ready\r\n", true}, Case{"201 no posting\r\n", true},
                         Case{"400 go away\r\n", false}, Case{"502 no access\r\n", false}}) {
        cRecordingNntp nntp;
        cScriptedConnection conn(nntp);
        conn.Script.serverSends(c.greeting);
        EXPECT_EQ(nntp.Connect(), c.accepted) << c.greeting;
        EXPECT_EQ(nntp.Connected(), c.accepted);
        EXPECT_EQ(nntp.WelcomingMessage(), c.greeting);
        if (!c.accepted) {
            EXPECT_EQ(nntp.Errors, (std::vector<cRecordedError>{{etConnect, c.greeting}}));
        }
    }
}

TEST_F(NntpCommands, AuthenticateSendsUserAndPasswordButLogsAMask)
{
    // 381 to USER asks for the password, and 281 to PASS confirms the login.
    script.expectClient("AUTHINFO USER joe\r\n").serverSends("381 more\r\n")
          .expectClient("AUTHINFO PASS s3cret\r\n").serverSends("281 ok\r\n");
    Connect();
    Nntp.UserName = "joe";
    Nntp.Password = "s3cret";
    EXPECT_TRUE(Nntp.Authenticate());
    // The password goes on the wire unchanged, but the log records eight asterisks instead of its
    // six characters.
    EXPECT_EQ(Nntp.Sent, (std::vector<std::string>{"AUTHINFO USER joe", "AUTHINFO PASS ********"}));
    for (const auto& t : Nntp.Received) EXPECT_EQ(t.find("s3cret"), std::string::npos);
    EXPECT_EQ(Conn.Problems(), "");
}

TEST_F(NntpCommands, AuthenticateRefusals)
{
    // The first attempt stops at 482, before PASS is sent. The second fails with 481 after PASS.
    // The error text names the step at which each one failed.
    script.expectClient("AUTHINFO USER joe\r\n").serverSends("482 who?\r\n")
          .expectClient("AUTHINFO USER joe\r\n").serverSends("381 more\r\n")
          .expectClient("AUTHINFO PASS bad\r\n").serverSends("481 wrong\r\n");
    Connect();
    Nntp.UserName = "joe";
    Nntp.Password = "bad";
    EXPECT_FALSE(Nntp.Authenticate());
    EXPECT_FALSE(Nntp.Authenticate());
    EXPECT_EQ(Nntp.Errors, (std::vector<cRecordedError>{
                               {etAuth, "While authenticating: 482 who?\r\n"},
                               {etAuth, "After passing password: 481 wrong\r\n"}}));
    EXPECT_EQ(Conn.Problems(), "");
}

// --- GROUP -----------------------------------------------------------------

TEST_F(NntpCommands, SelectGroupReadsTheRange)
{
    // A 211 reply gives the article count, the lowest and highest numbers, and the group name.
    script.expectClient("GROUP alt.test\r\n").serverSends("211 1234 3000 4233 alt.test\r\n");
    Connect();
    ASSERT_TRUE(Nntp.SelectGroup("alt.test"));
    EXPECT_EQ(Nntp.TotalMessages, 1234);
    EXPECT_EQ(Nntp.MessageLow, 3000);
    EXPECT_EQ(Nntp.MessageHigh, 4233);
    EXPECT_EQ(Nntp.CurrNewsgroup(), "alt.test");
    EXPECT_EQ(Conn.Problems(), "");
}

TEST_F(NntpCommands, SelectGroupWithUnreadableNumbersFailsAndKeepsTheConnection)
{
    // total and low are what TotalMessages and MessageLow should hold after the failure. Fields
    // are read in order, so a bad second field leaves total set but low at 0.
    struct Case { const char* reply; const char* failure; int32_t total, low; };
    const Case cases[] = {
        // Without the group name the last piece carries the line end.
        {"211 1234 3000 4233\r\n", "'''4233\r\n'' is not a valid integer value'", 1234, 3000},
        {"211 12 x1 20 alt.test\r\n", "'''x1'' is not a valid integer value'", 12, 0},
        {"211 7\r\n", "'''7\r\n'' is not a valid integer value'", 0, 0},
    };
    for (const auto& c : cases)
        script.expectClient("GROUP alt.test\r\n").serverSends(c.reply);
    script.expectClient("GROUP alt.good\r\n").serverSends("211 1 5 5 alt.good\r\n");
    Connect();
    for (const auto& c : cases) {
        Nntp.Errors.clear();
        // Values are reset before each case, so the checks show only what this reply set.
        Nntp.TotalMessages = Nntp.MessageLow = Nntp.MessageHigh = 0;
        EXPECT_FALSE(Nntp.SelectGroup("alt.test")) << c.reply;
        ASSERT_EQ(Nntp.Errors.size(), 1u);
        // The failure text quotes the bad piece with its inner quotes doubled, then adds the whole
        // reply in parentheses.
        EXPECT_EQ(Nntp.Errors[0], (cRecordedError{etGroup, std::string("in SelectGroup (): ") +
                                                              c.failure + " (" + c.reply + ")"}));
        // Pieces before the failing one keep their new values.
        EXPECT_EQ(Nntp.TotalMessages, c.total);
        EXPECT_EQ(Nntp.MessageLow, c.low);
        // After a failed GROUP no group counts as selected.
        EXPECT_EQ(Nntp.CurrNewsgroup(), "");
    }
    // The good GROUP after three failures shows the connection survived them.
    EXPECT_TRUE(Nntp.SelectGroup("alt.good"));
    EXPECT_EQ(Nntp.CurrNewsgroup(), "alt.good");
    EXPECT_EQ(Conn.Problems(), "");
}

TEST_F(NntpCommands, RefusalsReportEverythingReceivedWithTheirCategory)
{
    // Each command gets a refusal. Each refusal becomes exactly one error, filed under that
    // command's category with the reply line as text.
    script.expectClient("GROUP alt.none\r\n").serverSends("411 no such group\r\n")
          .expectClient("LIST\r\n").serverSends("503 later\r\n")
          .expectClient("XOVER 1-5\r\n").serverSends("412 no group selected\r\n")
          .expectClient("HEAD 7\r\n").serverSends("423 no such article\r\n")
          .expectClient("POST\r\n").serverSends("440 posting not permitted\r\n")
          .expectClient("BODY 8\r\n").serverSends("222 8 <a@b>\r\n.\r\n");
    Connect();
    cStringList groups;
    cXOverBlocks blocks;
    std::ostringstream article;
    EXPECT_FALSE(Nntp.SelectGroup("alt.none"));
    EXPECT_FALSE(Nntp.GetGroupsList(groups));
    EXPECT_FALSE(Nntp.XOver(1, 5, blocks));
    EXPECT_FALSE(Nntp.GetArticle(akHead, 7, article));
    EXPECT_FALSE(Nntp.Post({"Subject: x", "", "body"}));
    EXPECT_EQ(Nntp.Errors, (std::vector<cRecordedError>{
                               {etGroup, "411 no such group\r\n"},
                               {etList, "503 later\r\n"},
                               {etXOver, "412 no group selected\r\n"},
                               {etArticle, "423 no such article\r\n"},
                               {etPost, "440 posting not permitted\r\n"}}));
    // After refusals the connection still serves the next command.
    EXPECT_TRUE(Nntp.GetArticle(akBody, 8, article));
    // Logging is still on after the refusals and the BODY transfer.
    EXPECT_TRUE(Nntp.LoggingEnabled());
    EXPECT_EQ(Conn.Problems(), "");
}

// --- LIST ------------------------------------------------------------------

TEST_F(NntpCommands, GroupsListTakesNamesAndReportsProgressEveryStep)
{
    std::string data;
    for (int i = 1; i <= 250; ++i) data += "alt.g" + std::to_string(i) + " 10 1 y\r\n";
    data += ".\r\n";
    // The first 700 bytes of the list arrive together with the status line, and the rest come in
    // 1000-byte chunks, so group lines are cut across reads.
    script.expectClient("LIST\r\n").serverSends("215 list follows\r\n" + data.substr(0, 700));
    for (size_t at = 700; at < data.size(); at += 1000) script.serverSends(data.substr(at, 1000));
    Connect();
    // Groups are appended, so the entry already in the list stays at index 0.
    cStringList groups{"kept.before"};
    ASSERT_TRUE(Nntp.GetGroupsList(groups));
    ASSERT_EQ(groups.size(), 251u);
    EXPECT_EQ(groups[0], "kept.before");
    EXPECT_EQ(groups[1], "alt.g1");
    EXPECT_EQ(groups[250], "alt.g250");
    // Progress is reported every 100 groups and once more at the end with the final count, 250.
    EXPECT_EQ(Nntp.ProgressOf("List"), (std::vector<int32_t>{100, 200, 250}));
    EXPECT_TRUE(Logged("[Groups list follows]"));
    EXPECT_TRUE(Logged("[Groups list received]"));
    // Data lines after the status chunk are not logged.
    for (const auto& t : Nntp.Received) EXPECT_EQ(t.find("alt.g200 "), std::string::npos);
    EXPECT_EQ(Conn.Problems(), "");
}

// --- XOVER -----------------------------------------------------------------

std::string OverviewLine(int number, const std::string& refs = "<r@x>", const std::string& bytes = "1500")
{
    // Builds one overview record: number, subject, from, date, message id, references, bytes,
    // lines and an Xref field, separated by tabs and ending in CRLF.
    const std::string n = std::to_string(number);
    return n + "\tSubject " + n + "\tjoe@example.com\tMon, 1 Jan 2024 10:00:00 +0000\t<m" + n +
           "@x>\t" + refs + "\t" + bytes + "\t20\tXref: news alt.test:" + n + "\r\n";
}

TEST_F(NntpCommands, XOverFillsRecordsFromTheFields)
{
    // The second record has empty references, and no record numbered 3001 is sent.
    script.expectClient("XOVER 3000-3002\r\n")
          .serverSends("224 overview follows\r\n" + OverviewLine(3000) + OverviewLine(3002, "") +
                       ".\r\n");
    Connect();
    cXOverBlocks blocks;
    ASSERT_TRUE(Nntp.XOver(3000, 3002, blocks));
    ASSERT_EQ(blocks.size(), 2u);
    const cXOverBlock& b = blocks[0];
    EXPECT_EQ(b.Number, 3000);
    EXPECT_EQ(b.Bytes, 1500);
    EXPECT_EQ(b.Subject, "Subject 3000");
    EXPECT_EQ(b.From, "joe@example.com");
    EXPECT_EQ(b.Date, "Mon, 1 Jan 2024 10:00:00 +0000");
    EXPECT_EQ(b.MessageID, "<m3000@x>");
    EXPECT_EQ(b.References, "<r@x>");
    EXPECT_EQ(blocks[1].Number, 3002);
    EXPECT_EQ(blocks[1].References, "");
    // Progress gives each record's number, then the last number once more at the end: 3000, 3002,
    // 3002.
    EXPECT_EQ(Nntp.ProgressOf("XOver"), (std::vector<int32_t>{3000, 3002, 3002}));
    // The hooks are notified in this order, from connecting to the end of XOVER.
    EXPECT_EQ(Nntp.Notified, (std::vector<std::string>{"BeforeConnect", "Connect", "BeforeXOver",
                                                       "AfterXOver"}));
    EXPECT_TRUE(Logged("[Headers incoming...]"));
    EXPECT_TRUE(Logged("[Headers received]"));
    EXPECT_TRUE(Nntp.LoggingEnabled());
    EXPECT_EQ(Conn.Problems(), "");
}

TEST_F(NntpCommands, XOverEndLineSplitAcrossChunks)
{
    // Every way of cutting the last record's line end and the end line.
    const std::string tail = OverviewLine(5) + ".\r\n";
    // The last five bytes of tail are the record's CRLF and ".\r\n". The cut moves from just
    // before that CR to just before the final LF, so every split of the ending is tried.
    for (size_t cut = tail.size() - 5; cut < tail.size(); ++cut) {
        cRecordingNntp nntp;
        cScriptedConnection conn(nntp);
        conn.Script.serverSends("200 hi\r\n").expectClient("XOVER 5-5\r\n")
            .serverSends("224 data\r\n" + tail.substr(0, cut)).serverSends(tail.substr(cut));
        ASSERT_TRUE(nntp.Connect());
        cXOverBlocks blocks;
        EXPECT_TRUE(nntp.XOver(5, 5, blocks)) << cut;
        EXPECT_EQ(blocks.size(), 1u);
        EXPECT_EQ(conn.Problems(), "");
    }
}

TEST_F(NntpCommands, XOverAndListReplySplitAtEveryByteParseAsWhole)
{
    const std::string overview = OverviewLine(7) + OverviewLine(8, "") + ".\r\n";
    const std::string groups = "alt.a 2 1 y\r\nalt.b 0 1 n\r\n.\r\n";
    cRecordingNntp nntp;
    cScriptedConnection conn(nntp);
    // The status lines too arrive a byte at a time.
    auto bytewise = [&](const std::string& text) {
        for (char ch : text) conn.Script.serverSends(std::string(1, ch));
    };
    bytewise("200 hi\r\n");
    conn.Script.expectClient("XOVER 7-8\r\n");
    bytewise("224 data\r\n" + overview);
    conn.Script.expectClient("LIST\r\n");
    bytewise("215 list\r\n" + groups);
    ASSERT_TRUE(nntp.Connect());
    cXOverBlocks blocks;
    ASSERT_TRUE(nntp.XOver(7, 8, blocks));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].Subject, "Subject 7");
    EXPECT_EQ(blocks[0].References, "<r@x>");
    EXPECT_EQ(blocks[1].Date, "Mon, 1 Jan 2024 10:00:00 +0000");
    EXPECT_EQ(blocks[1].References, "");
    EXPECT_EQ(nntp.ProgressOf("XOver"), (std::vector<int32_t>{7, 8, 8}));
    cStringList list;
    ASSERT_TRUE(nntp.GetGroupsList(list));
    EXPECT_EQ(list, (cStringList{"alt.a", "alt.b"}));
    EXPECT_EQ(conn.Problems(), "");
}

TEST_F(NntpCommands, XOverKeepsOnlyTheRangeAndReadsTheRestToTheEnd)
{
    // Records 12 and 13 fall outside 10-11 and are dropped, but the reply is still read through
    // its end line. The GROUP that follows must get its own 211 reply, not the leftover lines.
    script.expectClient("XOVER 10-11\r\n")
          .serverSends("224 data\r\n" + OverviewLine(10) + OverviewLine(11) + OverviewLine(12) +
                       OverviewLine(13) + ".\r\n")
          .expectClient("GROUP alt.test\r\n").serverSends("211 4 10 13 alt.test\r\n");
    Connect();
    cXOverBlocks blocks;
    ASSERT_TRUE(Nntp.XOver(10, 11, blocks));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].Number, 11);
    EXPECT_TRUE(Nntp.SelectGroup("alt.test"));
    EXPECT_EQ(Conn.Problems(), "");
}

// Each damaged line is skipped and counted; the good records around it are
// kept, the reply is read to its end line and the connection stays usable.
TEST_F(NntpCommands, XOverSkipsAndCountsDamagedLinesAndGoesOn)
{
    const std::string damaged[] = {
        "2\tsix\tfields\tonly\t<m2@x>\t\r\n",        // the byte count is missing
        "abc\tS\tF\tD\t<x@y>\t\t1\t1\r\n",           // no number
        "2\tS\tF\tD\t<x@y>\t\tbig\t1\r\n",           // no byte count
        "0\tS\tF\tD\t<x@y>\t\t1\t1\r\n",             // no article is numbered 0
        "2\tS\tF\tD\t<x@y>\t\t-5\t1\r\n",            // a negative size
        "99999999999\tS\tF\tD\t<x@y>\t\t1\t1\r\n",   // past 32 bits
        "..2\tS\tF\tD\t<x@y>\t\t1\t1\r\n",           // a stuffed dot
        "\r\n",
    };
    std::string reply = "224 data\r\n" + OverviewLine(1);
    for (const auto& line : damaged) reply += line;
    // 7 is not in 1-3 and is skipped. 3 is kept even though it arrives after the damaged lines.
    reply += OverviewLine(7) + OverviewLine(3) + ".\r\n";  // 7 lies outside 1-3
    script.expectClient("XOVER 1-3\r\n").serverSends(reply)
          .expectClient("GROUP alt.test\r\n").serverSends("211 3 1 3 alt.test\r\n");
    Connect();
    cXOverBlocks blocks;
    ASSERT_TRUE(Nntp.XOver(1, 3, blocks));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].Number, 1);
    EXPECT_EQ(blocks[1].Number, 3);
    EXPECT_EQ(blocks[1].Subject, "Subject 3");
    // Nine lines are skipped: the eight damaged ones plus record 7, which lies outside the range.
    EXPECT_EQ(Nntp.SkippedOverviewLines(), 9);
    EXPECT_TRUE(Logged("[9 overview line(s) skipped: damaged, or numbered outside 1-3]"));
    // Skipped lines raise no error, and XOver still succeeds.
    EXPECT_TRUE(Nntp.Errors.empty());
    EXPECT_TRUE(Nntp.SelectGroup("alt.test"));
    EXPECT_EQ(Conn.Problems(), "");
}

// An abort in the middle of a reply drops the connection: the rest of the
// reply can never be taken for the reply to the next command.
TEST_F(NntpCommands, XOverAbortedDropsTheConnectionWithTheRestOfTheReply)
{
    script.expectClient("XOVER 1-3\r\n")
          .serverSends("224 data\r\n" + OverviewLine(1))
          .serverSends(OverviewLine(2))
          .serverSends(OverviewLine(3) + ".\r\n211 3 1 3 alt.test\r\n");
    Connect();
    // The hook aborts after record 1, while records 2 and 3, the end line and the next reply are
    // still unread.
    Nntp.OnXOverProgress = [](TLiteNNTP2& sender, int32_t number) {
        if (number == 1) sender.Abort();
    };
    cXOverBlocks blocks;
    EXPECT_FALSE(Nntp.XOver(1, 3, blocks));
    EXPECT_EQ(Nntp.Errors, (std::vector<cRecordedError>{{etConnect, AbortedMessage}}));
    EXPECT_FALSE(Nntp.Connected());
    EXPECT_TRUE(Nntp.LoggingEnabled());
    // Aborted until cleared, and cleared it has no connection left.
    Nntp.Errors.clear();
    // While the abort is set, each command fails with AbortedMessage. After ClearAbort, the
    // dropped connection gives NotConnectedMessage instead.
    EXPECT_FALSE(Nntp.SelectGroup("alt.test"));
    Nntp.ClearAbort();
    EXPECT_FALSE(Nntp.SelectGroup("alt.test"));
    EXPECT_EQ(Nntp.Errors, (std::vector<cRecordedError>{{etConnect, AbortedMessage},
                                                        {etConnect, NotConnectedMessage}}));
}

TEST_F(NntpCommands, XOverWithAnEmptyOrReversedRangeStoresNothing)
{
    // The reversed range is still sent as given and its reply read to the end, but the three
    // pre-filled blocks are cleared and record 9 is not stored.
    script.expectClient("XOVER 9-8\r\n").serverSends("224 data\r\n" + OverviewLine(9) + ".\r\n");
    Connect();
    cXOverBlocks blocks(3);
    EXPECT_TRUE(Nntp.XOver(9, 8, blocks));
    EXPECT_TRUE(blocks.empty());
    EXPECT_EQ(Conn.Problems(), "");
}

// --- HEAD / BODY / ARTICLE -------------------------------------------------

TEST_F(NntpCommands, ArticleDataIsUnstuffedAndStoredWithoutTheFinalLineBreak)
{
    struct Case { ArticleKind kind; int number; const char* command; const char* reply;
                  std::string data, stored; };
    // For ARTICLE the blank line before the end line is data, so "body\r\n\r\n.\r\n" is stored as
    // "body\r\n": only the last line break is dropped.
    const Case cases[] = {
        {akBody, 1, "BODY 1\r\n", "222 1 <a@b>\r\n", "one\r\n..two\r\n.\r\n", "one\r\n.two"},
        {akBody, 2, "BODY 2\r\n", "222 2 <a@b>\r\n", ".\r\n", ""},
        {akHead, 3, "HEAD 3\r\n", "221 3 <a@b>\r\n", "Subject: x\r\nFrom: y\r\n.\r\n",
         "Subject: x\r\nFrom: y"},
        {akArticle, 4, "ARTICLE 4\r\n", "220 4 <a@b>\r\n", "S: x\r\n\r\nbody\r\n\r\n.\r\n",
         "S: x\r\n\r\nbody\r\n"},
        // A stuffed lone dot, bare CR and LF, and NUL bytes.
        {akBody, 5, "BODY 5\r\n", "222 5 <a@b>\r\n",
         "..\r\na\rb\nc\0d\r\n.\r\n"s, ".\r\na\rb\nc\0d"s},
    };
    for (const auto& c : cases) {
        // Whole, and cut into chunks of one byte.
        for (bool byteWise : {false, true}) {
            cRecordingNntp nntp;
            cScriptedConnection conn(nntp);
            conn.Script.serverSends("200 hi\r\n").expectClient(c.command);
            if (byteWise) {
                conn.Script.serverSends(c.reply);
                for (char ch : c.data) conn.Script.serverSends(std::string(1, ch));
            } else {
                conn.Script.serverSends(c.reply + c.data);
            }
            ASSERT_TRUE(nntp.Connect());
            std::ostringstream out;
            EXPECT_TRUE(nntp.GetArticle(c.kind, c.number, out)) << c.command;
            EXPECT_EQ(out.str(), c.stored) << c.command << " bytewise " << byteWise;
            EXPECT_EQ(conn.Problems(), "");
            // AfterBody is the last hook notified for HEAD and ARTICLE as well as BODY.
            EXPECT_EQ(nntp.Notified.back(), "AfterBody");
        }
    }
}

TEST_F(NntpCommands, ArticleIsAppendedToTheStreamAndProgressCountsItAll)
{
    script.expectClient("BODY 9\r\n")
          .serverSends("222 9 <a@b>\r\nfirst\r\n")
          .serverSends("second\r\n.\r\n");
    Connect();
    std::stringstream out;
    out << "held";
    ASSERT_TRUE(Nntp.GetArticle(akBody, 9, out));
    // Data is appended after what the stream already held, and the body's lines never reach the
    // received log.
    EXPECT_EQ(out.str(), "heldfirst\r\nsecond");
    EXPECT_EQ(Nntp.ProgressOf("Body"), (std::vector<int32_t>{9, 17}));
    EXPECT_TRUE(Logged("[Message body follows]"));
    EXPECT_TRUE(Logged("[Body received]"));
    for (const auto& t : Nntp.Received) EXPECT_EQ(t.find("second"), std::string::npos);
}

TEST_F(NntpCommands, ArticleCutOffKeepsWhatArrived)
{
    // The reply stops in the middle of a line and the server closes the connection. The partial
    // last line is still written to the stream.
    script.expectClient("ARTICLE 9\r\n")
          .serverSends("220 9 <a@b>\r\nSubject: x\r\n\r\nline one\r\nline")
          .closeConnection();
    Connect();
    std::ostringstream out;
    EXPECT_FALSE(Nntp.GetArticle(akArticle, 9, out));
    EXPECT_EQ(out.str(), "Subject: x\r\n\r\nline one\r\nline");
    EXPECT_EQ(Nntp.Errors, (std::vector<cRecordedError>{{etConnect, ClosedMessage}}));
    EXPECT_FALSE(Nntp.Connected());
    EXPECT_TRUE(Nntp.LoggingEnabled());
    // A transfer that is cut off does not notify AfterBody.
    EXPECT_NE(Nntp.Notified.back(), "AfterBody");
}

TEST_F(NntpCommands, ArticleIntoAFailingStreamIsAnErrorButReadToTheEnd)
{
    script.expectClient("BODY 1\r\n").serverSends("222 1 <a@b>\r\ntext\r\n.\r\n")
          .expectClient("GROUP alt.test\r\n").serverSends("211 1 1 1 alt.test\r\n");
    Connect();
    std::ostringstream out;
    // With badbit set every write fails. The client reports StreamFailedMessage but still reads
    // the reply to its end, so the next GROUP gets its own reply.
    out.setstate(std::ios::badbit);
    EXPECT_FALSE(Nntp.GetArticle(akBody, 1, out));
    EXPECT_EQ(Nntp.Errors, (std::vector<cRecordedError>{{etArticle, StreamFailedMessage}}));
    EXPECT_TRUE(Nntp.SelectGroup("alt.test"));
    EXPECT_EQ(Conn.Problems(), "");
}

// --- POST ------------------------------------------------------------------

TEST_F(NntpCommands, PostStuffsDotsAndCountsBytesAsSent)
{
    script.expectClient("POST\r\n").serverSends("340 send it\r\n")
          .expectClient("Subject: t\r\n\r\n..net rocks\r\n..\r\nend\r\n.\r\n")
          .serverSends("240 article posted\r\n");
    Connect();
    ASSERT_TRUE(Nntp.Post({"Subject: t", "", ".net rocks", ".", "end"}));
    // Progress counts bytes as they go on the wire, stuffed dots included: 12 for "Subject:
    // t\r\n", 2 for the blank line, 13 for "..net rocks\r\n", 4 for "..\r\n" and 5 for "end\r\n".
    EXPECT_EQ(Nntp.ProgressOf("Post"), (std::vector<int32_t>{12, 14, 27, 31, 36}));
    // Only the command and the end line are logged as sent.
    EXPECT_EQ(Nntp.Sent, (std::vector<std::string>{"POST", "."}));
    EXPECT_TRUE(Logged("[Message being sent...]"));
    EXPECT_TRUE(Logged("[Message sent]"));
    EXPECT_EQ(Nntp.Notified.back(), "AfterPost");
    EXPECT_EQ(Conn.Problems(), "");
}

TEST_F(NntpCommands, PostRejectedAfterTheArticle)
{
    script.expectClient("POST\r\n").serverSends("340 go\r\n")
          .expectClient("body\r\n.\r\n").serverSends("441 posting failed\r\n");
    Connect();
    EXPECT_FALSE(Nntp.Post({"body"}));
    EXPECT_EQ(Nntp.Errors, (std::vector<cRecordedError>{{etPost, "441 posting failed\r\n"}}));
    // When the article is rejected with 441, AfterPost is not notified and BeforePost stays the
    // last hook.
    EXPECT_EQ(Nntp.Notified.back(), "BeforePost");
    EXPECT_EQ(Conn.Problems(), "");
}

TEST_F(NntpCommands, DisconnectInTheMiddleOfAPost)
{
    // The connection closes after 340, so sending the article fails with ClosedMessage under
    // etConnect, not etPost.
    script.expectClient("POST\r\n").serverSends("340 go\r\n").closeConnection();
    Connect();
    EXPECT_FALSE(Nntp.Post({"Subject: t", "", "body"}));
    EXPECT_EQ(Nntp.Errors, (std::vector<cRecordedError>{{etConnect, ClosedMessage}}));
    EXPECT_TRUE(Nntp.LoggingEnabled());
}

// --- 480: a login asked for in the middle of a session -----------------------

TEST_F(NntpCommands, LoginRequiredLogsInOnceAndSendsTheCommandAgain)
{
    Nntp.UserName = "joe";
    Nntp.Password = "secret";
    // After 480 the client logs in with the stored name and password, selects the group again and
    // repeats XOVER. The caller sees only success and no errors.
    script.expectClient("GROUP alt.test\r\n").serverSends("211 3 1 3 alt.test\r\n")
          .expectClient("XOVER 1-1\r\n").serverSends("480 login required\r\n")
          .expectClient("AUTHINFO USER joe\r\n").serverSends("381 more\r\n")
          .expectClient("AUTHINFO PASS secret\r\n").serverSends("281 ok\r\n")
          // A new session has no group: it is selected again first.
          .expectClient("GROUP alt.test\r\n").serverSends("211 3 1 3 alt.test\r\n")
          .expectClient("XOVER 1-1\r\n").serverSends("224 data\r\n" + OverviewLine(1) + ".\r\n");
    Connect();
    ASSERT_TRUE(Nntp.SelectGroup("alt.test"));
    cXOverBlocks blocks;
    EXPECT_TRUE(Nntp.XOver(1, 1, blocks));
    EXPECT_EQ(blocks.size(), 1u);
    EXPECT_TRUE(Nntp.Errors.empty());
    EXPECT_EQ(Conn.Problems(), "");
}

TEST_F(NntpCommands, LoginRequiredTwiceOrWithoutAUserIsAClearError)
{
    struct cCase {
        const char* Name;
        std::string User;
        cNntpScript Rest;
        cRecordedError Error;
    };
    // Without a user name the 480 is reported at once. After one re-login, a second 480 ends with
    // LoginAgainRefusedMessage instead of another login. A refused re-login is reported like any
    // failed authentication.
    const cCase cases[] = {
        {"no user", "",
         cNntpScript().expectClient("BODY 5\r\n").serverSends("480 who are you\r\n"),
         {etAuth, NoLoginMessage + "480 who are you\r\n"s}},
        {"asked again", "joe",
         cNntpScript().expectClient("BODY 5\r\n").serverSends("480 who are you\r\n")
             .expectClient("AUTHINFO USER joe\r\n").serverSends("381 more\r\n")
             .expectClient("AUTHINFO PASS pw\r\n").serverSends("281 ok\r\n")
             .expectClient("BODY 5\r\n").serverSends("480 still not\r\n"),
         {etAuth, LoginAgainRefusedMessage + "480 still not\r\n"s}},
        {"login refused", "joe",
         cNntpScript().expectClient("BODY 5\r\n").serverSends("480 who are you\r\n")
             .expectClient("AUTHINFO USER joe\r\n").serverSends("481 no\r\n"),
         {etAuth, "While authenticating: 481 no\r\n"}},
    };
    for (const auto& c : cases) {
        cRecordingNntp nntp;
        cScriptedConnection conn(nntp);
        conn.Script.serverSends("200 ready\r\n");
        // Each case's steps are built in a separate script and copied after the greeting.
        for (const auto& step : c.Rest.Steps) conn.Script.Steps.push_back(step);
        nntp.UserName = c.User;
        nntp.Password = "pw";
        ASSERT_TRUE(nntp.Connect()) << c.Name;
        std::ostringstream out;
        EXPECT_FALSE(nntp.GetArticle(akBody, 5, out)) << c.Name;
        EXPECT_EQ(nntp.Errors, (std::vector<cRecordedError>{c.Error})) << c.Name;
        EXPECT_EQ(conn.Problems(), "") << c.Name;
    }
}

// --- caps on what one reply may bring ------------------------------------------

// A reply past its cap ends with a clear error and a dropped connection,
// having kept no more than the cap.
TEST_F(NntpCommands, RepliesPastTheirCapEndWithAClearErrorAndNoConnection)
{
    Nntp.Limits.MaxGroups = 3;
    Nntp.Limits.MaxOverviewLines = 3;
    Nntp.Limits.MaxArticleBytes = 3000;
    std::string groups = "215 list\r\n", overview = "224 data\r\n";
    for (int i = 1; i <= 10; ++i) {
        groups += "alt.g" + std::to_string(i) + " 1 1 y\r\n";
        overview += OverviewLine(i);
    }
    script.expectClient("LIST\r\n").serverSends(groups + ".\r\n");
    Connect();
    cStringList list;
    EXPECT_FALSE(Nntp.GetGroupsList(list));
    // The list keeps exactly the cap of three groups before the reply is given up.
    EXPECT_EQ(list.size(), 3u);

    cRecordingNntp xover;
    xover.Limits = Nntp.Limits;
    cScriptedConnection xoverConn(xover);
    xoverConn.Script.serverSends("200 ready\r\n").expectClient("XOVER 1-10\r\n")
        .serverSends(overview + ".\r\n");
    ASSERT_TRUE(xover.Connect());
    cXOverBlocks blocks;
    EXPECT_FALSE(xover.XOver(1, 10, blocks));
    EXPECT_EQ(blocks.size(), 3u);

    cRecordingNntp article;
    article.Limits = Nntp.Limits;
    cScriptedConnection articleConn(article);
    articleConn.Script.serverSends("200 ready\r\n").expectClient("BODY 1\r\n")
        .serverSends("222 1 <a@b>\r\n");
    // Ten lines of 1002 bytes, 10020 in all, run far past the 3000-byte cap.
    for (int i = 0; i < 10; ++i) articleConn.Script.serverSends(std::string(1000, 'a') + "\r\n");
    ASSERT_TRUE(article.Connect());
    std::ostringstream out;
    EXPECT_FALSE(article.GetArticle(akBody, 1, out));
    EXPECT_LE(out.str().size(), 3000u);

    // Each message names the cap that was passed and says the connection was closed.
    const std::vector<cRecordedError> expected[] = {
        {{etList, "The server listed more than 3 groups; the connection was closed."}},
        {{etXOver, "The server sent more than 3 overview lines; the connection was closed."}},
        {{etArticle, "The article is larger than 3000 bytes; the connection was closed."}},
    };
    const cRecordingNntp* clients[] = {&Nntp, &xover, &article};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(clients[i]->Errors, expected[i]) << i;
        // All three clients drop the connection, so the unread rest of the reply cannot be taken
        // for the next one.
        EXPECT_FALSE(clients[i]->Connected()) << i;
        EXPECT_TRUE(clients[i]->LoggingEnabled()) << i;
    }
}

// --- replies that never end a line ------------------------------------------

TEST_F(NntpCommands, GarbageWithoutLineEndsIsCutOffAtSixteenMegabytes)
{
    const std::string block(1 << 20, 'x');
    script.expectClient("GROUP alt.test\r\n");
    // Seventeen blocks of 1 MiB with no line end run past the 16 MiB line limit. The client then
    // fails with OverlongLineMessage and drops the connection.
    for (int i = 0; i < 17; ++i) script.serverSends(block);
    Connect();
    EXPECT_FALSE(Nntp.SelectGroup("alt.test"));
    EXPECT_EQ(Nntp.Errors, (std::vector<cRecordedError>{{etConnect, OverlongLineMessage}}));
    EXPECT_FALSE(Nntp.Connected());
}

TEST_F(NntpCommands, TenMegabytesOfGarbageThenCloseEndsWithTheClose)
{
    script.expectClient("XOVER 1-2\r\n").serverSends("224 data\r\n");
    // Ten MiB of DEL bytes stay under the line limit, so the server's close comes first and is
    // what gets reported, with no block stored.
    for (int i = 0; i < 10; ++i) script.serverSends(std::string(1 << 20, '\x7f'));
    script.closeConnection();
    Connect();
    cXOverBlocks blocks;
    EXPECT_FALSE(Nntp.XOver(1, 2, blocks));
    EXPECT_EQ(Nntp.Errors, (std::vector<cRecordedError>{{etConnect, ClosedMessage}}));
    EXPECT_TRUE(blocks.empty());
}

}  // namespace
