// Hostile servers against whole tasks: each ends in a clear error within
// its bounds, keeps no more than its cap, and leaves the group's store, its
// "LastFetchedHeader" and the account's group list as they were.

#include "TaskTestEnv.h"

#include "support/FakeNntpServer.h"
#include "support/UnansweredPort.h"
#include "tasks/unitTask_FetchGroups.h"
#include "tasks/unitTask_FetchHeaders.h"

#include <chrono>

using namespace tasktest;

namespace {

// The greeting and GROUP reply every scripted case starts from; the reply claims articles 1 to
// 100.
const std::string Greeting = "200 news.example ready\r\n";
const std::string GroupReply = "211 100 1 100 alt.test\r\n";

// One XOVER line for article `number`, with a message id built from the same number.
std::string Overview(int number)
{
    return std::to_string(number) + "\tSubject\tAnn <ann@example.org>\t" +
           "Fri, 2 Jan 2004 15:04:05 +0000\t<" + std::to_string(number) + "@example.org>\t\t1234\t20\r\n";
}

// The conversation up to the start of the overview reply, which each case then continues; the
// range starts at 3, one past the articles 1 and 2 that the checks below expect to stay stored.
cNntpScript UpToXOver()
{
    return cNntpScript()
        .serverSends(Greeting)
        .expectClient("GROUP alt.test\r\n")
        .serverSends(GroupReply)
        .expectClient("XOVER 3-100\r\n")
        .serverSends("224 overview follows\r\n");
}

}  // namespace

TEST(HostileServer, EachEndsInAClearErrorAndLeavesTheStoreAsItWas)
{
    // Two hundred lines and no end line: past the cap of fifty.
    cNntpScript endless = UpToXOver();
    // Four chunks of fifty lines, n = 3, 53, 103, 153, so 200 lines in all; i % 98 + 3 keeps every
    // number within 3..100 (i = 98 gives 3 again).
    for (int n = 3; n < 203; n += 50) {
        std::string lines;
        for (int i = n; i < n + 50; ++i) lines += Overview(i % 98 + 3);
        endless.serverSends(lines);
    }
    // The connection stays open with no end line, so only the fifty-line cap can end the reply
    // before the four-second bound.
    endless.stall(20000);
    // A line every 60 ms, some 1.5 KB a second: no read waits long, and the
    // reply comes slower than the floor.
    cNntpScript trickle = UpToXOver();
    // Fifty-seven lines, each sent on its own, so the reply is slow as a whole although no single
    // read waits long.
    for (int n = 3; n < 60; ++n) trickle.serverSends(Overview(n));
    // No greeting at all: only the socket read timeout set below can end this case.
    cNntpScript silent = cNntpScript().stall(20000);
    // 20 << 20 is 20 MiB of one byte with no line end, beyond the 16 MB limit named in the error.
    cNntpScript endlessLine = UpToXOver().serverSends(std::string(20 << 20, 'x'));
    // Backs the case with no script, where connecting itself must time out.
    cUnansweredPort unanswered;

    struct cCase {
        const char* Name;
        const cNntpScript* Script;  // null: the port that never answers
        const char* Error;          // a part of the error report
    };
    const cCase cases[] = {
        {"endless XOVER", &endless,
         "The server sent more than 50 overview lines; the connection was closed. (3)"},
        {"trickling XOVER", &trickle,
         "The server's reply took longer than 2 seconds and came slower than 100000 bytes a second; "
         "the connection was closed. (0)"},
        {"accepts and never answers", &silent, "A timeout has occured while reading from socket. (0)"},
        {"a line without end", &endlessLine,
         "The server sent more than 16 MB without a line end; the connection was closed. (1)"},
        {"connect never answered", nullptr, ": the server did not answer within 1 seconds (1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<cFakeNntpServer> server;
        if (c.Script) server = std::make_unique<cFakeNntpServer>(*c.Script);
        cTaskTestEnv env;
        env.AddAccount("srv", server ? server->Port() : unanswered.Port());
        env.Subscribe("srv", "alt.test");
        // One second, the timeout the silent and unanswered cases must hit.
        OpenServerSettings("srv")->SetTimeout(1);
        HoldArticles();
        auto task = std::make_shared<cTask_FetchHeaders>();
        task->SetTaskInfo("srv", "alt.test", true);
        task->ReplyLimits.MaxOverviewLines = 50;
        task->ReplyLimits.CommandSeconds = 2;
        task->ReplyLimits.MinBytesPerSecond = 100000;
        // The stalls last 20 seconds, so finishing under four shows each limit, not the server,
        // ended the run.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(env.Run({task}));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
        EXPECT_NE(env.Window.ErrorsText().find(c.Error), std::string::npos)
            << env.Window.ErrorsText();
        // Whatever came before the error, only the held articles remain and the last fetched
        // number stays 2.
        EXPECT_EQ(StoredNumbers(), (std::vector<int64_t>{1, 2}));
        EXPECT_EQ(OpenServerSettings("srv")->LastFetchedHeader("alt.test"), 2);
    }
}

TEST(HostileServer, AnEndlessGroupListKeepsTheListThereWas)
{
    std::string names = "215 list follows\r\n";
    // Five hundred LIST lines, five times the cap of 100, then a stall with no end line.
    for (int i = 1; i <= 500; ++i) names += "alt.g" + std::to_string(i) + " 1 1 y\r\n";
    cFakeNntpServer server(
        cNntpScript().serverSends(Greeting).expectClient("LIST\r\n").serverSends(names).stall(20000));
    cTaskTestEnv env;
    env.AddAccount("srv", server.Port());
    // A list already on disk, which the failed fetch must leave untouched.
    WriteFile(GroupsListFile("srv"), "alt.kept\r\n");
    auto task = std::make_shared<cTask_FetchGroups>();
    task->SetTaskInfo("srv", "(all groups)", false);
    task->ReplyLimits.MaxGroups = 100;
    EXPECT_TRUE(env.Run({task}));
    EXPECT_NE(env.Window.ErrorsText().find(
                  "The server listed more than 100 groups; the connection was closed. (5)"),
              std::string::npos)
        << env.Window.ErrorsText();
    EXPECT_EQ(ReadFile(GroupsListFile("srv")), "alt.kept\r\n");
}
