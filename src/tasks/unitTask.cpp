#include "tasks/unitTask.h"

#include "model/unitDateFormat.h"
#include "model/unitNewsUtils.h"
#include "platform/unitPlatform.h"
#include "store/unitInterfaceUtils.h"
#include "tasks/unitTaskListeners.h"
#include "tasks/unitTaskThreads.h"

#include <exception>
#include <utility>

namespace {
constexpr const char* IncompleteSettings = "Incomplete or invalid server settings";
}

void cTask::SetTaskInfo(const std::string& serverName, const std::string& newsgroup,
                        bool showWindow)
{
    ServerName = serverName;
    Newsgroup = newsgroup;
    ShowWindow = showWindow;
}

void cTask::AddToQueue()
{
    auto self = shared_from_this();
    OnUiThread([&] { EnqueueTask(self, ShowWindow); });
}

void cTask::JoinQueue(const std::shared_ptr<cTaskQueue>& queue, int row)
{
    FQueue = queue;
    Row = row;
}

void cTask::Resume() { StartTaskThread(shared_from_this()); }

void cTask::Execute()
{
    ErrorFlag = false;
    UseConnection(nullptr);
    try {
        BeginOperations();
    } catch (const std::exception& e) {
        // Concrete tasks catch their own failures; this keeps the queue
        // moving should one slip through.
        if (!Terminated) ReportFailure("cTask.Execute", e.what());
    }
    if (!Terminated) Terminate();
}

void cTask::OnUiThread(const std::function<void()>& fn) { Platform().RunOnUiThread(fn); }

// ---- Connection

void cTask::Abort()
{
    Aborted = true;
    std::lock_guard lock(ConnectionLock);
    if (Connection) Connection->Abort();
}

void cTask::UseConnection(cConnectionHandle handle)
{
    std::lock_guard lock(ConnectionLock);
    Connection = std::move(handle);
    if (!Connection) return;
    Connection->Limits = ReplyLimits;
    // An abort of the task before this one is no abort of this one.
    Connection->ClearAbort();
    if (Aborted) Connection->Abort();
}

void cTask::AttachEvents()
{
    if (!Connection) return;
    Connection->OnError = [this](TLiteSocket&, ErrorTypes type, const std::string& text) {
        // Server replies arrive with their line end, which the report's
        // own lines already give.
        ReportError(LogLineText(text) + " (" + std::to_string(int(type)) + ")");
    };
    Connection->OnReadFromSocket = [this](TLiteSocket&, const std::string& text) {
        LogText(text, lkReceived);
    };
    Connection->OnWriteToSocket = [this](TLiteSocket&, const std::string& text) {
        LogText(text, lkSent);
    };
    Connection->OnNegotiated = [this](TLiteSocket&, const std::string& text) {
        LogText(text, lkTask);
    };
}

void cTask::DetachEvents()
{
    if (!Connection) return;
    Connection->OnError = nullptr;
    Connection->OnReadFromSocket = nullptr;
    Connection->OnWriteToSocket = nullptr;
    Connection->OnNegotiated = nullptr;
    Connection->OnListProgress = nullptr;
    Connection->OnXOverProgress = nullptr;
    Connection->OnBodyProgress = nullptr;
    Connection->OnPostProgress = nullptr;
}

bool cTask::BeginOperations()
{
    SetState(tsRunning);
    if (TakeRegisteredConnection()) {
        // One that a failure closed, or that is found out of step now, is
        // opened again in place; its registry entry stays as it is.
        if (KeptConnectionInStep() || OpenConnection()) return true;
        Terminate();
        return false;
    }
    if (!OpenConnection()) {
        DropConnection();
        Terminate();
        return false;
    }
    ConnectionRegistry().AddItem(ServerName, "", Connection);
    return true;
}

// Tasks on one server share its connection: true when one is registered,
// which this task now uses too.
bool cTask::TakeRegisteredConnection()
{
    auto& registry = ConnectionRegistry();
    auto guard = registry.Lock();
    int index = -1;
    if (!registry.IndexOfKey(ServerName, index)) return false;
    // A use handed over by the task before is this task's already.
    if (!InheritsConnectionUse) ++registry[index].Uses;
    InheritsConnectionUse = false;
    UseConnection(registry[index].Holder);
    return true;
}

// A kept connection may have been closed by the server meanwhile, or hold
// bytes that answer no command (a reply that came after its time-out):
// then it is closed, with one line in the log, and not used as it is.
bool cTask::KeptConnectionInStep()
{
    if (!Connection->Connected()) return false;
    std::string why;
    if (Connection->InStep(why)) return true;
    LogText(why + " A new connection is opened.", lkTask);
    return false;
}

// Settings, connect, login; false after the failure was reported.
bool cTask::OpenConnection()
{
    if (!Connection) UseConnection(std::make_shared<TLiteNNTP2>());
    AttachEvents();
    if (!ReadServerSettings(ServerName)) return false;
    return ConnectAndLogIn(
        *Connection, [this](const std::string& text) { SetStatus(text); },
        [this](const std::string& text) { ReportError(text); });
}

bool cTask::ConnectAndLogIn(TLiteNNTP2& connection, const cStepText& status, const cStepText& fail) const
{
    status("Connecting to " + connection.Server + "...");
    // Why the connection failed joins the one report of the failure, so
    // the status bar names both the server and the cause.
    std::string why;
    auto reportError = std::exchange(connection.OnError, [&why](TLiteSocket&, ErrorTypes type, const std::string& text) {
        if (why.empty()) why = LogLineText(text) + " (" + std::to_string(int(type)) + ")";
    });
    const bool connected = connection.Connect();
    connection.OnError = std::move(reportError);
    if (!connected) {
        // The system's failures name the server already; a refused greeting does not.
        const bool named = !why.empty() && why.find(connection.Server) != std::string::npos;
        fail(named ? why : "Could not connect to " + connection.Server + (why.empty() ? "" : ": " + why));
        return false;
    }
    if (AuthNeeded) status("Authenticating...");
    return connection.Negotiate(AuthNeeded);
}

// A connection that never made it into the registry.
void cTask::DropConnection()
{
    DetachEvents();
    if (Connection && Connection->Connected()) Connection->Disconnect();
    UseConnection(nullptr);
}

bool cTask::ReadServerSettings(const std::string& serverName)
{
    auto settings = OpenServerSettings(serverName);
    Connection->Server = settings->Server();
    Connection->Port = settings->Port();
    Connection->TimeOut = settings->TimeoutForTasks();
    Connection->UseTLS = settings->UseTLS();
    Connection->Compression = settings->Compression();
    Connection->UserName = settings->UserName();
    AuthNeeded = settings->AuthNeeded();
    if (Connection->Server.empty()) {
        ReportError(IncompleteSettings);
        return false;
    }
    std::string password;
    if (!settings->ReadPassword(password) && AuthNeeded) {
        ReportFailure("cTask.ReadServerSettings", settings->LastError());
        return false;
    }
    Connection->Password = password;
    return true;
}

// ---- The end of a task

void cTask::Terminate()
{
    Terminated = true;
    DetachEvents();
    if (!ErrorFlag) SetState(tsFinished);
    // One hand-over: the choice of who keeps the connection and the start of
    // the next task cannot be split by a stop request in between.
    OnUiThread([&] {
        try {
            if (Connection) ReturnConnection();
        } catch (const std::exception& e) {
            Platform().ShowMessage(FailureReport("cTask.Terminate", e.what()), ProgramName,
                                   MsgIcon::Information, MsgButtons::OK);
        }
        UseConnection(nullptr);
        if (auto queue = Queue()) queue->RunNextTask();
    });
}

// User-interface thread. The next task of the queue takes the use over when
// it works on the same server; otherwise the main window keeps it while it
// shows this server's folders; otherwise it goes.
void cTask::ReturnConnection()
{
    auto& registry = ConnectionRegistry();
    auto guard = registry.Lock();
    int index = -1, held = -1;
    if (!registry.IndexOfKey(ServerName, index) || registry[index].Holder != Connection) return;
    const auto queue = Queue();
    const auto next = queue && !ErrorFlag ? queue->NextTask() : nullptr;
    if (next && next->ServerName == ServerName) {
        next->InheritsConnectionUse = true;
        return;
    }
    const auto* window = MainWindowListener();
    const std::string selected = window ? window->SelectedServer() : std::string();
    if (selected != ServerName || registry.IndexOfKeyAndTag(ServerName, MainFormTag, held))
        registry.ReleaseItem(index);
    else
        registry[index].Tag = MainFormTag;
}

// ---- Reports to the windows

void cTask::SetStatus(const std::string& text)
{
    StatusText = text;
    OnUiThread([&] {
        if (auto queue = Queue()) queue->SetStatus(text);
        if (auto* window = MainWindowListener()) window->SetStatusText(text);
    });
}

void cTask::LogText(const std::string& text, eLogKind kind)
{
    OnUiThread([&] {
        if (auto queue = Queue()) queue->AddLogLine(text, kind);
    });
}

void cTask::ReportError(const std::string& text)
{
    if (Aborted) return ReportStopped(text);
    ErrorText = text;
    const std::string report = ErrorReport(FormatShortDateShortTime(LocalNow()), ServerName,
                                           GetDescription(), text);
    OnUiThread([&] {
        if (auto queue = Queue()) queue->AddErrorReport(report);
        if (auto* window = MainWindowListener()) window->SetStatusText(text);
    });
    SetState(tsFailed);
    ErrorFlag = true;
}

// The user asked for the end, so the failures that follow are no faults
// to report: the first is logged, and the task ends failed, its store and
// "last fetched" numbers as they were.
void cTask::ReportStopped(const std::string& text)
{
    if (ErrorFlag) return;
    ErrorText = AbortedMessage;
    LogText(ErrorText + " (" + LogLineText(text) + ")", lkTask);
    SetStatus(ErrorText);
    SetState(tsFailed);
    ErrorFlag = true;
}

void cTask::ReportFailure(const std::string& operation, const std::string& message)
{
    ReportError(FailureReport(operation, message));
}

void cTask::SetProgress(int32_t position)
{
    OnUiThread([&] {
        if (auto queue = Queue()) queue->SetProgress(position);
    });
}

void cTask::SetProgressMax(int32_t maximum)
{
    OnUiThread([&] {
        if (auto queue = Queue()) queue->SetProgressMax(maximum);
    });
}

void cTask::SetProgressAndStatus(int32_t position, const std::string& text)
{
    StatusText = text;
    OnUiThread([&] {
        if (auto queue = Queue()) {
            queue->SetProgress(position);
            queue->SetStatus(text);
        }
        if (auto* window = MainWindowListener()) window->SetStatusText(text);
    });
}

void cTask::SetState(eTaskState state)
{
    OnUiThread([&] {
        if (auto queue = Queue()) queue->SetRowState(Row, state);
    });
}

void cTask::Progress(int64_t value)
{
    PendingValue = value;
    ProgressPending = true;
    const auto now = std::chrono::steady_clock::now();
    if (now - LastHandOver < ProgressInterval) return;
    LastHandOver = now;
    ProgressPending = false;
    ShowProgress(value);
}

void cTask::FlushProgress()
{
    if (!ProgressPending) return;
    ProgressPending = false;
    LastHandOver = std::chrono::steady_clock::now();
    ShowProgress(PendingValue);
}
