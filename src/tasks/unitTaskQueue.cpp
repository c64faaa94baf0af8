#include "tasks/unitTaskQueue.h"

#include "config/unitSafeFileWrite.h"
#include "model/unitDateFormat.h"
#include "tasks/unitTask.h"
#include "tasks/unitTaskListeners.h"

#include <utility>

namespace {
std::shared_ptr<cTaskQueue> gQueue;

struct cPendingTask {
    std::shared_ptr<cTask> Task;
    bool ShowWindow;
};
std::vector<cPendingTask> gPending;
}  // namespace

int cTaskQueue::AddRow(const std::shared_ptr<cTask>& task, const std::string& server,
                       const std::string& newsgroup, const std::string& description)
{
    Rows_.push_back({server, newsgroup, description, tsQueued, task});
    const int row = int(Rows_.size()) - 1;
    if (Listener) Listener->OnRowAdded(row);
    return row;
}

void cTaskQueue::SetRowState(int row, eTaskState state)
{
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
    Error = true;
    if (Listener) Listener->OnErrorReport(report);
}

void cTaskQueue::RequestStop() { Stop = true; }

void cTaskQueue::AbortRunning()
{
    Stop = true;
    if (Current < 0) return;
    if (const auto& task = Rows_[size_t(Current)].Owner) task->Abort();
}

std::shared_ptr<cTask> cTaskQueue::NextTask() const
{
    if (Error || Stop || Current < 0 || Current + 1 >= int(Rows_.size())) return nullptr;
    return Rows_[size_t(Current + 1)].Owner;
}

// Called when the first task was queued and whenever a task has ended.
void cTaskQueue::RunNextTask()
{
    if (Error) {
        // Tasks after the failed one never run; the window stays open so
        // the report can be read and saved.
        for (size_t i = size_t(Current + 1); i < Rows_.size(); ++i) Rows_[i].Owner.reset();
        Stop = true;
        const int ended = Current;
        Current = -1;
        if (Listener) {
            if (ended >= 0) Listener->OnRowChanged(ended);
            Listener->OnQueueStopped();
        }
        return;
    }
    if (Current >= 0) {
        if (Stop || Current + 1 == int(Rows_.size())) {
            Current = -1;
            Close();
            return;
        }
        ++Current;
        if (Listener) Listener->OnRowChanged(Current - 1);
    } else {
        Current = 0;
    }
    StartCurrent();
}

void cTaskQueue::StartCurrent()
{
    if (Listener) Listener->OnRowChanged(Current);
    auto task = Rows_[size_t(Current)].Owner;
    if (task) task->Resume();
}

void cTaskQueue::Close()
{
    for (auto& row : Rows_) row.Owner.reset();
    cTasksWindowListener* window = std::exchange(Listener, nullptr);
    if (window) window->OnQueueClosed();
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
    auto queue = gQueue;  // held for the call: the queue may close inside it
    if (!queue) {
        queue = gQueue = std::make_shared<cTaskQueue>();
        queue->SetWindow(CreateTasksWindow(*queue, showWindow));
    }
    const int row = queue->AddRow(task, task->TaskServerName(), task->TaskNewsgroup(),
                                  task->GetDescription());
    task->JoinQueue(queue, row);
    if (queue->CurrentRow() < 0) queue->RunNextTask();
}

bool DismissTaskQueue()
{
    auto queue = gQueue;
    if (!queue) return true;
    if (!queue->CanClose()) return false;
    queue->Close();
    for (auto& pending : std::exchange(gPending, {})) EnqueueTask(pending.Task, pending.ShowWindow);
    return true;
}
