#pragma once
// The queue of background tasks, as the model its window shows: the rows
// with their states, the current task, the error flag and the stop request,
// the status text and progress, the communications log and the errors log.
// It exists only while there are tasks: the first queued task creates it,
// and it goes when the last task has ended, after a stop request, or when a
// queue stopped by an error is dismissed.
//
// The tasks an error kept from running stay as "not run" rows: the user may
// run them after all ("Run the rest") or clear them. Until then they outlive
// their queue: the next queue starts with them, still not run.
//
// Everything here runs on the user-interface thread; tasks reach it through
// the platform's synchronous hand-over.

#include "tasks/unitTaskLog.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class cTask;
class cTasksWindowListener;

// Task states, shown as the icon of the task's row.
enum eTaskState : int {
    tsQueued = 0,
    tsRunning = 1,
    tsFinished = 2,
    tsFailed = 3,
    tsNotRun = 4,     // held back by an error; may still be run
    tsCancelled = 5,  // not run, and cleared by the user
};

struct cTaskRow {
    std::string Server;
    std::string Newsgroup;
    std::string Task;  // the task's description
    eTaskState State = tsQueued;
    std::shared_ptr<cTask> Owner;  // dropped once the task can no longer run
};

inline constexpr const char* NoOperationText = "< no operation >";

class cTaskQueue {
public:
    cTaskQueue() = default;
    cTaskQueue(const cTaskQueue&) = delete;
    cTaskQueue& operator=(const cTaskQueue&) = delete;

    const std::vector<cTaskRow>& Rows() const { return Rows_; }
    int CurrentRow() const { return Current; }  // -1: none
    bool ErrorFlag() const { return Error; }
    bool StopRequested() const { return Stop; }
    // Stopped after an error: no task current and "&Save to file..." enabled.
    bool Stopped() const { return Error && Current < 0; }
    const std::string& StatusText() const { return Status; }
    int32_t Progress() const { return Position; }
    int32_t ProgressMax() const { return Maximum; }
    const std::vector<cLogLine>& CommunicationsLog() const { return Log; }
    const std::string& ErrorsLog() const { return Errors; }
    cTasksWindowListener* Window() const { return Listener; }

    // The window of this queue; set once, when the queue is created.
    void SetWindow(cTasksWindowListener* listener) { Listener = listener; }

    // Appends a row for the task in state queued; returns its index.
    int AddRow(const std::shared_ptr<cTask>& task, const std::string& server,
               const std::string& newsgroup, const std::string& description);
    void SetRowState(int row, eTaskState state);
    void SetStatus(const std::string& text);
    void SetProgress(int32_t position);
    void SetProgressMax(int32_t maximum);
    void AddLogLine(const std::string& text, eLogKind kind);
    // Appends a whole error report and sets the error flag, which stops the
    // queue after the current task.
    void AddErrorReport(const std::string& report);
    // "&Stop after this task": the running task goes on, the queue stops
    // when it ends.
    void RequestStop();
    // "Stop": the running task is aborted at once (its store stays whole),
    // and the queue ends with it; the tasks after it never run.
    void AbortRunning();
    // The task that will run when the current one ends: none after an
    // error, a stop request or the last row.
    std::shared_ptr<cTask> NextTask() const;
    // Rows held back by an error that may still run.
    bool HasNotRun() const;
    // Queues the not-run rows again: they run next, in their order. A queue
    // stopped by an error goes on with them (then with the tasks queued
    // while it was stopped) as if the error had not stopped it.
    void RunTheRest();
    // The not-run rows are cancelled for good.
    void ClearNotRun();
    // Starts the next task, or ends the queue (see the .cpp).
    void RunNextTask();
    // The window may close only while no task is current.
    bool CanClose() const { return Current < 0; }
    // The window closes: queued rows that have not run are dropped, not-run
    // rows are kept for the next queue, the window is told, and the
    // system's reference becomes none.
    void Close();

    // The saved-log file's text, with time for its closing line.
    std::string LogsText(const std::string& time) const;
    // Writes LogsText with the present time to path, replacing the file.
    bool SaveToFile(const std::string& path, std::string& error) const;

    // A row kept from an earlier queue, shown as not run; returns its index.
    int AddNotRunRow(cTaskRow row);

private:
    void StartCurrent();
    // The first row waiting its turn, or -1.
    int NextQueuedRow() const;

    std::vector<cTaskRow> Rows_;
    int Current = -1;
    bool Error = false;
    bool Stop = false;
    std::string Status = NoOperationText;
    int32_t Position = 0;
    int32_t Maximum = 100;
    std::vector<cLogLine> Log;
    std::string Errors;
    cTasksWindowListener* Listener = nullptr;
};

// ---- The system's one reference to the queue (user-interface thread)

// The queue that exists now, or null.
std::shared_ptr<cTaskQueue> CurrentTaskQueue();

// Queues a task (AddToQueue's work): creates the queue and its window when
// there is none, adds the row and starts the task when none is current.
// While a queue stopped by an error is still open, the task waits and
// starts a new queue once that one is dismissed.
void EnqueueTask(const std::shared_ptr<cTask>& task, bool showWindow);

// Closes a queue stopped by an error (the user closed its window). Refused
// (false) while a task is current. Tasks queued meanwhile then start a new
// queue.
bool DismissTaskQueue();

// Drops the not-run tasks that a closed queue left for the next one.
void ClearLeftOverTasks();
