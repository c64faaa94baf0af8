// No reply is read as the answer to a later command: a time-out closes the
// connection, so the rest of the queue runs on a fresh one; a kept
// connection that holds bytes nobody asked for is opened again for the next
// task; a download part that times out is fetched again.

#include "TaskTestEnv.h"

#include "decode/unitCrc32.h"
#include "decode/unitNzb.h"
#include "support/FakeNewsServer.h"
#include "support/FakeNntpServer.h"
#include "support/RandomBytes.h"
#include "support/YEncLines.h"
#include "tasks/unitNzbDownload.h"
#include "tasks/unitTask_FetchBody.h"
#include "tasks/unitTask_FetchGroups.h"
#include "tasks/unitTask_FetchHeaders.h"

#include <cstdio>

using namespace tasktest;

namespace {

const std::string Greeting = "200 news.example ready\r\n";
const std::string GroupsReply = "215 list follows\r\nalt.test 2 1 y\r\n.\r\n";

std::string Overview(int number)
{
    const std::string n = std::to_string(number);
    return n + "\tSubject " + n + "\tAnn <ann@example.org>\tFri, 2 Jan 2004 15:04:05 +0000\t<" + n +
           "@example.org>\t\t1234\t20\r\n";
}

std::shared_ptr<cTask> FetchGroups()
{
    auto task = std::make_shared<cTask_FetchGroups>();
    task->SetTaskInfo("srv", "(all groups)", false);
    return task;
}

std::shared_ptr<cTask> FetchHeaders(const std::string& group)
{
    auto task = std::make_shared<cTask_FetchHeaders>();
    task->SetTaskInfo("srv", group, false);
    return task;
}

std::shared_ptr<cTask> FetchBody(cMessage* msg)
{
    auto task = std::make_shared<cTask_FetchBody>();
    task->SetTaskInfo("srv", "alt.test", false);
    task->SetMessage(msg);
    return task;
}

// srv's alt.test holds articles 1 and 2, fetched up to 2; returns 2.
cMessageRef HoldTwoArticles()
{
    cMailbox store;
    EXPECT_TRUE(store.LoadFile(GroupStorePath("srv", "alt.test")));
    cMessageRef second;
    for (const int32_t number : {1, 2}) {
        second = cMessageRef::Adopt(NewMessage(false));
        second->ArticleNumber = number;
        second->MessageID = "<" + std::to_string(number) + "@x>";
        EXPECT_TRUE(store.AddMessage(second.get()));
    }
    OpenServerSettings("srv")->SetLastFetchedHeader("alt.test", 2);
    return second;
}

int CountReports(const std::string& errors)
{
    int n = 0;
    for (size_t at = errors.find("The following error"); at != std::string::npos;
         at = errors.find("The following error", at + 1))
        ++n;
    return n;
}

// Part `part` of `parts` equal parts of file, in yEnc.
std::string YEncPart(const std::string& name, const std::string& file, int part, int parts)
{
    const size_t step = file.size() / size_t(parts), begin = step * size_t(part - 1);
    const std::string data = file.substr(begin, step);
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", Crc32(data.data(), data.size()));
    return "=ybegin part=" + std::to_string(part) + " total=" + std::to_string(parts) + " line=128 size=" +
           std::to_string(file.size()) + " name=" + name + "\r\n=ypart begin=" + std::to_string(begin + 1) +
           " end=" + std::to_string(begin + step) + "\r\n" + YEncLines(data) + "=yend size=" +
           std::to_string(data.size()) + " part=" + std::to_string(part) + " pcrc32=" + crc + "\r\n";
}

// Account "srv" on the server, with a time-out a stalled part runs into.
void ServeWithOneSecondTimeOut(cTaskTestEnv& env, cFakeNewsServer& server, int connections)
{
    env.AddAccount("srv", server.Port());
    OpenServerSettings("srv")->SetTimeout(1);
    ASSERT_TRUE(OpenServerSettings("srv")->SetConnections(connections));
}

}  // namespace

// Several tasks queued on one server; the first one's overview stops after
// its first line, and the rest comes only after the client has given up.
// The queue stops on that error; run again, the other tasks get a new
// connection (the main window kept the closed one registered) and work. The
// body fetch selects its group again: the new session has none.
TEST(StaleReply, AfterAnOverviewTimedOutTheRestOfTheQueueRunsOnAFreshConnection)
{
    const cNntpScript timedOut = cNntpScript()
                                     .serverSends(Greeting)
                                     .expectClient("GROUP alt.test\r\n")
                                     .serverSends("211 100 1 100 alt.test\r\n")
                                     .expectClient("XOVER 3-100\r\n")
                                     .serverSends("224 overview follows\r\n" + Overview(3))
                                     .lateReply(Overview(4) + ".\r\n");
    const cNntpScript fresh = cNntpScript()
                                  .serverSends(Greeting)
                                  .expectClient("GROUP alt.test\r\n")
                                  .serverSends("211 100 1 100 alt.test\r\n")
                                  .expectClient("ARTICLE 2\r\n")
                                  .serverSends("220 2 <2@x>\r\nSubject: Two\r\nMessage-ID: <2@x>\r\n\r\nHello.\r\n.\r\n")
                                  .expectClient("LIST\r\n")
                                  .serverSends(GroupsReply);
    cFakeNntpServer server({timedOut, fresh});
    cTaskTestEnv env;
    env.AddAccount("srv", server.Port());
    env.Subscribe("srv", "alt.test");
    OpenServerSettings("srv")->SetTimeout(1);
    const cMessageRef second = HoldTwoArticles();
    env.MainWindow.Server = "srv";
    const std::vector<std::shared_ptr<cTask>> tasks{FetchHeaders("alt.test"), FetchBody(second.get()),
                                                     FetchGroups()};

    EXPECT_TRUE(env.Run(tasks));
    const std::string errors = env.Window.ErrorsText();
    EXPECT_NE(errors.find("\r\nA timeout has occured while reading from socket. (0)\r\n***"), std::string::npos)
        << errors;
    env.Platform.RunOnUiThread([] { CurrentTaskQueue()->RunTheRest(); });
    EXPECT_FALSE(env.Window.WaitForEnd()) << env.Window.ErrorsText();
    WaitForTaskThreads();

    for (const auto& task : tasks) EXPECT_EQ(task->HasFailed(), task == tasks.front());
    EXPECT_EQ(CountReports(env.Window.ErrorsText()), 1) << env.Window.ErrorsText();
    EXPECT_EQ(second->HasBody, 1);
    EXPECT_EQ(server.Connections(), 2);
    EXPECT_EQ(server.Problems(), "");
}

// Between two tasks the server sends a line nobody asked for. The second
// task finds it before its first command, logs one line and works on a new
// connection.
TEST(StaleReply, AKeptConnectionWithBytesNobodyAskedForIsOpenedAgainForTheNextTask)
{
    const std::string unasked = "211 9 1 9 alt.late\r\n";
    cFakeNntpServer server({cNntpScript()
                                .serverSends(Greeting)
                                .expectClient("LIST\r\n")
                                .serverSends(GroupsReply)
                                .pause()
                                .serverSends(unasked),
                            cNntpScript().serverSends(Greeting).expectClient("LIST\r\n").serverSends(GroupsReply)});
    cTaskTestEnv env;
    env.AddAccount("srv", server.Port());
    env.MainWindow.Server = "srv";
    EXPECT_FALSE(env.Run({FetchGroups()}));
    server.Resume();
    ASSERT_TRUE(server.WaitUntilSent(unasked));

    EXPECT_FALSE(env.Run({FetchGroups()})) << env.Window.ErrorsText();
    int noted = 0;
    for (const auto& line : env.Window.LogLines())
        noted += line.Text ==
                 "The server sent '211 9 1 9 alt.late', which answers no command sent (a late reply?); the "
                 "connection was closed. A new connection is opened.";
    EXPECT_EQ(noted, 1);
    EXPECT_EQ(server.Connections(), 2);
    EXPECT_EQ(server.Problems(), "");
}

// A segment whose body stops half-way is fetched again once the time-out
// closed its connection, over one connection as over several; the file is
// whole and nothing is reported.
TEST(StaleReply, ADownloadPartThatTimesOutIsFetchedAgainAndTheFileEndsWhole)
{
    const std::string data = RandomBytes(4000, 7);
    std::map<int32_t, std::string> bodies;
    cNzbFile file{"poster@x", 1700000000, "\"whole.bin\" yEnc (1/4)", {"alt.test"}, {}};
    for (int part = 1; part <= 4; ++part) {
        bodies[part] = YEncPart("whole.bin", data, part, 4);
        file.Segments.push_back({part, 1000, "<" + std::to_string(part) + "@x>"});
    }
    for (const int connections : {1, 3}) {
        SCOPED_TRACE(connections);
        cFakeNewsServer server("alt.test", bodies);
        server.StallOnce(2);
        cTaskTestEnv env;
        ServeWithOneSecondTimeOut(env, server, connections);
        cNzb nzb;
        nzb.Files = {file};

        EXPECT_FALSE(env.Run(NzbDownloadTasks("srv", nzb, false)));
        EXPECT_EQ(env.Window.ErrorsText(), "");
        EXPECT_TRUE(ReadFile(env.Dir + "Downloads/whole.bin") == data) << "whole.bin is not the file posted";
        EXPECT_EQ(server.Asked(2), 2);
    }
}

// The same for a series of the binary view, fetched by article number.
TEST(StaleReply, ASeriesPartThatTimesOutIsFetchedAgainAndTheFileEndsWhole)
{
    const std::string data = RandomBytes(4000, 8);
    std::map<int32_t, std::string> bodies;
    for (int part = 1; part <= 4; ++part) bodies[part] = YEncPart("series.bin", data, part, 4);
    for (const int connections : {1, 3}) {
        SCOPED_TRACE(connections);
        cFakeNewsServer server("alt.test", bodies);
        server.StallOnce(3);
        cTaskTestEnv env;
        ServeWithOneSecondTimeOut(env, server, connections);
        cMessageRef series = cMessageRef::Adopt(NewMessage(false));
        series->Subject = "series.bin (1/4)";
        series->ArticleNumber = 1;
        series->SeriesParts = {1, 2, 3, 4};
        series->Size = 4000;

        EXPECT_FALSE(env.Run({FetchBody(series.get())}));
        EXPECT_EQ(env.Window.ErrorsText(), "");
        EXPECT_TRUE(ReadFile(env.Dir + "Downloads/series.bin") == data) << "series.bin is not the file posted";
        EXPECT_EQ(server.Asked(3), 2);
    }
}
