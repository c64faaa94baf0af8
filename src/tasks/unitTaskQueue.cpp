/*
 * Keeps the one queue of background tasks: rows with their states, the current row, the error and
 * stop flags, status, progress and logs, each change passed on to the window listener when one is
 * set. EnqueueTask creates the queue on first use, seeds it with rows a closed queue left over,
 * and starts a task when none is current. RunNextTask runs again as tasks end: it picks the first
 * queued row, turns queued rows into not-run rows after an error, or closes the queue. While a
 * queue is stopped by an error, new tasks wait in gPending until RunTheRest or DismissTaskQueue
 * feeds them through EnqueueTask.
 */
#include "tasks/unitTaskQueue.h"

#include "config/unitSafeFileWrite.h"
#include "model/unitDateFormat.h"
#include "tasks/unitTask.h"
#include "tasks/unitTaskListeners.h"

#include <utility>

namespace {
// The queue CurrentTaskQueue hands out; Close resets it only when it is that queue.
std::shared_ptr<cTaskQueue> gQueue;

// A task queued while the queue was stopped after an error, with the show-window flag it came
// with.
struct cPendingTask {
    std::shared_ptr<cTask> Task;
    bool ShowWindow;
};
std::vector<cPendingTask> gPending;
// Not-run rows of closed queues, for the next queue.
std::vector<cTaskRow> gLeftOver;
}  // namespace

int cTaskQueue::AddRow(const std::shared_ptr<cTask>& task, const std::string& server,
                       const std::string& newsgroup, const std::string& description)
{
    // The row holds a shared reference to the task (Owner) until the row is cancelled or the queue
    // closes.
    Rows_.push_back({server, newsgroup, description, tsQueued, task});
    const int row = int(Rows_.size()) - 1;
    if (Listener) Listener->OnRowAdded(row);
    return row;
}

int cTaskQueue::AddNotRunRow(cTaskRow row)
{
    // Whatever state the row had in its closed queue, it comes back here as not run.
    row.State = tsNotRun;
    Rows_.push_back(std::move(row));
    const int index = int(Rows_.size()) - 1;
    if (Listener) Listener->OnRowAdded(index);
    return index;
}

void cTaskQueue::SetRowState(int row, eTaskState state)
{
    // An index out of range, such as -1 for no current row, is ignored and no listener is told.
    if (row < 0 || row >= int(Rows_.size())) return;
    Rows_[size_t(row)].State = state;
    if (Listener) Listener->OnRowChanged(row);
}

void cTaskQueue::SetStatus(const std::string& text)
{
    Status = text;
    if (Listener) Listener->OnStatus(text);
}

void cTaskQueue::SetProgress(int32_t position)
{
    Position = position;
    if (Listener) Listener->OnProgress(Position, Maximum);
}

void cTaskQueue::SetProgressMax(int32_t maximum)
{
    Maximum = maximum;
    if (Listener) Listener->OnProgress(Position, Maximum);
}

void cTaskQueue::AddLogLine(const std::string& text, eLogKind kind)
{
    // At MaxCommunicationsLogLines lines the log is emptied rather than trimmed, and the window
    // hears of it before the new line.
    if (Log.size() >= MaxCommunicationsLogLines) {
        Log.clear();
        if (Listener) Listener->OnLogCleared();
    }
    Log.push_back({LogLineText(text), LogKindColour(kind)});
    if (Listener) Listener->OnLogLine(Log.back());
}

void cTaskQueue::AddErrorReport(const std::string& report)
{
    Errors += report;
    // The flag makes the next RunNextTask hold back every queued row.
    Error = true;
    if (Listener) Listener->OnErrorReport(report);
}

void cTaskQueue::RequestStop() { Stop = true; }

void cTaskQueue::AbortRunning()
{
    Stop = true;
    if (Current < 0) return;
    // Only the current row's task is aborted; a row whose Owner was dropped has none to abort.
    if (const auto& task = Rows_[size_t(Current)].Owner) task->Abort();
}

int cTaskQueue::NextQueuedRow() const
{
    for (size_t i = 0; i < Rows_.size(); ++i)
        if (Rows_[i].State == tsQueued && int(i) != Current) return int(i);
    return -1;
}

std::shared_ptr<cTask> cTaskQueue::NextTask() const
{
    // With no current row this gives null, even while rows are queued.
    const int next = Error || Stop || Current < 0 ? -1 : NextQueuedRow();
    return next < 0 ? nullptr : Rows_[size_t(next)].Owner;
}

bool cTaskQueue::HasNotRun() const
{
    for (const auto& row : Rows_)
        if (row.State == tsNotRun) return true;
    return false;
}

void cTaskQueue::RunTheRest()
{
    for (size_t i = 0; i < Rows_.size(); ++i)
        if (Rows_[i].State == tsNotRun) SetRowState(int(i), tsQueued);
    if (Current >= 0) return;  // they follow the running task
    Error = false;
    Stop = false;
    // Error is already cleared, so EnqueueTask no longer sees a stopped queue and adds each task
    // here instead of parking it again; the first of them starts the queue.
    for (auto& pending : std::exchange(gPending, {})) EnqueueTask(pending.Task, pending.ShowWindow);
    if (Current < 0) RunNextTask();
}

void cTaskQueue::ClearNotRun()
{
    for (size_t i = 0; i < Rows_.size(); ++i) {
        if (Rows_[i].State != tsNotRun) continue;
        // The task is let go; the row stays, shown as cancelled.
        Rows_[i].Owner.reset();
        SetRowState(int(i), tsCancelled);
    }
}

// Called when the first task was queued and whenever a task has ended.
void cTaskQueue::RunNextTask()
{
    if (Error) {
        // The tasks still waiting do not run now; the window stays open so
        // the report can be read and saved, and the rest run if wanted.
        Stop = true;
        // Current becomes -1 before the window is told, and from here Stopped() is true.
        const int ended = std::exchange(Current, -1);
        if (Listener && ended >= 0) Listener->OnRowChanged(ended);
        for (size_t i = 0; i < Rows_.size(); ++i)
            if (Rows_[i].State == tsQueued) SetRowState(int(i), tsNotRun);
        if (Listener) Listener->OnQueueStopped();
        return;
    }
    const int next = NextQueuedRow();
    // The last task ended (nothing queued) or a stop was requested: the queue closes, and rows
    // still queued lose their task.
    if (Current >= 0 && (Stop || next < 0)) {
        Current = -1;
        Close();
        return;
    }
    if (next < 0) return;  // only rows that may not run
    const int ended = std::exchange(Current, next);
    if (Listener && ended >= 0) Listener->OnRowChanged(ended);
    StartCurrent();
}

void cTaskQueue::StartCurrent()
{
    if (Listener) Listener->OnRowChanged(Current);
    // A copy of the reference keeps the task alive through Resume.
    auto task = Rows_[size_t(Current)].Owner;
    if (task) task->Resume();
}

void cTaskQueue::Close()
{
    for (auto& row : Rows_) {
        // Only not-run rows that still own their task carry over; every row gives up its task.
        if (row.State == tsNotRun && row.Owner) gLeftOver.push_back(row);
        row.Owner.reset();
    }
    cTasksWindowListener* window = std::exchange(Listener, nullptr);
    if (window) window->OnQueueClosed();
    // This may drop the last reference to this queue, so nothing here touches it afterwards.
    if (gQueue.get() == this) gQueue.reset();
}

std::string cTaskQueue::LogsText(const std::string& time) const
{
    std::vector<cSavedTaskRow> rows;
    for (const auto& row : Rows_)
        rows.push_back({row.Server, row.Newsgroup, row.Task, row.State == tsRunning});
    return SavedLogsText(rows, Log, Errors, time);
}

bool cTaskQueue::SaveToFile(const std::string& path, std::string& error) const
{
    return WriteFileReplacing(path, LogsText(FormatShortDateLongTime(LocalNow())), error);
}

std::shared_ptr<cTaskQueue> CurrentTaskQueue() { return gQueue; }

void EnqueueTask(const std::shared_ptr<cTask>& task, bool showWindow)
{
    if (gQueue && gQueue->Stopped()) {
        gPending.push_back({task, showWindow});
        return;
    }
    // Two callers hold the queue before Close can run: this one and DismissTaskQueue.
    auto queue = gQueue;  // held for the call: the queue may close inside it
    if (!queue) {
        queue = gQueue = std::make_shared<cTaskQueue>();
        queue->SetWindow(CreateTasksWindow(*queue, showWindow));
        // Left-over rows come ahead of the new task as not-run rows, and each task learns its
        // place in the new queue.
        for (auto& row : std::exchange(gLeftOver, {})) {
            // The owner is copied before the row is moved away.
            auto kept = row.Owner;
            kept->JoinQueue(queue, queue->AddNotRunRow(std::move(row)));
        }
    }
    const int row = queue->AddRow(task, task->TaskServerName(), task->TaskNewsgroup(),
                                  task->RowDescription());
    task->JoinQueue(queue, row);
    // When a task is current, the new row waits until RunNextTask runs after that task ends.
    if (queue->CurrentRow() < 0) queue->RunNextTask();
}

bool DismissTaskQueue()
{
    auto queue = gQueue;
    if (!queue) return true;
    if (!queue->CanClose()) return false;
    queue->Close();
    // gQueue is now null, so the first parked task creates a fresh queue and window.
    for (auto& pending : std::exchange(gPending, {})) EnqueueTask(pending.Task, pending.ShowWindow);
    return true;
}

void ClearLeftOverTasks() { gLeftOver.clear(); }
