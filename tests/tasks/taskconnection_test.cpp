// Obtaining, sharing and handing back connections, and the failures on the
// way: no host, refused connection, refused login, a time-out.

#include "TaskTestEnv.h"

#include "support/FakeNntpServer.h"
#include "support/UnansweredPort.h"
#include "tasks/unitTask_FetchGroups.h"
#include "tasks/unitTask_FetchHeaders.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tasktest;

namespace {
const std::string Greeting = "200 news.example ready\r\n";

std::shared_ptr<cTask_FetchGroups> FetchGroups(const std::string& server)
{
    auto task = std::make_shared<cTask_FetchGroups>();
    task->SetTaskInfo(server, "(all groups)", false);
    return task;
}

std::shared_ptr<cTask_FetchHeaders> FetchHeaders(const std::string& server,
                                                 const std::string& group)
{
    auto task = std::make_shared<cTask_FetchHeaders>();
    task->SetTaskInfo(server, group, false);
    return task;
}

int CountLines(const std::vector<cLogLine>& log, const std::string& text)
{
    int n = 0;
    for (const auto& line : log) n += line.Text == text;
    return n;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

cNntpScript GroupsList(cNntpScript script)
{
    return script.expectClient("LIST\r\n")
        .serverSends("215 list follows\r\nalt.test 2 1 y\r\nmisc.test 5 1 y\r\n.\r\n");
}
}  // namespace

// Port 0 leaves the account's settings incomplete, so the task fails before any socket is opened.
TEST(TaskConnection, MissingHostIsReportedWithoutAConnectionAttempt)
{
    cTaskTestEnv env;
    env.AddAccount("nohost", 0);
    auto task = FetchGroups("nohost");
    // In these tests Run returns true when a task fails and false when every task succeeds.
    EXPECT_TRUE(env.Run({task}));
    EXPECT_TRUE(task->HasFailed());
    const std::string errors = env.Window.ErrorsText();
    // The cause sits between the blank line and the asterisk line that close each report, the
    // layout the queue tests spell out line by line.
    EXPECT_TRUE(Contains(errors, "\r\n\r\nIncomplete or invalid server settings\r\n***")) << errors;
    EXPECT_TRUE(Contains(errors, "Server: nohost\r\n  Task: Fetch groups\r\n"));
    // No log lines and no status starting with Connecting show that no connection was tried.
    EXPECT_TRUE(env.Window.LogLines().empty());
    for (const auto& status : env.Window.StatusTexts())
        EXPECT_FALSE(status.starts_with("Connecting")) << status;
    EXPECT_EQ(CurrentTaskQueue()->Rows()[0].State, tsFailed);
}

// One report, naming the server and the cause: the status bar shows the last.
TEST(TaskConnection, RefusedConnectionGivesOneReportWithHostAndCause)
{
    cTaskTestEnv env;
    const int port = ClosedPort();
    env.AddAccount("refused", port);
    EXPECT_TRUE(env.Run({FetchGroups("refused")}));
    const std::string errors = env.Window.ErrorsText();
    // The report names the address and port it tried, then the cause, with the bracketed number
    // after it.
    EXPECT_TRUE(Contains(errors, "\r\nCannot connect to 127.0.0.1 port " + std::to_string(port) + ": Connection refused (1)\r\n***")) << errors;
    // The heading's first and last positions coincide, so the refusal is not reported twice.
    EXPECT_EQ(errors.find("The following error has occurred:"), errors.rfind("The following error has occurred:"));
    // A connection that failed leaves no entry behind in the registry.
    EXPECT_EQ(ConnectionRegistry().Count(), 0);
}

TEST(TaskConnection, RefusedGreetingIsOneReportNamingTheServer)
{
    cTaskTestEnv env;
    // The server refuses in its greeting, before the client sends any command.
    cFakeNntpServer server(cNntpScript().serverSends("502 no permission\r\n"));
    env.AddAccount("closed", server.Port());
    EXPECT_TRUE(env.Run({FetchGroups("closed")}));
    const std::string errors = env.Window.ErrorsText();
    EXPECT_TRUE(Contains(errors, "\r\nCould not connect to 127.0.0.1: 502 no permission (1)\r\n***")) << errors;
    EXPECT_EQ(errors.find("The following error has occurred:"), errors.rfind("The following error has occurred:"));
}

TEST(TaskConnection, RefusedLoginIsReportedAndTheConnectionNeverRegistered)
{
    cTaskTestEnv env;
    // The script checks each line the client sends: the user name first, then the password, which
    // the server rejects.
    cFakeNntpServer server(cNntpScript()
                               .serverSends(Greeting)
                               .expectClient("AUTHINFO USER ann\r\n")
                               .serverSends("381 password please\r\n")
                               .expectClient("AUTHINFO PASS wrong\r\n")
                               .serverSends("481 authentication failed\r\n"));
    env.AddAccount("auth", server.Port());
    // The account is switched to login with the user name and the wrong password that the script
    // expects word for word.
    auto settings = OpenServerSettings("auth");
    settings->SetAuthNeeded(true);
    settings->SetUserName("ann");
    // Without the stored password the script cannot be met, so the test ends here if writing it
    // fails.
    ASSERT_TRUE(settings->WritePassword("wrong"));

    EXPECT_TRUE(env.Run({FetchGroups("auth")}));
    // An empty Problems() means the client sent exactly what the script expects.
    EXPECT_EQ(server.Problems(), "");
    const std::string errors = env.Window.ErrorsText();
    EXPECT_TRUE(Contains(errors, "\r\nAfter passing password: 481 authentication failed (9)\r\n"))
        << errors;
    // A connection whose login failed is not kept.
    EXPECT_EQ(ConnectionRegistry().Count(), 0);
    // The password never reaches the log.
    for (const auto& line : env.Window.LogLines()) EXPECT_FALSE(Contains(line.Text, "wrong"));
    // The PASS command is logged exactly once, with the password replaced by asterisks.
    EXPECT_EQ(CountLines(env.Window.LogLines(), "AUTHINFO PASS ********"), 1);
}

TEST(TaskConnection, TwoTasksOnOneServerShareOneConnection)
{
    cTaskTestEnv env;
    // One greeting, then LIST for the first task and GROUP for the second; a second connection
    // would find no greeting left in the script.
    cFakeNntpServer server(GroupsList(cNntpScript().serverSends(Greeting))
                               .expectClient("GROUP alt.test\r\n")
                               .serverSends("211 0 5 4 alt.test\r\n"));
    env.AddAccount("shared", server.Port());
    env.Subscribe("shared", "alt.test");
    EXPECT_FALSE(env.Run({FetchGroups("shared"), FetchHeaders("shared", "alt.test")}));
    EXPECT_EQ(server.Problems(), "");
    // The greeting is logged once, so the second task did not open a connection of its own.
    EXPECT_EQ(CountLines(env.Window.LogLines(), "200 news.example ready"), 1);
    EXPECT_EQ(ConnectionRegistry().Count(), 0);  // no main window on that server
}

TEST(TaskConnection, MainWindowKeepsTheConnectionOfItsServer)
{
    cTaskTestEnv env;
    cFakeNntpServer server(GroupsList(cNntpScript().serverSends(Greeting)));
    env.AddAccount("kept", server.Port());
    // With the main window on this server, its connection outlives the queue.
    env.MainWindow.Server = "kept";
    EXPECT_FALSE(env.Run({FetchGroups("kept")}));
    {
        auto& registry = ConnectionRegistry();
        // The registry's entries are indexed only while its lock is held.
        auto guard = registry.Lock();
        int index = -1;
        // The kept entry is found by server name and the main window's tag; it has one use and is
        // still connected.
        ASSERT_TRUE(registry.IndexOfKeyAndTag("kept", MainFormTag, index));
        EXPECT_EQ(registry[index].Uses, 1);
        EXPECT_TRUE(registry[index].Holder->Connected());
    }
    // Moving to another server's folders closes it.
    env.MainWindow.Server = "elsewhere";
    // Once the main window shows another server, releasing drops the entry, leaving the registry
    // empty.
    ReleaseMainFormConnection("kept");
    EXPECT_EQ(ConnectionRegistry().Count(), 0);
    EXPECT_EQ(server.Problems(), "");
}

TEST(TaskConnection, AKeptConnectionServesTheNextTaskWithoutANewGreeting)
{
    cTaskTestEnv env;
    // One greeting and two LIST exchanges, so the second run must reuse the first run's
    // connection.
    cFakeNntpServer server(GroupsList(GroupsList(cNntpScript().serverSends(Greeting))));
    env.AddAccount("kept", server.Port());
    env.MainWindow.Server = "kept";
    EXPECT_FALSE(env.Run({FetchGroups("kept")}));
    EXPECT_FALSE(env.Run({FetchGroups("kept")}));
    EXPECT_EQ(CountLines(env.Window.LogLines(), "200 news.example ready"), 1);
    // The window leaves the server so that the release closes the connection before the test ends.
    env.MainWindow.Server.clear();
    ReleaseMainFormConnection("kept");
    EXPECT_EQ(server.Problems(), "");
}

TEST(TaskConnection, AnErrorStopsTheQueueAndLaterTasksNeverConnect)
{
    cTaskTestEnv env;
    env.AddAccount("nohost", 0);
    // This server exists only to show that no client ever reaches it.
    cFakeNntpServer unused(cNntpScript().serverSends(Greeting));
    env.AddAccount("later", unused.Port());
    auto later = FetchGroups("later");
    EXPECT_TRUE(env.Run({FetchGroups("nohost"), later}));
    // The second row stays not run, and its task never set a status.
    EXPECT_EQ(CurrentTaskQueue()->Rows()[1].State, tsNotRun);
    EXPECT_TRUE(later->LastStatus().empty());
    EXPECT_TRUE(env.Window.LogLines().empty());
    // The fake server's only problem is that no client connected.
    EXPECT_EQ(unused.Problems(), "no client connected\n");
}

TEST(TaskConnection, ATimeOutIsReportedWithCategoryZero)
{
    cTaskTestEnv env;
    // The server sends its greeting and expects LIST, then stalls instead of replying.
    cFakeNntpServer server(cNntpScript().serverSends(Greeting).expectClient("LIST\r\n").stall(2500));
    env.AddAccount("slow", server.Port());
    // Both the account's time-out and, below, the task's first-line limit are set to one.
    OpenServerSettings("slow")->SetTimeout(1);
    auto task = FetchGroups("slow");
    task->ReplyLimits.FirstLineSeconds = 1;  // a list may be slow to start, but not this slow
    EXPECT_TRUE(env.Run({task}));
    // A time-out is reported with category 0 after its text.
    EXPECT_TRUE(Contains(env.Window.ErrorsText(),
                         "\r\nA timeout has occured while reading from socket. (0)\r\n"))
        << env.Window.ErrorsText();
}
