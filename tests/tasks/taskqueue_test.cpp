// The queue: order, stop request, stop after an error, the logs and the
// saved file.

#include "TaskTestEnv.h"

#include "tasks/unitTaskLog.h"
#include "tasks/unitTask_FetchBody.h"
#include "tasks/unitTask_FetchGroups.h"
#include "tasks/unitTask_FetchHeaders.h"
#include "tasks/unitTask_PostMessage.h"

#include <future>

using namespace tasktest;

namespace {
// A task that needs no server: its body runs on the task's thread and may
// wait for the test.
class cScriptedTask : public cTask {
public:
    // Keeps the body to run once the queue starts the task.
    explicit cScriptedTask(std::function<void(cScriptedTask&)> body) : Body(std::move(body)) {}
    // Marks the task running and as having run, then runs the body on the task's thread. It ends
    // the task whatever the body did. A Fail in the body sets the error flag, so the result is
    // false for a failed task.
    bool BeginOperations() override
    {
        SetState(tsRunning);
        Ran = true;
        Body(*this);
        Terminate();
        return !ErrorFlag;
    }
    // The rows, error reports and saved log show this name.
    std::string GetDescription() const override { return "Scripted"; }
    // These forward to the task's own error, status and log calls so that a body can drive them.
    void Fail(const std::string& text) { ReportError(text); }
    void Status(const std::string& text) { SetStatus(text); }
    void Log(const std::string& text, eLogKind kind) { LogText(text, kind); }

    // Set on the task's thread and read by the test thread, hence atomic; false proves the queue
    // never started the task.
    std::atomic<bool> Ran{false};

private:
    std::function<void(cScriptedTask&)> Body;
};

std::shared_ptr<cScriptedTask> Scripted(const std::string& server,
                                        std::function<void(cScriptedTask&)> body = [](auto&) {})
{
    auto task = std::make_shared<cScriptedTask>(std::move(body));
    // Each scripted task works on group alt.test of the given server, which the saved log's row
    // shows.
    task->SetTaskInfo(server, "alt.test", true);
    return task;
}

// The state of each row, in row order.
std::vector<eTaskState> States(const cTaskQueue& queue)
{
    std::vector<eTaskState> states;
    for (const auto& row : queue.Rows()) states.push_back(row.State);
    return states;
}
}  // namespace

TEST(TaskQueue, RunsTasksOneAfterAnotherAndClosesAfterTheLast)
{
    cTaskTestEnv env;
    // Bodies run on task threads, so the order they record is guarded by the mutex.
    std::vector<std::string> order;
    std::mutex lock;
    // record gives a body that appends its name; the name is captured by value because record
    // returns long before the body runs.
    auto record = [&](const std::string& name) {
        return [&, name](cScriptedTask&) {
            std::lock_guard guard(lock);
            order.push_back(name);
        };
    };
    // Holds the queue past its end, when CurrentTaskQueue gives null, so its final states can
    // still be read.
    std::shared_ptr<cTaskQueue> seen;
    auto first = Scripted("a", [&](cScriptedTask& t) {
        record("first")(t);
        // The others wait in their rows while this one runs.
        Platform().RunOnUiThread([&] {
            seen = CurrentTaskQueue();
            EXPECT_EQ(States(*seen), (std::vector{tsRunning, tsQueued, tsQueued}));
            EXPECT_EQ(seen->CurrentRow(), 0);
        });
    });
    EXPECT_FALSE(env.Run({first, Scripted("b", record("second")), Scripted("c", record("third"))}));
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(States(*seen), (std::vector{tsFinished, tsFinished, tsFinished}));
    // One window is shown and closed once, after the last task.
    EXPECT_EQ(env.Window.Closes, 1);
    EXPECT_EQ(CurrentTaskQueue(), nullptr);
    EXPECT_EQ(env.WindowsShown, std::vector<bool>{true});
}

TEST(TaskQueue, StopRequestEndsTheQueueAfterTheRunningTask)
{
    cTaskTestEnv env;
    auto first = Scripted("a", [](cScriptedTask&) {
        // The stop is asked for from the UI thread while the first task runs. The queue lets that
        // task finish, starts no more and closes, since no error holds it open.
        Platform().RunOnUiThread([] { CurrentTaskQueue()->RequestStop(); });
    });
    auto second = Scripted("a"), third = Scripted("a");
    EXPECT_FALSE(env.Run({first, second, third}));
    EXPECT_TRUE(first->Ran);
    EXPECT_FALSE(second->Ran);
    EXPECT_FALSE(third->Ran);
    EXPECT_EQ(CurrentTaskQueue(), nullptr);
}

TEST(TaskQueue, AnErrorStopsTheQueueAndKeepsItOpenUntilDismissed)
{
    cTaskTestEnv env;
    auto failing = Scripted("news.example", [](cScriptedTask& t) { t.Fail("It broke"); });
    auto later = Scripted("news.example");
    // The middle task fails, and the last one is held back.
    EXPECT_TRUE(env.Run({Scripted("news.example"), failing, later}));
    EXPECT_FALSE(later->Ran);

    auto queue = CurrentTaskQueue();
    ASSERT_NE(queue, nullptr);
    // After an error the queue is both stopped and marked as asked to stop, and it stays current
    // until dismissed.
    EXPECT_TRUE(queue->Stopped());
    EXPECT_TRUE(queue->StopRequested());
    EXPECT_EQ(States(*queue), (std::vector{tsFinished, tsFailed, tsNotRun}));
    const std::string report = queue->ErrorsLog();
    EXPECT_EQ(env.Window.ErrorsText(), report);
    // The status bar carries the cause alone.
    EXPECT_EQ(env.MainWindow.StatusBar, "It broke");

    // Eight lines: the time is the locale's short date and short time.
    std::vector<std::string> lines;
    // getline splits at the line feed, so each line keeps its carriage return.
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "The following error has occurred:\r");
    EXPECT_TRUE(lines[1].starts_with("  Time: ")) << lines[1];
    // A twelve-hour time, so the line ends in AM or PM.
    EXPECT_TRUE(lines[1].ends_with(" AM\r") || lines[1].ends_with(" PM\r")) << lines[1];
    EXPECT_EQ(lines[2], "Server: news.example\r");
    EXPECT_EQ(lines[3], "  Task: Scripted\r");
    EXPECT_EQ(lines[4], "\r");
    EXPECT_EQ(lines[5], "It broke\r");
    EXPECT_EQ(lines[6], "*********** ---------------- ***********\r");
    EXPECT_EQ(lines[7], "\r");

    // Dismissing succeeds with no task running, and the held task still does not run.
    Platform().RunOnUiThread([] { EXPECT_TRUE(DismissTaskQueue()); });
    EXPECT_EQ(CurrentTaskQueue(), nullptr);
    EXPECT_FALSE(later->Ran);
}

TEST(TaskQueue, ATaskQueuedWhileAStoppedQueueIsShownStartsANewQueueOnceItIsDismissed)
{
    cTaskTestEnv env;
    EXPECT_TRUE(env.Run({Scripted("a", [](cScriptedTask& t) { t.Fail("first queue fails"); })}));
    auto waiting = Scripted("a");
    // Queued while the stopped queue is shown, the task waits instead of joining that queue.
    waiting->AddToQueue();
    WaitForTaskThreads();
    EXPECT_FALSE(waiting->Ran);
    EXPECT_EQ(CurrentTaskQueue()->Rows().size(), 1u);  // not added to the stopped queue

    // Dismissing starts a new queue for the waiting task, in a second window, and that queue ends
    // without error.
    Platform().RunOnUiThread([] { DismissTaskQueue(); });
    EXPECT_FALSE(env.Window.WaitForEnd());
    WaitForTaskThreads();
    EXPECT_TRUE(waiting->Ran);
    EXPECT_EQ(env.WindowsShown.size(), 2u);
}

// The stop after an error still happens; the user may then go on with the
// rest, and the tasks queued while the queue stood still follow them.
TEST(TaskQueue, RunTheRestRunsTheTasksAnErrorHeldBackThenThoseQueuedMeanwhile)
{
    cTaskTestEnv env;
    std::vector<std::string> order;
    std::mutex lock;
    auto named = [&](const std::string& name) {
        return Scripted("a", [&, name](cScriptedTask&) {
            std::lock_guard guard(lock);
            order.push_back(name);
        });
    };
    auto failing = Scripted("a", [](cScriptedTask& t) { t.Fail("It broke"); });
    auto second = named("second"), third = named("third"), meanwhile = named("meanwhile");
    EXPECT_TRUE(env.Run({failing, second, third}));
    // Queued while the failed queue stands, it does not add a row yet: the queue still has three.
    meanwhile->AddToQueue();
    auto queue = CurrentTaskQueue();
    EXPECT_EQ(States(*queue), (std::vector{tsFailed, tsNotRun, tsNotRun}));
    EXPECT_TRUE(queue->HasNotRun());

    // RunTheRest runs the held rows in order, then the task queued meanwhile as a fourth row, and
    // closes the queue once all succeed.
    Platform().RunOnUiThread([&] { queue->RunTheRest(); });
    EXPECT_FALSE(env.Window.WaitForEnd());
    WaitForTaskThreads();
    EXPECT_EQ(order, (std::vector<std::string>{"second", "third", "meanwhile"}));
    EXPECT_EQ(States(*queue), (std::vector{tsFailed, tsFinished, tsFinished, tsFinished}));
    EXPECT_EQ(CurrentTaskQueue(), nullptr);
}

// Closing the window does not lose what did not run: the next queue shows
// it, not run, until the user runs or clears it.
TEST(TaskQueue, NotRunTasksOutliveTheirQueueUntilCleared)
{
    cTaskTestEnv env;
    auto held = Scripted("a");
    // The first task fails, so held stays not run; dismissing closes that queue.
    EXPECT_TRUE(env.Run({Scripted("a", [](cScriptedTask& t) { t.Fail("It broke"); }), held}));
    Platform().RunOnUiThread([] { DismissTaskQueue(); });

    std::vector<eTaskState> seen;
    std::vector<std::string> names;
    // Seen on the UI thread inside the next queue, the held row comes first, not run, before this
    // running task; ClearNotRun then drops it.
    auto next = Scripted("b", [&](cScriptedTask&) {
        Platform().RunOnUiThread([&] {
            auto queue = CurrentTaskQueue();
            seen = States(*queue);
            for (const auto& row : queue->Rows()) names.push_back(row.Server);
            queue->ClearNotRun();
        });
    });
    EXPECT_FALSE(env.Run({next}));
    EXPECT_EQ(seen, (std::vector{tsNotRun, tsRunning}));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(held->Ran);

    // Cleared: the queue after that starts with its own task alone.
    auto last = Scripted("c", [&](cScriptedTask&) {
        Platform().RunOnUiThread([&] { seen = States(*CurrentTaskQueue()); });
    });
    EXPECT_FALSE(env.Run({last}));
    EXPECT_EQ(seen, (std::vector{tsRunning}));
    EXPECT_FALSE(held->Ran);
}

// The rows name what each task works on, after the task's own name. The
// tasks wait behind a failed one, so none of them runs.
TEST(TaskQueue, RowsNameTheGroupSubjectOrServerOfTheirTask)
{
    cTaskTestEnv env;
    // One article serves both the body fetch and the post; only its subject shows in the rows.
    const cMessageRef article = cMessageRef::Adopt(NewMessage(false));
    article->Subject = "Re: Holiday photos";
    auto body = std::make_shared<cTask_FetchBody>();
    body->SetTaskInfo("news.example", "alt.photos", false);
    body->SetMessage(article.get());
    auto headers = std::make_shared<cTask_FetchHeaders>();
    headers->SetTaskInfo("news.example", "alt.photos", false);
    auto groups = std::make_shared<cTask_FetchGroups>();
    groups->SetTaskInfo("news.example", "(all groups)", false);
    auto post = std::make_shared<cTask_PostMessage>();
    post->SetTaskInfo("news.example", "alt.test", true);
    post->SetMessage(article.get(), LocalFolderPath("Unsent"));

    // The failing first task keeps the others from running, so only their row names are checked.
    EXPECT_TRUE(env.Run({Scripted("a", [](cScriptedTask& t) { t.Fail("It broke"); }), body, headers,
                         groups, post}));
    std::vector<std::string> names;
    for (const auto& row : CurrentTaskQueue()->Rows()) names.push_back(row.Task);
    // The body fetch and the post name the subject, the header fetch names the group, and the
    // group fetch names the server.
    EXPECT_EQ(names, (std::vector<std::string>{"Scripted", "Fetch body: Re: Holiday photos",
                                               "Fetch headers: alt.photos", "Fetch groups: news.example",
                                               "Post message: Re: Holiday photos"}));
}

TEST(TaskQueue, CannotBeDismissedWhileATaskRuns)
{
    cTaskTestEnv env;
    // started tells the test that the body is inside, and the gate keeps it there until released.
    std::promise<void> release;
    auto gate = release.get_future().share();
    std::promise<void> started;
    auto task = Scripted("a", [&](cScriptedTask&) {
        started.set_value();
        gate.wait();
    });
    task->AddToQueue();
    started.get_future().wait();
    bool dismissed = true;
    // Dismissing on the UI thread while the task waits in its body is refused.
    Platform().RunOnUiThread([&] { dismissed = DismissTaskQueue(); });
    EXPECT_FALSE(dismissed);
    // Releasing the gate lets the task end, and the queue then finishes without error.
    release.set_value();
    EXPECT_FALSE(env.Window.WaitForEnd());
}

TEST(TaskQueue, CommunicationsLogKeepsKindsAndStartsAgainWhenFull)
{
    // A queue on its own, with no window or tasks, is enough to test the log.
    cTaskQueue queue;
    // The trailing line break is dropped from the stored text.
    queue.AddLogLine("200 news.example ready\r\n", lkReceived);
    queue.AddLogLine("GROUP alt.test", lkSent);
    queue.AddLogLine("own line", lkTask);
    ASSERT_EQ(queue.CommunicationsLog().size(), 3u);
    EXPECT_EQ(queue.CommunicationsLog()[0].Text, "200 news.example ready");
    // Each kind keeps its own colour value, so received, sent and task lines differ.
    EXPECT_EQ(queue.CommunicationsLog()[0].Colour, 0x008000);
    EXPECT_EQ(queue.CommunicationsLog()[1].Colour, 0xFF0000);
    EXPECT_EQ(queue.CommunicationsLog()[2].Colour, 0x000000);

    // Fills the log to MaxCommunicationsLogLines; with three lines already in it, the loop adds
    // the maximum minus three.
    for (size_t i = queue.CommunicationsLog().size(); i < MaxCommunicationsLogLines; ++i)
        queue.AddLogLine("x", lkTask);
    // A line added to a full log clears it first, so that line is the only one left.
    queue.AddLogLine("first after clearing", lkReceived);
    ASSERT_EQ(queue.CommunicationsLog().size(), 1u);
    EXPECT_EQ(queue.CommunicationsLog()[0].Text, "first after clearing");
}

TEST(TaskQueue, SavedLogsMatchTheGoldenFile)
{
    cTaskTestEnv env;
    // Three exchange lines logged before the failure give the golden file its communications log.
    auto failing = Scripted("news.example", [](cScriptedTask& t) {
        t.Log("200 news.example ready", lkReceived);
        t.Log("GROUP alt.test", lkSent);
        t.Log("411 No such group", lkReceived);
        t.Fail("411 No such group (4)");
    });
    // Made directly so that its server is other and its group is all groups.
    auto later = std::make_shared<cScriptedTask>([](cScriptedTask&) {});
    later->SetTaskInfo("other", "(all groups)", false);
    EXPECT_TRUE(env.Run({Scripted("news.example"), failing, later}));

    // The given stamp ends the text, while the report's time inside it comes from the clock.
    std::string saved = CurrentTaskQueue()->LogsText("12/24/2026 9:05:07 AM");
    // The report's time is the clock's; the golden file has a fixed one.
    const size_t at = saved.find("  Time: ") + 8;
    saved.replace(at, saved.find('\r', at) - at, "12/24/2026 9:05 AM");
    EXPECT_EQ(saved, ReadFile(SourceFile("tests/tasks/golden/saved_log.txt")));
    // A running row gets a Running mark after its last tab. Each empty log leaves its heading and
    // a blank line, and the stamp closes the text.
    EXPECT_EQ(SavedLogsText({{"s", "g", "Fetch headers", true}}, {}, "", "t"),
              "Running tasks:\r\ns\tg\tFetch headers\t [Running]\r\n\r\nCommunications log:\r\n"
              "\r\nErrors log:\r\n\r\nEnd of log file (t)\r\n");

    std::string error;
    // On failure the error text is printed with the assertion.
    ASSERT_TRUE(CurrentTaskQueue()->SaveToFile(env.Dir + "log.txt", error)) << error;
    const std::string written = ReadFile(env.Dir + "log.txt");
    // The finished first row has nothing after its last tab, unlike the running row above.
    EXPECT_TRUE(written.starts_with("Running tasks:\r\nnews.example\talt.test\tScripted\t\r\n"));
    EXPECT_TRUE(written.find("\r\nEnd of log file (") != std::string::npos);
}
