// tidora-cli headers fetch --older N and --all against the scripted server:
// the newest headers within the limit and then the older ones give the
// same store files and the same list as one fetch of everything, a read
// mark set in between included; --all with nothing missing says so and
// sends no XOVER; bad arguments are usage errors that touch nothing.

#include "CliRunner.h"

#include "config/unitAccountSettings.h"
#include "model/unitAppPaths.h"
#include "store/unitInterfaceUtils.h"
#include "store/unitMailbox.h"
#include "support/FakeNntpServer.h"
#include "support/FileBytes.h"
#include "support/RecordingPlatform.h"

#include <gtest/gtest.h>

namespace {

// The greeting the fake server sends first on every connection.
const std::string Greeting = "200 news.example ready\r\n";

std::string N(int64_t n) { return std::to_string(n); }

// The script opens each session: greeting, the expected GROUP, and a 211 reply with count, low and
// high, so (1, 6) gives "211 6 1 6 alt.test".
cNntpScript Selected(int64_t low, int64_t high)
{
    return cNntpScript()
        .serverSends(Greeting)
        .expectClient("GROUP alt.test\r\n")
        .serverSends("211 " + N(high - low + 1) + " " + N(low) + " " + N(high) + " alt.test\r\n");
}

// Takes the script by value and adds an expected XOVER first-last, answered with one overview line
// per article and the terminating dot line.
cNntpScript Overviews(cNntpScript script, int64_t first, int64_t last)
{
    std::string reply = "224 overview follows\r\n";
    for (int64_t n = first; n <= last; ++n)
        reply += N(n) + "\tSubject " + N(n) + "\tAnn <ann@example.org>\t" +
                 "Fri, " + N(n) + " Jan 2004 15:04:05 +0000\t<" + N(n) + "@example.org>\t\t" + N(1000 + n) +
                 "\t20\r\n";
    return script.expectClient("XOVER " + N(first) + "-" + N(last) + "\r\n").serverSends(reply + ".\r\n");
}

class CliOlderHeaders : public ::testing::Test {
protected:
    // acc on the server's port, alt.test subscribed, the limit given.
    void AddAccount(cCliRunner& cli, int port, int32_t limit)
    {
        ASSERT_EQ(cli.Run({"account", "add", "acc", "--server", "127.0.0.1", "--port", N(port)}).Code, 0);
        ASSERT_EQ(cli.Run({"subscribe", "acc", "alt.test"}).Code, 0);
        // Set before AccountSettingsFile so the file resolves in this runner's tree; every helper
        // repeats it because one test uses two runners.
        SetAppPaths(cli.DataDir);
        ASSERT_TRUE(cAccountSettings(AccountSettingsFile("acc")).SetDownloadLimit(limit));
    }
    void SetPort(cCliRunner& cli, int port)
    {
        SetAppPaths(cli.DataDir);
        ASSERT_TRUE(cAccountSettings(AccountSettingsFile("acc")).SetPort(port));
    }
    // A new fake server is made for each step, so the account's port is rewritten to that server's
    // before each run.
    cCliResult Fetch(cCliRunner& cli, cFakeNntpServer& server, std::vector<std::string> options)
    {
        SetPort(cli, server.Port());
        std::vector<std::string> args = {"headers", "fetch", "acc", "alt.test"};
        args.insert(args.end(), options.begin(), options.end());
        cCliResult r = cli.Run(args);
        // The server must report no problems after each fetch.
        EXPECT_EQ(server.Problems(), "");
        return r;
    }
    // Opens the group store directly, sets Read on the record with this article number and saves
    // it with ModifyMessage_Soft.
    void MarkRead(cCliRunner& cli, int64_t number)
    {
        SetAppPaths(cli.DataDir);
        cMailbox store;
        ASSERT_TRUE(store.LoadFile(GroupStorePath("acc", "alt.test")));
        cMessageList records;
        ASSERT_TRUE(store.GetArticlesList(records));
        for (cMessageRef& msg : records)
            if (msg->ArticleNumber == number) {
                msg->Read = 1;
                ASSERT_TRUE(store.ModifyMessage_Soft(msg.get()));
            }
    }
    std::string StoreFile(cCliRunner& cli, const std::string& extension)
    {
        SetAppPaths(cli.DataDir);
        const std::string index = GroupStorePath("acc", "alt.test");
        // ".mdx" selects the index file itself; any other extension selects the body file named
        // from it.
        return FileBytes(extension == ".mdx" ? index : BodyFileName(index));
    }
    int64_t LastFetched(cCliRunner& cli)
    {
        SetAppPaths(cli.DataDir);
        return cAccountSettings(AccountSettingsFile("acc")).LastFetchedHeader("alt.test");
    }

    cScopedRecordingPlatform Platform;
};

TEST_F(CliOlderHeaders, TheNewestThenTheOlderOnesEqualOneFetchOfEverything)
{
    // Runner one gets everything in one --all fetch and runner two in three steps; their stores
    // and lists must end up equal.
    cCliRunner one;
    {
        // --all on an empty store: every article is new; none is older.
        cFakeNntpServer server(Overviews(Selected(1, 6), 1, 6)
                                   .expectClient("GROUP alt.test\r\n")
                                   .serverSends("211 6 1 6 alt.test\r\n"));
        // A limit of 2 does not keep --all from taking all six articles.
        AddAccount(one, server.Port(), 2);
        const cCliResult r = Fetch(one, server, {"--all"});
        ASSERT_EQ(r.Code, 0) << r.Err;
        EXPECT_EQ(r.Out, "6 new message(s)\nNo older messages on the server\n");
        // Article 5 is marked read in both runners, so their stores can match byte for byte.
        MarkRead(one, 5);
    }

    cCliRunner two;
    {
        // With limit 2 a plain fetch requests only the newest two, 5 and 6, leaving 1 to 4 on the
        // server.
        cFakeNntpServer server(Overviews(Selected(1, 6), 5, 6));
        AddAccount(two, server.Port(), 2);
        const cCliResult r = Fetch(two, server, {});
        ASSERT_EQ(r.Code, 0) << r.Err;
        EXPECT_EQ(r.Out, "2 of 6 new headers fetched; 4 older ones were left on the server "
                         "(Fetch older headers gets them)\n");
    }
    // The read mark is set between the fetches, so the older fetches that follow must keep it.
    MarkRead(two, 5);
    {
        // --older 3 requests the three articles just below the oldest one held, 2 to 4, leaving
        // article 1.
        cFakeNntpServer server(Overviews(Selected(1, 6), 2, 4));
        const cCliResult r = Fetch(two, server, {"--older", "3"});
        ASSERT_EQ(r.Code, 0) << r.Err;
        EXPECT_EQ(r.Out, "3 of 4 older headers fetched; 1 older ones are still on the server "
                         "(Fetch older headers gets them)\n");
    }
    {
        // Only article 1 is left, so XOVER 1-1 is sent, and with fewer than 3 available a
        // different message is printed.
        cFakeNntpServer server(Overviews(Selected(1, 6), 1, 1));
        const cCliResult r = Fetch(two, server, {"--older", "3"});
        ASSERT_EQ(r.Code, 0) << r.Err;
        EXPECT_EQ(r.Out, "1 older message(s)\n");
    }
    // The older fetches leave the last fetched number at 6.
    EXPECT_EQ(LastFetched(two), 6);
    EXPECT_EQ(StoreFile(two, ".mdx"), StoreFile(one, ".mdx"));
    EXPECT_EQ(StoreFile(two, ".mwx"), StoreFile(one, ".mwx"));
    const cCliResult listOne = one.Run({"list", "acc", "alt.test"});
    const cCliResult listTwo = two.Run({"list", "acc", "alt.test"});
    ASSERT_EQ(listOne.Code, 0) << listOne.Err;
    // Both lists must hold all six articles, one per line.
    EXPECT_EQ(std::count(listOne.Out.begin(), listOne.Out.end(), '\n'), 6) << listOne.Out;
    EXPECT_EQ(listTwo.Out, listOne.Out);
}

TEST_F(CliOlderHeaders, AllWithNothingMissingSaysSoAndSendsNoXover)
{
    cCliRunner cli;
    {
        cFakeNntpServer server(Overviews(Selected(1, 3), 1, 3));
        // A limit of 2500 lets the first fetch take all three articles.
        AddAccount(cli, server.Port(), 2500);
        ASSERT_EQ(Fetch(cli, server, {}).Code, 0);
    }
    const std::string before = StoreFile(cli, ".mdx");
    // This script has the group selected twice and no XOVER, so any XOVER sent would show up as a
    // server problem.
    cFakeNntpServer server(Selected(1, 3).expectClient("GROUP alt.test\r\n").serverSends("211 3 1 3 alt.test\r\n"));
    const cCliResult r = Fetch(cli, server, {"--all"});
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Out, "No new messages\nNo older messages on the server\n");
    EXPECT_EQ(StoreFile(cli, ".mdx"), before);
}

TEST_F(CliOlderHeaders, BadArgumentsAreUsageErrorsThatTouchNothing)
{
    cCliRunner cli;
    // An empty script: no connection is expected at all.
    cFakeNntpServer server{cNntpScript()};
    AddAccount(cli, server.Port(), 2500);
    const std::string before = StoreFile(cli, ".mdx") + StoreFile(cli, ".mwx");
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--older", "0"}, "--older takes a number of headers above 0, not '0'"},
        {{"--older", "-3"}, "--older takes a number of headers above 0, not '-3'"},
        {{"--older", "12x"}, "--older takes a number of headers above 0, not '12x'"},
        {{"--older"}, "--older needs a value"},
        {{"--all", "--older", "2"}, "--all and --older exclude each other"},
    };
    for (const auto& [options, error] : cases) {
        std::vector<std::string> args = {"headers", "fetch", "acc", "alt.test"};
        args.insert(args.end(), options.begin(), options.end());
        const cCliResult r = cli.Run(args);
        // The last option is streamed as the label that identifies the failing case.
        EXPECT_EQ(r.Code, 2) << options.back();
        EXPECT_NE(r.Err.find(error), std::string::npos) << r.Err;
        // Every refusal also prints the command's usage line.
        EXPECT_NE(r.Err.find("headers fetch ACCOUNT GROUP [--all | --older N]"), std::string::npos) << r.Err;
    }
    EXPECT_EQ(StoreFile(cli, ".mdx") + StoreFile(cli, ".mwx"), before);
    // The server reports that no client connected, which shows no bad argument reached the
    // network.
    EXPECT_EQ(server.Problems(), "no client connected\n");
}

}  // namespace
