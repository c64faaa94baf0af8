// "Stop": cTaskQueue::AbortRunning ends the running task at once wherever it
// waits (connect, greeting, the middle of a reply), runs no task after it,
// reports no error, and leaves the store and "LastFetchedHeader" as they were.

#include "TaskTestEnv.h"

#include "support/FakeNntpServer.h"
#include "support/UnansweredPort.h"
#include "tasks/unitTask_FetchHeaders.h"

#include <chrono>
#include <thread>

using namespace tasktest;

namespace {

// Scripted fake servers decide where the running task waits: at connect, before the greeting, or
// after part of an overview reply. StopAfter presses Stop from another thread while env.Run works
// through two header fetches. The checks afterwards look only at outcomes: the run's time, the
// tasks' states, the log and the stored articles. The second test then points the same account at
// a healthy server to see the next run succeed.
const std::string Greeting = "200 news.example ready\r\n";

// Each call gives a fresh task, so the running and the next task in a case are distinct objects
// whose states can be checked apart.
std::shared_ptr<cTask_FetchHeaders> FetchHeaders()
{
    auto task = std::make_shared<cTask_FetchHeaders>();
    task->SetTaskInfo("srv", "alt.test", true);
    return task;
}

// The number is both the article number and the local part of the Message-ID, so every overview
// line names a different article.
std::string Overview(int number)
{
    return std::to_string(number) + "\tSubject\tAnn <ann@example.org>\t" +
           "Fri, 2 Jan 2004 15:04:05 +0000\t<" + std::to_string(number) + "@example.org>\t\t1234\t20\r\n";
}

// Inclusive at both ends: (3, 6) gives four lines, and first greater than last gives an empty
// string.
std::string OverviewLines(int first, int last)
{
    std::string lines;
    for (int n = first; n <= last; ++n) lines += Overview(n);
    return lines;
}

// Presses "Stop" on the user-interface thread after ms.
std::thread StopAfter(cTaskTestEnv& env, int ms)
{
    // Captures env by reference, so the caller must join the thread before env is destroyed; both
    // tests join right after env.Run returns.
    return std::thread([&env, ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        env.Platform.RunOnUiThread([] {
            // If the queue has already finished, no queue is current and the press does nothing.
            if (auto queue = CurrentTaskQueue()) queue->AbortRunning();
        });
    });
}

bool Logged(cTaskTestEnv& env, const std::string& text)
{
    // A prefix match, so a logged line may carry more text after the expected message.
    for (const auto& line : env.Window.LogLines())
        if (line.Text.starts_with(text)) return true;
    return false;
}

}  // namespace

TEST(TaskAbort, StopEndsTheRunningTaskAtOnceWhereverItWaits)
{
    cUnansweredPort unanswered;
    // Sends nothing for 20 s, so the client is left waiting for the greeting.
    cFakeNntpServer silent(cNntpScript().stall(20000));
    // Of the articles 3 to 10 asked for, only 3 to 6 arrive and no closing dot is sent, so the
    // reply is left open.
    cFakeNntpServer midReply(cNntpScript()
                                 .serverSends(Greeting)
                                 .expectClient("GROUP alt.test\r\n")
                                 .serverSends("211 10 1 10 alt.test\r\n")
                                 .expectClient("XOVER 3-10\r\n")
                                 .serverSends("224 overview follows\r\n" + OverviewLines(3, 6))
                                 .stall(20000));
    struct cCase {
        const char* Name;
        int Port;
    };
    for (const cCase c : {cCase{"connect never answered", unanswered.Port()},
                          cCase{"greeting never sent", silent.Port()},
                          cCase{"reply stalls half-way", midReply.Port()}}) {
        SCOPED_TRACE(c.Name);
        cTaskTestEnv env;
        env.AddAccount("srv", c.Port);
        env.Subscribe("srv", "alt.test");
        // The closing checks expect the store to hold 1 and 2 and LastFetched to be 2, which is
        // why XOVER asks from 3.
        HoldArticles();
        auto running = FetchHeaders();
        auto next = FetchHeaders();
        // 400 ms lets the task reach its wait point, and the 3 s bound below still falls well
        // short of the 5 s time-out.
        std::thread stopper = StopAfter(env, 400);
        const auto start = std::chrono::steady_clock::now();
        // Closed, not stopped on an error.
        EXPECT_FALSE(env.Run({running, next}));
        stopper.join();
        // The account's time-out is 5 s and the server stalls for 20.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        EXPECT_TRUE(running->HasFailed());
        EXPECT_EQ(running->LastError(), AbortedMessage);
        EXPECT_TRUE(Logged(env, AbortedMessage));
        EXPECT_EQ(env.Window.ErrorsText(), "");
        // An empty status means the second task never started.
        EXPECT_EQ(next->LastStatus(), "") << "the task after the stopped one ran";
        EXPECT_EQ(StoredNumbers(), (std::vector<int64_t>{1, 2}));
        EXPECT_EQ(LastFetched(), 2);
    }
}

// The main window keeps the aborted connection registered; the next task
// on the server opens a new one instead of reading the old one's leftovers.
TEST(TaskAbort, TheNextTaskAfterAStopOpensAFreshConnection)
{
    cFakeNntpServer stalled(cNntpScript()
                                .serverSends(Greeting)
                                .expectClient("GROUP alt.test\r\n")
                                .serverSends("211 10 1 10 alt.test\r\n")
                                .expectClient("XOVER 3-10\r\n")
                                .serverSends("224 overview follows\r\n" + OverviewLines(3, 6))
                                .stall(20000));
    cTaskTestEnv env;
    env.AddAccount("srv", stalled.Port());
    env.Subscribe("srv", "alt.test");
    HoldArticles();
    env.MainWindow.Server = "srv";
    std::thread stopper = StopAfter(env, 400);
    EXPECT_FALSE(env.Run({FetchHeaders()}));
    stopper.join();
    EXPECT_EQ(StoredNumbers(), (std::vector<int64_t>{1, 2}));

    // This reply ends with the closing dot, so the fetch completes and all ten articles are
    // stored.
    cFakeNntpServer healthy(cNntpScript()
                                .serverSends(Greeting)
                                .expectClient("GROUP alt.test\r\n")
                                .serverSends("211 10 1 10 alt.test\r\n")
                                .expectClient("XOVER 3-10\r\n")
                                .serverSends("224 overview follows\r\n" + OverviewLines(3, 10) +
                                             ".\r\n"));
    OpenServerSettings("srv")->SetPort(healthy.Port());
    auto again = FetchHeaders();
    EXPECT_FALSE(env.Run({again}));
    EXPECT_FALSE(again->HasFailed()) << again->LastError();
    EXPECT_EQ(healthy.Problems(), "");
    EXPECT_EQ(StoredNumbers(), (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(LastFetched(), 10);
    // Clears the server that was set on the main window and releases its registered connection, so
    // none is left behind when env ends.
    env.MainWindow.Server.clear();
    ReleaseMainFormConnection("srv");
}
