// The group list task: the file, the status texts, the failures.

#include "TaskTestEnv.h"

#include "support/FakeNntpServer.h"
#include "tasks/unitTask_FetchGroups.h"

using namespace tasktest;

namespace {
const std::string Greeting = "200 news.example ready\r\n";

// Builds a group list task for server; the group name and flag are the fixed ones passed to
// SetTaskInfo.
std::shared_ptr<cTask_FetchGroups> FetchGroups(const std::string& server)
{
    auto task = std::make_shared<cTask_FetchGroups>();
    task->SetTaskInfo(server, "(all groups)", false);
    return task;
}

// Builds a 215 reply with one line per group, group.1 to group.N, each followed by "10 1 y". The
// reply ends with the lone "." line, so ListReply(3) lists group.1 to group.3.
std::string ListReply(int groups)
{
    std::string reply = "215 list follows\r\n";
    for (int i = 1; i <= groups; ++i) reply += "group." + std::to_string(i) + " 10 1 y\r\n";
    return reply + ".\r\n";
}
}  // namespace

TEST(FetchGroups, WritesOneNamePerLineAndReportsTheCount)
{
    cTaskTestEnv env;
    cFakeNntpServer server(
        cNntpScript().serverSends(Greeting).expectClient("LIST\r\n").serverSends(ListReply(4500)));
    env.AddAccount("srv", server.Port());
    auto task = FetchGroups("srv");
    // Run returns false when the run succeeded; the two failure tests below expect true.
    EXPECT_FALSE(env.Run({task}));
    EXPECT_EQ(server.Problems(), "");

    const std::string file = ReadFile(GroupsListFile("srv"));
    EXPECT_TRUE(file.starts_with("group.1\r\ngroup.2\r\n"));
    EXPECT_TRUE(file.ends_with("\r\ngroup.4500\r\n"));
    // 4500 line ends means exactly one name per line: no header, no blank line, and the "10 1 y"
    // fields left out.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 4500);
    EXPECT_EQ(task->LastStatus(), "4500 groups fetched on account srv");

    // Progress is counted in hundreds, coalesced, and ends with the total.
    std::vector<std::string> counts;
    for (const auto& status : env.Window.StatusTexts())
        if (status.ends_with(" groups fetched")) counts.push_back(status);
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back(), "4500 groups fetched");
    // Every count shown must be a multiple of 100. The final 4500 is one as well, so the total
    // passes the same check.
    for (const auto& status : counts)
        EXPECT_EQ(std::stoi(status) % 100, 0) << status;
}

TEST(FetchGroups, AFailedListLeavesTheOldFileAndShowsNoCount)
{
    cTaskTestEnv env;
    cFakeNntpServer server(cNntpScript()
                               .serverSends(Greeting)
                               .expectClient("LIST\r\n")
                               .serverSends("503 program fault\r\n"));
    env.AddAccount("srv", server.Port());
    // The old file is written before the run so the test can show that the failed LIST left it as
    // it was.
    WriteFile(GroupsListFile("srv"), "old.group\r\n");
    EXPECT_TRUE(env.Run({FetchGroups("srv")}));
    EXPECT_EQ(ReadFile(GroupsListFile("srv")), "old.group\r\n");
    // No status may mention a count at all, not even 0, when LIST failed.
    for (const auto& status : env.Window.StatusTexts())
        EXPECT_EQ(status.find("groups fetched"), std::string::npos) << status;
    EXPECT_NE(env.Window.ErrorsText().find("\r\n503 program fault (5)\r\n"), std::string::npos);
}

TEST(FetchGroups, AFileThatCannotBeWrittenIsReported)
{
    cTaskTestEnv env;
    cFakeNntpServer server(
        cNntpScript().serverSends(Greeting).expectClient("LIST\r\n").serverSends(ListReply(3)));
    env.AddAccount("srv", server.Port());
    // A directory at the list file's path makes the write fail, while the LIST itself succeeds.
    std::filesystem::create_directory(GroupsListFile("srv"));  // a directory stands in the way
    EXPECT_TRUE(env.Run({FetchGroups("srv")}));
    EXPECT_NE(env.Window.ErrorsText().find("\r\nWhile saving groups list to server srv: '"),
              std::string::npos)
        << env.Window.ErrorsText();
}
