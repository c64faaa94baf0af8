// The header fetch: the range, the stored records, the refresh, and the
// failures that must leave the store and "LastFetchedHeader" sound.

#include "TaskTestEnv.h"

#include "support/FakeNntpServer.h"
#include "tasks/unitTask_FetchHeaders.h"

#include <set>

using namespace tasktest;

namespace {
const std::string Greeting = "200 news.example ready\r\n";

// The third argument of SetTaskInfo is the negation of automatic: a manual fetch passes true, an
// automatic one false.
std::shared_ptr<cTask_FetchHeaders> FetchHeaders(bool automatic = false)
{
    auto task = std::make_shared<cTask_FetchHeaders>();
    task->SetTaskInfo("srv", "alt.test", !automatic);
    task->SetAutomatic(automatic);
    return task;
}

// The count in the reply is high - low + 1, so 1000..9000 reports 8001 articles.
cNntpScript SelectGroup(int64_t low, int64_t high)
{
    return cNntpScript()
        .serverSends(Greeting)
        .expectClient("GROUP alt.test\r\n")
        .serverSends("211 " + std::to_string(high - low + 1) + " " + std::to_string(low) + " " +
                     std::to_string(high) + " alt.test\r\n");
}

// One overview line: number, subject, From, date, message id and references, then 1234 and 20, all
// tab-separated and ending in CR LF.
std::string Overview(int64_t number, const std::string& subject = "Subject",
                     const std::string& references = "")
{
    return std::to_string(number) + "\t" + subject + "\tAnn <ann@example.org>\t" +
           "Fri, 2 Jan 2004 15:04:05 +0000\t<" + std::to_string(number) + "@example.org>\t" +
           references + "\t1234\t20\r\n";
}

std::string OverviewReply(int64_t first, int64_t last)
{
    std::string reply = "224 overview follows\r\n";
    for (int64_t n = first; n <= last; ++n) reply += Overview(n);
    return reply + ".\r\n";
}

// Opens the group's store file directly and appends records numbered as given, with the subject
// "held". An ASSERT failing here returns only from this helper, not from the calling test.
void StoreArticles(std::initializer_list<int64_t> numbers)
{
    cMailbox store;
    ASSERT_TRUE(store.LoadFile(GroupStorePath("srv", "alt.test")));
    std::vector<cMessageRef> held;
    std::vector<cMessage*> records;
    for (int64_t n : numbers) {
        held.push_back(cMessageRef::Adopt(NewMessage(false)));
        held.back()->ArticleNumber = n;
        held.back()->Subject = "held";
        records.push_back(held.back().get());
    }
    ASSERT_TRUE(store.AddMessages(records));
}

bool Logged(cTaskTestEnv& env, const std::string& part)
{
    for (const auto& line : env.Window.LogLines())
        if (line.Text.find(part) != std::string::npos) return true;
    return false;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

struct cRangeCase {
    const char* Name;
    int Low, High, LastFetchedHeader;
    bool LimitExists;
    int First, Last;  // the XOVER range
    const char* Status;  // the last status, also logged when the limit cut the range
};

TEST(FetchHeaders, AsksForTheNewestNewArticlesWithinTheLimit)
{
    // For example, with the limit on and no earlier fetch, the range is 9000 - 2500 + 1 = 6501 to
    // 9000. That leaves 8001 - 2500 = 5501 older articles. "Exactly the limit" starts after 6500,
    // which also gives 2,500 new ones; the range is not cut, so the plain status is used. When a
    // last-fetched number lies below the server's low number, the fetch starts at the low number.
    const cRangeCase cases[] = {
        {"first run, limit on", 1000, 9000, -1, true, 6501, 9000,
         "2,500 of 8,001 new headers fetched; 5,501 older ones were left on the server "
         "(Fetch older headers gets them)"},
        {"first run, limit off", 1000, 9000, -1, false, 1000, 9000, "8001 new message(s)"},
        {"last fetched below the low number", 1000, 9000, 500, false, 1000, 9000,
         "8001 new message(s)"},
        {"a few new ones", 1000, 9000, 8990, true, 8991, 9000, "10 new message(s)"},
        {"exactly the limit", 1000, 9000, 6500, true, 6501, 9000, "2500 new message(s)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string range = std::to_string(c.First) + "-" + std::to_string(c.Last);
        // The newest article of the range has gone: the last number received
        // is the one to remember.
        cFakeNntpServer server(SelectGroup(c.Low, c.High)
                                   .expectClient("XOVER " + range + "\r\n")
                                   .serverSends("224 overview follows\r\n" + Overview(c.First) +
                                                Overview(c.Last - 1) + ".\r\n"));
        // A last-fetched value of -1 in the table means the setting is left unset.
        cFetchEnv env(server.Port());
        auto settings = OpenServerSettings("srv");
        settings->SetDownloadLimitExists(c.LimitExists);
        if (c.LastFetchedHeader >= 0) settings->SetLastFetchedHeader("alt.test", c.LastFetchedHeader);
        auto task = FetchHeaders();
        EXPECT_FALSE(env.Run({task}));
        EXPECT_EQ(server.Problems(), "");
        // The count in the status is the size of the range asked for, although only two records
        // are sent.
        const std::string count = std::to_string(c.Last - c.First + 1);
        const auto statuses = env.Window.StatusTexts();
        EXPECT_NE(std::find(statuses.begin(), statuses.end(),
                            "Performing XOVER on " + count + " messages"),
                  statuses.end());
        // Gaps in the range still count as asked for.
        EXPECT_EQ(task->LastStatus(), c.Status);
        EXPECT_EQ(env.MainWindow.StatusBar, c.Status);
        // Only the limit-on first run cuts the range, so only that case logs its status.
        EXPECT_EQ(Logged(env, c.Status), c.LimitExists && c.LastFetchedHeader < 0);
        // The remembered number is c.Last - 1, the highest record received, not the top of the
        // range.
        EXPECT_EQ(LastFetched(), c.Last - 1);
    }
}

TEST(FetchHeaders, NothingNewSendsNothingAfterGroupAndAnAutomaticFetchStillRebuilds)
{
    // The script ends after GROUP: any XOVER would be a script problem, because 9000 is already
    // remembered.
    cFakeNntpServer server(SelectGroup(1000, 9000));
    cFetchEnv env(server.Port());
    StoreArticles({900, 9000});
    OpenServerSettings("srv")->SetLastFetchedHeader("alt.test", 9000);
    env.MainWindow.Server = "srv";
    env.MainWindow.Group = "alt.test";
    auto task = FetchHeaders(true);
    EXPECT_FALSE(env.Run({task}));
    EXPECT_EQ(task->LastStatus(), "No new messages");
    // The automatic fetch still rebuilds the group on screen, and hands it 1000, the GROUP reply's
    // low number, which lies above the held 900.
    EXPECT_EQ(env.MainWindow.Rebuilds, std::vector<int64_t>{1000});
    env.MainWindow.Server.clear();
    ReleaseMainFormConnection("srv");
    EXPECT_EQ(server.Problems(), "");
}

TEST(FetchHeaders, StoresEachRecordDecodedWithOneTrimmedMessageId)
{
    // Record 11 pads its message id with blanks. Record 12's references begin with a junk token
    // and contain doubled blanks.
    const std::string records =
        "224 overview follows\r\n"
        "11\t=?ISO-8859-1?Q?Caf=E9?= talk\t\"Ann Smith\" <ann@example.org>\t"
        "Fri, 2 Jan 2004 15:04:05 +0000\t  <11@example.org> \t\t500\t10\r\n"
        "12\tRe: talk\tMe Myself <me@example.org>\tFri, 2 Jan 2004 16:00:00 +0000\t"
        "<12@example.org>\t junk <10@example.org>  <11@example.org> \t700\t12\r\n"
        ".\r\n";
    cFakeNntpServer server(
        SelectGroup(11, 12).expectClient("XOVER 11-12\r\n").serverSends(records));
    cFetchEnv env(server.Port());
    auto settings = OpenServerSettings("srv");
    // The account's name and email match record 12's From, so only that record gets FromMe 1.
    settings->SetName("Me Myself");
    settings->SetEmail("me@example.org");
    EXPECT_FALSE(env.Run({FetchHeaders()}));
    EXPECT_EQ(server.Problems(), "");

    const auto stored = StoredRecords(GroupStorePath("srv", "alt.test"));
    ASSERT_EQ(stored.size(), 2u);
    const cMessage& first = *stored[0];
    EXPECT_EQ(first.ArticleNumber, 11);
    EXPECT_EQ(first.Size, 500);
    EXPECT_EQ(first.Subject, "Caf\xC3\xA9 talk");
    EXPECT_EQ(first.FromName, "Ann Smith");
    EXPECT_EQ(first.FromEmail, "ann@example.org");
    EXPECT_EQ(first.MessageID, "<11@example.org>");
    // Without references the depth is 0 and the thread path is the record's own message id.
    EXPECT_EQ(first.ThreadDepth, 0);
    EXPECT_EQ(first.ThreadPath, "<11@example.org>");
    EXPECT_EQ(first.ServerName, "srv");
    EXPECT_EQ(first.FromMe, 0);
    EXPECT_EQ(first.HasBody, 0);
    EXPECT_EQ(first.Read, 0);
    EXPECT_GT(first.Date, 37988.0);  // 2 January 2004, local time
    EXPECT_LT(first.Date, 37989.0);

    const cMessage& reply = *stored[1];
    EXPECT_EQ(reply.References, "junk <10@example.org> <11@example.org>");
    // The depth is 2, while the junk token stays in both References and ThreadPath.
    EXPECT_EQ(reply.ThreadDepth, 2);
    EXPECT_EQ(reply.ThreadPath, "junk <10@example.org> <11@example.org> <12@example.org>");
    EXPECT_EQ(reply.FromMe, 1);
    // 12 is remembered, the highest number stored.
    EXPECT_EQ(LastFetched(), 12);
}

TEST(FetchHeaders, RefreshesTheGroupOnScreenOrMarksItAsHavingNews)
{
    // On screen the group is rebuilt. Elsewhere the window is told the count of unread records
    // added.
    for (const bool onScreen : {true, false}) {
        SCOPED_TRACE(onScreen ? "on screen" : "elsewhere");
        cFakeNntpServer server(
            SelectGroup(1, 30).expectClient("XOVER 1-30\r\n").serverSends(OverviewReply(1, 30)));
        cFetchEnv env(server.Port());
        env.MainWindow.Server = onScreen ? "srv" : "other";
        env.MainWindow.Group = onScreen ? "alt.test" : "misc.test";
        // Two of the range are held already (a run killed before it wrote
        // "LastFetchedHeader"): they are not new.
        if (!onScreen) StoreArticles({5, 6});
        EXPECT_FALSE(env.Run({FetchHeaders()}));
        // Nothing was held before: nothing to purge.
        EXPECT_EQ(env.MainWindow.Rebuilds, onScreen ? std::vector<int64_t>{0} : std::vector<int64_t>{});
        // Raised by the unread records stored.
        EXPECT_EQ(env.MainWindow.News,
                  onScreen ? std::vector<std::string>{} : std::vector<std::string>{"srv/alt.test +28"});
        // The window's server is cleared before the connection is released.
        env.MainWindow.Server.clear();
        ReleaseMainFormConnection("srv");
        EXPECT_EQ(server.Problems(), "");
    }
}

TEST(FetchHeaders, GroupRefusedStoresNothing)
{
    cFakeNntpServer server(cNntpScript()
                               .serverSends(Greeting)
                               .expectClient("GROUP alt.test\r\n")
                               .serverSends("411 no such group\r\n"));
    cFetchEnv env(server.Port());
    // After a 411 reply, nothing is stored and the last-fetched number stays unset (-1).
    EXPECT_TRUE(env.Run({FetchHeaders()}));
    EXPECT_EQ(server.Problems(), "");
    EXPECT_TRUE(Contains(env.Window.ErrorsText(), "\r\n411 no such group (4)\r\n"))
        << env.Window.ErrorsText();
    EXPECT_TRUE(StoredNumbers().empty());
    EXPECT_EQ(LastFetched(), -1);
}

TEST(FetchHeaders, ADisconnectInTheMiddleOfXoverStoresNothingAndTheNextRunSucceeds)
{
    {
        // The reply is cut at half its length and the connection closed, so the XOVER reply
        // arrives only in part.
        const std::string reply = OverviewReply(1, 40);
        cFakeNntpServer server(SelectGroup(1, 40)
                                   .expectClient("XOVER 1-40\r\n")
                                   .serverSends(reply.substr(0, reply.size() / 2))
                                   .closeConnection());
        cFetchEnv env(server.Port());
        EXPECT_TRUE(env.Run({FetchHeaders()}));
        EXPECT_TRUE(Contains(env.Window.ErrorsText(), "The server closed the connection. (1)"))
            << env.Window.ErrorsText();
        // None of the records received before the close is stored.
        EXPECT_TRUE(StoredNumbers().empty());
        EXPECT_EQ(LastFetched(), -1);

        cFakeNntpServer again(
            SelectGroup(1, 40).expectClient("XOVER 1-40\r\n").serverSends(OverviewReply(1, 40)));
        // The rerun reuses the same environment; only the account's port is pointed at a fresh
        // server, and the task queue is dismissed on the UI thread first.
        OpenServerSettings("srv")->SetPort(again.Port());
        Platform().RunOnUiThread([] { DismissTaskQueue(); });
        EXPECT_FALSE(env.Run({FetchHeaders()}));
        EXPECT_EQ(again.Problems(), "");
        // All 40 records are stored, and 40 is remembered.
        EXPECT_EQ(StoredNumbers().size(), 40u);
        EXPECT_EQ(LastFetched(), 40);
    }
}

// A run killed after it appended records, even in the middle of one, but
// before it wrote "LastFetchedHeader": the rerun fetches the same range and
// must leave one record per article.
TEST(FetchHeaders, ARerunAfterAKilledRunStoresEachArticleOnce)
{
    cFakeNntpServer server(
        SelectGroup(1, 6).expectClient("XOVER 1-6\r\n").serverSends(OverviewReply(1, 6)));
    cFetchEnv env(server.Port());
    const std::string path = GroupStorePath("srv", "alt.test");
    {
        // Three records are written straight to the store, without setting "LastFetchedHeader", as
        // a killed run would leave them.
        cMailbox store;
        ASSERT_TRUE(store.LoadFile(path));
        std::vector<cMessageRef> earlier;
        for (int n : {1, 2, 3}) {
            earlier.push_back(cMessageRef::Adopt(NewMessage(false)));
            earlier.back()->ArticleNumber = n;
            earlier.back()->Subject = "stored before the kill";
        }
        ASSERT_TRUE(store.AddMessages({earlier[0].get(), earlier[1].get(), earlier[2].get()}));
    }
    // Half of a fourth record: the append the kill cut short.
    const std::string index = ReadFile(path);
    // A third of the index is taken as the first record, and half of it is appended. The index
    // then ends in a partial record.
    const std::string firstRecord = index.substr(0, index.size() / 3);
    WriteFile(path, index + firstRecord.substr(0, firstRecord.size() / 2));

    EXPECT_FALSE(env.Run({FetchHeaders()}));
    EXPECT_EQ(server.Problems(), "");
    // Each article appears once: 1 to 3 are not stored again, 4 to 6 are added, and the partial
    // tail does not become a record.
    EXPECT_EQ(StoredNumbers(), (std::vector<int64_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(LastFetched(), 6);
}

TEST(FetchHeaders, DamagedOverviewLinesAreSkippedAndCountedAndTheRestStored)
{
    // Two lines are damaged: "abc" is not a number, and the second line has only six fields. Both
    // are skipped without an error, and the lines around them are still stored.
    cFakeNntpServer server(SelectGroup(1, 4)
                               .expectClient("XOVER 1-4\r\n")
                               .serverSends("224 overview follows\r\n" + Overview(1) +
                                            "abc\tS\tF\tD\t<x@y>\t\t1\t1\r\n" +
                                            "2\tsix\tfields\tonly\t<2@y>\t\r\n" + Overview(3) +
                                            ".\r\n"));
    cFetchEnv env(server.Port());
    EXPECT_FALSE(env.Run({FetchHeaders()}));
    EXPECT_EQ(server.Problems(), "");
    EXPECT_EQ(env.Window.ErrorsText(), "");
    EXPECT_TRUE(Logged(env, "[2 overview line(s) skipped: damaged, or numbered outside 1-4]"));
    EXPECT_EQ(StoredNumbers(), (std::vector<int64_t>{1, 3}));
    // 3 is remembered, the highest number stored; the skipped lines do not count.
    EXPECT_EQ(LastFetched(), 3);
}

// Wild GROUP numbers never purge what is held; plausible ones purge what
// expired (a range that runs backwards is refused at once: see
// fetchheaders_numbers_test.cpp). "LastFetchedHeader" follows only the
// numbers the overview brought.
TEST(FetchHeaders, GroupNumbersDecideAPurgeOnlyWhenTheyArePlausible)
{
    struct cCase {
        const char* Name;
        std::string Reply;     // the GROUP reply
        std::string XOver;     // the XOVER command, empty when none is due
        std::string Overview;  // its records
        int64_t PurgeBelow;
        const char* Logged;    // a part of the log line of a refused purge
        int32_t LastFetched;
    };
    // Traced: the first reply's low number lies above every held article, so nothing is purged and
    // PurgeBelow is 0. An empty overview leaves "LastFetchedHeader" at 5. The second claims 900
    // articles in 3..8, only six numbers, so no purge is made, while XOVER still runs from 6,
    // after the remembered 5. The third is plausible, so the purge is below 3, and the highest
    // record received, 7, is remembered.
    const cCase cases[] = {
        {"every number at the top", "211 1 2147483647 2147483647 alt.test",
         "XOVER 2147483647-2147483647", "", 0,
         "Nothing purged: the server's lowest article number 2147483647 is above every stored "
         "article (the highest is 5).",
         5},
        {"more articles than numbers", "211 900 3 8 alt.test", "XOVER 6-8", Overview(6), 0,
         "are not plausible", 6},
        {"articles 1 and 2 expired", "211 6 3 8 alt.test", "XOVER 6-8",
         Overview(6) + Overview(7), 3, nullptr, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        cNntpScript script = cNntpScript()
                                 .serverSends(Greeting)
                                 .expectClient("GROUP alt.test\r\n")
                                 .serverSends(c.Reply + "\r\n");
        if (!c.XOver.empty())
            script.expectClient(c.XOver + "\r\n")
                .serverSends("224 overview follows\r\n" + c.Overview + ".\r\n");
        cFakeNntpServer server(script);
        cFetchEnv env(server.Port());
        // Every case starts with 1 to 5 held and 5 remembered, so each XOVER begins at 6 or at the
        // server's low number.
        StoreArticles({1, 2, 3, 4, 5});
        OpenServerSettings("srv")->SetLastFetchedHeader("alt.test", 5);
        env.MainWindow.Server = "srv";
        env.MainWindow.Group = "alt.test";
        EXPECT_FALSE(env.Run({FetchHeaders(true)}));
        EXPECT_EQ(server.Problems(), "");
        EXPECT_EQ(env.MainWindow.Rebuilds, std::vector<int64_t>{c.PurgeBelow});
        if (c.Logged) EXPECT_TRUE(Logged(env, c.Logged));
        else EXPECT_FALSE(Logged(env, "Nothing purged"));
        EXPECT_EQ(LastFetched(), c.LastFetched);
        const auto stored = StoredNumbers();
        // The store file itself still begins with 1 to 5; the purge shows only in the value handed
        // to the rebuild.
        EXPECT_EQ(std::vector<int64_t>(stored.begin(), stored.begin() + 5),
                  (std::vector<int64_t>{1, 2, 3, 4, 5}));
        env.MainWindow.Server.clear();
        ReleaseMainFormConnection("srv");
    }
}

TEST(FetchHeaders, AStoreThatCannotBeOpenedIsReportedAndLastFetchedStays)
{
    cFakeNntpServer server(
        SelectGroup(1, 3).expectClient("XOVER 1-3\r\n").serverSends(OverviewReply(1, 3)));
    // The plain environment adds the account without subscribing to alt.test, so the group has no
    // store file to open.
    cTaskTestEnv env;
    env.AddAccount("srv", server.Port());  // alt.test not subscribed: no store
    EXPECT_TRUE(env.Run({FetchHeaders()}));
    EXPECT_TRUE(Contains(env.Window.ErrorsText(), "\r\nCouldn't obtain table for file! (" +
                                                      GroupStorePath("srv", "alt.test") + ")\r\n"))
        << env.Window.ErrorsText();
    EXPECT_EQ(LastFetched(), -1);
    // No status may claim new messages after the store failed.
    for (const auto& status : env.Window.StatusTexts())
        EXPECT_FALSE(status.ends_with("new message(s)")) << status;
}

// Progress per record would be one hand-over each; the window sees the
// latest value about every 50 ms and the final status always.
TEST(FetchHeaders, ProgressOfALargeFetchIsCoalesced)
{
    // With the limit off, all 30000 numbers are asked for in one XOVER.
    constexpr int Count = 30000;
    cFakeNntpServer server(SelectGroup(1, Count)
                               .expectClient("XOVER 1-" + std::to_string(Count) + "\r\n")
                               .serverSends(OverviewReply(1, Count)));
    cFetchEnv env(server.Port());
    OpenServerSettings("srv")->SetDownloadLimitExists(false);
    const auto start = std::chrono::steady_clock::now();
    auto task = FetchHeaders();
    EXPECT_FALSE(env.Run({task}));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    EXPECT_EQ(server.Problems(), "");
    EXPECT_EQ(StoredNumbers().size(), size_t(Count));
    EXPECT_EQ(task->LastStatus(), std::to_string(Count) + " new message(s)");
    // A few dozen fixed hand-overs (log, states, statuses) plus one per tick.
    EXPECT_LT(env.Platform.HandOvers.load(), 60 + ms / 50) << ms << " ms";
    const auto statuses = env.Window.StatusTexts();
    EXPECT_NE(std::find(statuses.begin(), statuses.end(),
                        "Performing XOVER on header #30000 out of 30000"),
              statuses.end());
}
