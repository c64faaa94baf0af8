// Fetching older headers: step by step below what the store holds, the
// store ends byte for byte as one fetch of everything (read marks set on
// the way included), "LastFetchedHeader" stays, the window is told; with
// nothing older the run says so after GROUP; a refused XOVER stores nothing.

#include "TaskTestEnv.h"

#include "support/FakeNntpServer.h"
#include "tasks/unitTask_FetchHeaders.h"

using namespace tasktest;

namespace {
const std::string Greeting = "200 news.example ready\r\n";

std::string N(int64_t n) { return std::to_string(n); }

std::shared_ptr<cTask_FetchHeaders> Fetch(bool older)
{
    auto task = std::make_shared<cTask_FetchHeaders>();
    task->SetTaskInfo("srv", "alt.test", true);
    task->SetOlder(older);
    return task;
}

cNntpScript SelectGroup(int64_t low, int64_t high)
{
    return cNntpScript()
        .serverSends(Greeting)
        .expectClient("GROUP alt.test\r\n")
        .serverSends("211 " + N(high - low + 1) + " " + N(low) + " " + N(high) + " alt.test\r\n");
}

std::string Overview(int64_t number, const std::string& subject)
{
    return N(number) + "\t" + subject + "\tAnn <ann@example.org>\tFri, 2 Jan 2004 15:04:05 +0000\t<" +
           N(number) + "@example.org>\t\t1234\t20\r\n";
}

// The overview of first..last, and of any extra numbers after them.
cNntpScript Overviews(cNntpScript script, int64_t first, int64_t last, std::initializer_list<int64_t> extra = {})
{
    std::string reply = "224 overview follows\r\n";
    for (int64_t n = first; n <= last; ++n) reply += Overview(n, "Subject " + N(n));
    for (int64_t n : extra) reply += Overview(n, "Sent again");
    return script.expectClient("XOVER " + N(first) + "-" + N(last) + "\r\n").serverSends(reply + ".\r\n");
}

void MarkRead(std::initializer_list<int64_t> numbers)
{
    cMailboxHandle store;
    ASSERT_TRUE(GetMailboxForFile(GroupStorePath("srv", "alt.test"), store));
    cMessageList records;
    ASSERT_TRUE(store->GetArticlesList(records));
    for (int64_t n : numbers)
        for (cMessageRef& msg : records)
            if (msg->ArticleNumber == n) {
                msg->Read = 1;
                ASSERT_TRUE(store->ModifyMessage_Soft(msg.get()));
            }
    DereferenceMailbox(store);
}

std::string StoreBytes()
{
    const std::string index = GroupStorePath("srv", "alt.test");
    return ReadFile(index) + "|" + ReadFile(BodyFileName(index));
}

}  // namespace

// Articles 1..8 of the group (plain numbers, and past 2^32, where the
// store's number base has to move down with the older ones).
TEST(FetchOlderHeaders, StepByStepTheStoreEndsAsOneFetchOfEverything)
{
    for (const int64_t offset : {int64_t{0}, int64_t{1} << 32}) {
        SCOPED_TRACE(offset);
        const auto n = [offset](int64_t i) { return offset + i; };
        std::string allAtOnce;
        {
            cFakeNntpServer server(Overviews(SelectGroup(n(1), n(8)), n(1), n(8)));
            cFetchEnv env(server.Port());
            OpenServerSettings("srv")->SetDownloadLimitExists(false);
            ASSERT_FALSE(env.Run({Fetch(false)})) << env.Window.ErrorsText();
            EXPECT_EQ(server.Problems(), "");
            MarkRead({n(7), n(2)});
            allAtOnce = StoreBytes();
        }

        cFakeNntpServer newest(Overviews(SelectGroup(n(1), n(8)), n(6), n(8)));
        cFetchEnv env(newest.Port());
        OpenServerSettings("srv")->SetDownloadLimit(3);
        auto task = Fetch(false);
        ASSERT_FALSE(env.Run({task})) << env.Window.ErrorsText();
        EXPECT_EQ(newest.Problems(), "");
        EXPECT_EQ(task->LastStatus(), "3 of 8 new headers fetched; 5 older ones were left on the server "
                                      "(Fetch older headers gets them)");
        MarkRead({n(7)});

        struct cStep {
            int64_t First, Last;  // the XOVER range; none when First is 0
            bool OnScreen;
            const char* Status;
        } const steps[] = {
            {3, 5, true, "3 of 5 older headers fetched; 2 older ones are still on the server "
                         "(Fetch older headers gets them)"},
            {1, 2, false, "2 older message(s)"},
            {0, 0, false, "No older messages on the server"},
        };
        for (const cStep& step : steps) {
            SCOPED_TRACE(step.Status);
            cNntpScript script = SelectGroup(n(1), n(8));
            // The server sends a held article again: the store keeps its own.
            if (step.First) script = Overviews(script, n(step.First), n(step.Last), {n(7)});
            cFakeNntpServer server(script);
            env.Repoint(server.Port());
            env.MainWindow.Server = step.OnScreen ? "srv" : "";
            env.MainWindow.Group = step.OnScreen ? "alt.test" : "";
            env.MainWindow.Rebuilds.clear();
            env.MainWindow.News.clear();
            task = Fetch(true);
            ASSERT_FALSE(env.Run({task})) << env.Window.ErrorsText();
            EXPECT_EQ(server.Problems(), "");
            EXPECT_EQ(task->LastStatus(), step.Status);
            EXPECT_EQ(env.MainWindow.StatusBar, step.Status);
            EXPECT_EQ(LastFetched(), n(8));
            EXPECT_EQ(env.MainWindow.Rebuilds.size(), step.OnScreen ? 1u : 0u);
            const std::vector<std::string> news = {"srv/alt.test +" + N(step.Last - step.First + 1)};
            EXPECT_EQ(env.MainWindow.News, step.OnScreen || !step.First ? std::vector<std::string>{} : news);
        }
        MarkRead({n(2)});
        EXPECT_EQ(StoreBytes(), allAtOnce);
        EXPECT_EQ(StoredNumbers(), (std::vector<int64_t>{n(1), n(2), n(3), n(4), n(5), n(6), n(7), n(8)}));
    }
}

// Nothing held yet: the older headers end where the fetch of new ones
// started, and a refused XOVER leaves the store and the count as they were.
TEST(FetchOlderHeaders, WithNothingHeldTheyEndAtTheLastFetchedAndARefusalStoresNothing)
{
    cFakeNntpServer server(SelectGroup(1, 20)
                               .expectClient("XOVER 8-10\r\n")
                               .serverSends("503 overview is down\r\n"));
    cFetchEnv env(server.Port());
    auto settings = OpenServerSettings("srv");
    settings->SetLastFetchedHeader("alt.test", 10);
    settings->SetDownloadLimit(3);
    EXPECT_TRUE(env.Run({Fetch(true)}));
    EXPECT_EQ(server.Problems(), "");
    EXPECT_NE(env.Window.ErrorsText().find("503 overview is down"), std::string::npos) << env.Window.ErrorsText();
    EXPECT_TRUE(StoredNumbers().empty());
    EXPECT_EQ(LastFetched(), 10);
    EXPECT_TRUE(env.MainWindow.News.empty());
}
