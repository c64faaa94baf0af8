#pragma once
// What the background tasks need from the windows, as small interfaces that
// the windows implement (the Qt main window and tasks window later; the
// tests and tidora-cli now). Every method runs on the user-interface thread:
// tasks call them only through the platform's synchronous hand-over.
//
// Methods have do-nothing defaults, so a task kind that needs one more
// result from a window adds a method here without touching the others'
// implementations.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The main window, as the tasks see it.
class cMainWindowListener {
public:
    virtual ~cMainWindowListener() = default;

    // The server name and group name of the selected folder: both empty for
    // the root or a local folder, the group empty for a server node.
    virtual std::string SelectedServer() const { return {}; }
    virtual std::string SelectedGroup() const { return {}; }
    // Panel 1 of the status bar shows one blank and the text.
    virtual void SetStatusText(const std::string& /*text*/) {}
    // New headers arrived for a group that is not on screen: raise its
    // folder node's unread count by the unread records stored and repaint
    // the folder tree.
    virtual void MarkGroupHasNews(const std::string& /*server*/, const std::string& /*group*/,
                                  int32_t /*unreadStored*/) {}
    // The group on screen got new headers: rebuild the message list
    // (threaded or binary, as the window shows it), purging articles
    // numbered below purgeBelow.
    virtual void RebuildMessageList(int64_t /*purgeBelow*/) {}
};

// The main window the tasks report to; none (null) when there is no main
// window, as in tidora-cli: then no folder is selected and nothing is shown.
cMainWindowListener* MainWindowListener();
void SetMainWindowListener(cMainWindowListener* listener);

struct cLogLine;
class cTaskQueue;

// The tasks window of one queue: told of every change of the queue model
// so it can redraw.
class cTasksWindowListener {
public:
    virtual ~cTasksWindowListener() = default;

    virtual void OnRowAdded(int /*row*/) {}
    // The row's state icon, or whether it is the current row, changed.
    virtual void OnRowChanged(int /*row*/) {}
    virtual void OnStatus(const std::string& /*text*/) {}
    virtual void OnProgress(int32_t /*position*/, int32_t /*maximum*/) {}
    virtual void OnLogLine(const cLogLine& /*line*/) {}
    // The communications log was full and has been emptied.
    virtual void OnLogCleared() {}
    // An error report was appended: show the "Errors" page, show the window
    // and bring it to the front.
    virtual void OnErrorReport(const std::string& /*report*/) {}
    // The queue stopped after an error: "&Stop after this task" disabled,
    // "&Save to file..." enabled; the window stays open.
    virtual void OnQueueStopped() {}
    // The queue has ended (done or stopped on request) or was dismissed:
    // the window closes. The queue object goes away after this call.
    virtual void OnQueueClosed() {}
};

// Creates the window of a new queue (shown when show is set) and returns
// its listener, which must live until OnQueueClosed. Without a factory the
// queue runs without a window.
using cTasksWindowFactory = std::function<cTasksWindowListener*(cTaskQueue& queue, bool show)>;
void SetTasksWindowFactory(cTasksWindowFactory factory);
cTasksWindowListener* CreateTasksWindow(cTaskQueue& queue, bool show);
