/*
 * Runs tasks through the shared task queue and waits for them on the command's thread. RunTasks
 * installs a window factory that hands the queue a cConsoleTasksWindow living on its own stack,
 * queues the tasks, then blocks in WaitUntilEnded until the queue reports that it stopped or
 * closed. After a stop, it prints the queue's errors log and dismisses the queue on the UI thread.
 * It then waits for the task threads and clears the factory before the window goes out of scope.
 */
#include "app/cliTasks.h"

#include "platform/unitPlatform.h"
#include "tasks/unitTaskListeners.h"
#include "tasks/unitTaskThreads.h"

#include <condition_variable>
#include <mutex>

namespace {
// Text of CR LF lines, printed with the console's line ends.
void PrintLines(std::FILE* out, const std::string& text)
{
    for (char c : text)
        if (c != '\r') std::fputc(c, out);
}

// The console's tasks window. Its methods run on whichever thread holds
// the console platform's hand-over lock.
class cConsoleTasksWindow : public cTasksWindowListener {
public:
    explicit cConsoleTasksWindow(cCliContext& ctx) : Ctx(ctx) {}

    void OnStatus(const std::string& text) override
    {
        if (!Ctx.StderrIsTerminal) return;
        // "\r\033[K" returns to the start of the line and erases it, so each status overwrites the
        // last one on a single terminal line.
        std::fprintf(Ctx.Err, "\r\033[K%s", text.c_str());
        std::fflush(Ctx.Err);
        StatusShown = true;
    }
    void OnLogLine(const cLogLine& line) override
    {
        // A log line would otherwise be appended to the status text; the newline closes that line
        // first.
        EndStatusLine();
        const char* mark = line.Colour == LogColourReceived ? "< "
                           : line.Colour == LogColourSent   ? "> "
                                                            : "  ";
        std::fprintf(Ctx.Err, "%s%s\n", mark, line.Text.c_str());
    }
    void OnErrorReport(const std::string&) override { EndStatusLine(); }
    // A stop counts as a failure, a close as a success.
    void OnQueueStopped() override { Finish(true); }
    void OnQueueClosed() override { Finish(false); }

    // Waits until the queue has ended; true when it stopped on an error.
    bool WaitUntilEnded()
    {
        std::unique_lock lock(Mutex);
        Ended.wait(lock, [this] { return Done; });
        return Failed;
    }

private:
    void EndStatusLine()
    {
        if (!StatusShown) return;
        std::fputc('\n', Ctx.Err);
        StatusShown = false;
    }
    void Finish(bool failed)
    {
        EndStatusLine();
        std::lock_guard lock(Mutex);
        // Only the first end counts; a later stop or close changes nothing.
        if (Done) return;
        Done = true;
        Failed = failed;
        Ended.notify_all();
    }

    cCliContext& Ctx;
    bool StatusShown = false;
    std::mutex Mutex;
    std::condition_variable Ended;
    bool Done = false;
    bool Failed = false;
};
}  // namespace

int RunTasks(cCliContext& ctx, const std::vector<std::shared_ptr<cTask>>& tasks)
{
    // An empty list returns ceOK without installing the window or waiting.
    if (tasks.empty()) return ceOK;
    cConsoleTasksWindow window(ctx);
    SetTasksWindowFactory([&](cTaskQueue&, bool) { return &window; });
    for (const auto& task : tasks) task->AddToQueue();
    const bool failed = window.WaitUntilEnded();
    if (failed) {
        // Both the errors log and the dismissal of the queue go through RunOnUiThread.
        Platform().RunOnUiThread([&] {
            if (auto queue = CurrentTaskQueue()) PrintLines(ctx.Err, queue->ErrorsLog());
            DismissTaskQueue();
        });
    }
    WaitForTaskThreads();
    SetTasksWindowFactory(nullptr);
    return failed ? ceFailed : ceOK;
}
