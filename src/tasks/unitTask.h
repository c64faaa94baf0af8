#pragma once
// cTask: the base of every background task. A task is created suspended on
// the user-interface thread, given its server and group (SetTaskInfo) and
// queued (AddToQueue); its queue starts it on a thread of its own when its
// turn comes. The base obtains the server's connection (reusing a
// registered one or opening and logging in), routes the connection's events
// into the logs and the status line, reports errors in the one fixed
// format, and at the end hands the connection back and lets the queue start
// the next task.
//
// Create tasks with std::make_shared: the queue keeps them by shared handle.
//
// A concrete task overrides BeginOperations: it calls the inherited one
// first, stops when that returns false, calls AttachEvents, does its work,
// and ends every path by calling Terminate exactly once.
//
// Abort stops a running task at once: its connection is shut, so a read or
// connect that waits returns, and the task ends as failed with "Stopped by
// the user." in the communications log instead of an error report. Stores
// are written on the user-interface thread, which also runs Abort, so an
// abort never lands in the middle of a write.

#include "nntp/LiteNNTP2.h"
#include "tasks/unitConnections.h"
#include "tasks/unitTaskLog.h"
#include "tasks/unitTaskQueue.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// Progress reaches the user interface at most this often.
inline constexpr std::chrono::milliseconds ProgressInterval{50};

class cTask : public std::enable_shared_from_this<cTask> {
public:
    cTask() = default;
    virtual ~cTask() = default;
    cTask(const cTask&) = delete;
    cTask& operator=(const cTask&) = delete;

    void SetTaskInfo(const std::string& serverName, const std::string& newsgroup,
                     bool showWindow);
    // Joins the queue (creating it and its window when there is none) and
    // starts the task at once when no other is current. Any thread.
    virtual void AddToQueue();
    // Points the connection's events at this task.
    virtual void AttachEvents();
    // Obtains the connection; true when the task has one.
    virtual bool BeginOperations();
    // The task's name, as the error report shows it.
    virtual std::string GetDescription() const = 0;
    // The task's row in the tasks window: its name and what it works on.
    virtual std::string RowDescription() const { return GetDescription(); }

    // The caps on the server's replies to this task, given to its
    // connection (tests set small ones).
    cReplyLimits ReplyLimits;

    const std::string& TaskServerName() const { return ServerName; }
    const std::string& TaskNewsgroup() const { return Newsgroup; }
    bool HasFailed() const { return ErrorFlag; }
    // Any thread: stops the task at once (see above). A task that has not
    // started yet stops as soon as it does.
    void Abort();
    bool AbortRequested() const { return Aborted; }
    const std::string& LastStatus() const { return StatusText; }
    const std::string& LastError() const { return ErrorText; }

    // ---- Used by the queue
    void JoinQueue(const std::shared_ptr<cTaskQueue>& queue, int row);
    // Starts the task's thread (the task was created suspended).
    void Resume();
    // The thread body.
    void Execute();

protected:
    // Hands the connection back, marks the task finished unless it failed,
    // and lets the queue start the next task.
    void Terminate();
    void SetStatus(const std::string& text);
    void LogText(const std::string& text, eLogKind kind);
    // Appends the eight-line report to the errors log, marks the task failed
    // and stops the queue after this task.
    void ReportError(const std::string& text);
    // ReportError with "In <operation> (): '<message>'".
    void ReportFailure(const std::string& operation, const std::string& message);
    void SetProgress(int32_t position);
    void SetProgressMax(int32_t maximum);
    // SetProgress and SetStatus in one hand-over.
    void SetProgressAndStatus(int32_t position, const std::string& text);
    void SetState(eTaskState state);
    // Reads host, port, time-out, TLS and login of the server's settings
    // file into the connection, and AuthNeeded.
    bool ReadServerSettings(const std::string& serverName);
    // Connects a connection that has its settings and logs in when
    // AuthNeeded: the steps' texts go to status, a failed connect to fail,
    // the rest through the connection's OnError. False after reporting.
    using cStepText = std::function<void(const std::string&)>;
    bool ConnectAndLogIn(TLiteNNTP2& connection, const cStepText& status, const cStepText& fail) const;

    // For progress events that fire per record: keeps the latest value and
    // hands it to ShowProgress at most every ProgressInterval.
    void Progress(int64_t value);
    // Hands a value that Progress held back to ShowProgress.
    void FlushProgress();
    // Shows a progress value (on the task thread; it hands over itself).
    virtual void ShowProgress(int64_t /*value*/) {}

    // Runs fn on the user-interface thread and waits for it.
    static void OnUiThread(const std::function<void()>& fn);
    // The queue of this task, or null once it has closed.
    std::shared_ptr<cTaskQueue> Queue() const { return FQueue.lock(); }

    std::string ServerName;
    std::string Newsgroup;
    bool ShowWindow = false;
    bool AuthNeeded = false;
    std::atomic<bool> ErrorFlag{false};
    // Written on the task thread through UseConnection only (Abort reads it
    // from another thread); reset on the user-interface thread at the end.
    cConnectionHandle Connection;

private:
    // Makes handle the task's connection; an abort already asked for shuts
    // it at once.
    void UseConnection(cConnectionHandle handle);
    // What ReportError does for a task that was aborted.
    void ReportStopped(const std::string& text);
    bool TakeRegisteredConnection();
    bool KeptConnectionInStep();
    bool OpenConnection();
    void DropConnection();
    void DetachEvents();
    void ReturnConnection();

    std::atomic<bool> Aborted{false};
    std::mutex ConnectionLock;  // Abort against UseConnection
    std::weak_ptr<cTaskQueue> FQueue;
    int Row = -1;
    std::string StatusText;
    std::string ErrorText;
    bool Terminated = false;
    // Set (on the user-interface thread, before this task starts) when the
    // task before it on the same server left its use of the connection to
    // this one.
    bool InheritsConnectionUse = false;
    bool ProgressPending = false;
    int64_t PendingValue = 0;
    std::chrono::steady_clock::time_point LastHandOver{};
};
