#pragma once
// What a task test runs in: a fresh data directory with its own key file, a
// recording platform that counts the hand-overs to the UI thread, a tasks
// window and a main window that record what the tasks tell them, and a way
// to queue tasks and wait until their queue has ended.

#include "config/unitSafeFileWrite.h"
#include "config/unitSecretBox.h"
#include "model/unitAppPaths.h"
#include "store/unitInterfaceUtils.h"
#include "store/unitMailbox.h"
#include "support/RecordingPlatform.h"
#include "support/StoredRecords.h"
#include "support/TestAccounts.h"
#include "tasks/unitConnections.h"
#include "tasks/unitTask.h"
#include "tasks/unitTaskListeners.h"
#include "tasks/unitTaskQueue.h"
#include "tasks/unitTaskThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <vector>

namespace tasktest {

class cCountingPlatform : public cRecordingPlatform {
public:
    void RunOnUiThread(const std::function<void()>& fn) override
    {
        ++HandOvers;
        cRecordingPlatform::RunOnUiThread(fn);
    }
    std::atomic<int> HandOvers{0};
};

// Records every change a queue reports; one object serves every queue.
class cRecordingTasksWindow : public cTasksWindowListener {
public:
    void OnStatus(const std::string& text) override { Locked([&] { Statuses.push_back(text); }); }
    void OnProgress(int32_t position, int32_t maximum) override
    {
        Locked([&] { Progress.push_back({position, maximum}); });
    }
    void OnLogLine(const cLogLine& line) override { Locked([&] { Log.push_back(line); }); }
    void OnLogCleared() override { Locked([&] { ++LogClears; }); }
    void OnErrorReport(const std::string& report) override { Locked([&] { Errors += report; }); }
    void OnQueueStopped() override { Ended(true); }
    void OnQueueClosed() override { Ended(false); }

    // Waits (at most 60 s) until a queue has ended since the last call;
    // true when it stopped on an error.
    bool WaitForEnd()
    {
        std::unique_lock lock(Mutex);
        const bool ended = Changed.wait_for(lock, std::chrono::seconds(60), [&] { return Ends > 0; });
        EXPECT_TRUE(ended) << "the task queue did not end";
        --Ends;
        return LastEndStopped;
    }

    std::vector<std::string> StatusTexts()
    {
        std::lock_guard lock(Mutex);
        return Statuses;
    }
    std::string ErrorsText()
    {
        std::lock_guard lock(Mutex);
        return Errors;
    }
    std::vector<cLogLine> LogLines()
    {
        std::lock_guard lock(Mutex);
        return Log;
    }
    int Stops = 0, Closes = 0, LogClears = 0;
    std::vector<std::pair<int32_t, int32_t>> Progress;

private:
    template <class F>
    void Locked(F f)
    {
        std::lock_guard lock(Mutex);
        f();
    }
    void Ended(bool stopped)
    {
        std::lock_guard lock(Mutex);
        (stopped ? Stops : Closes)++;
        LastEndStopped = stopped;
        ++Ends;
        Changed.notify_all();
    }

    std::mutex Mutex;
    std::condition_variable Changed;
    int Ends = 0;
    bool LastEndStopped = false;
    std::vector<std::string> Statuses;
    std::vector<cLogLine> Log;
    std::string Errors;
};

class cRecordingMainWindow : public cMainWindowListener {
public:
    std::string SelectedServer() const override { return Server; }
    std::string SelectedGroup() const override { return Group; }
    void SetStatusText(const std::string& text) override { StatusBar = text; }
    void MarkGroupHasNews(const std::string& server, const std::string& group,
                          int32_t unreadStored) override
    {
        News.push_back(server + "/" + group + " +" + std::to_string(unreadStored));
    }
    void RebuildMessageList(int64_t purgeBelow) override { Rebuilds.push_back(purgeBelow); }

    std::string Server, Group, StatusBar;
    std::vector<std::string> News;
    std::vector<int64_t> Rebuilds;
};

// A file of the source tree (ctest passes TIDORA_SOURCE_DIR).
inline std::string SourceFile(const std::string& relative)
{
    const char* root = std::getenv("TIDORA_SOURCE_DIR");
    EXPECT_NE(root, nullptr) << "TIDORA_SOURCE_DIR is not set";
    return std::string(root ? root : ".") + "/" + relative;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class cTaskTestEnv {
public:
    cTaskTestEnv()
    {
        SetPlatform(&Platform);
        std::string name =
            (std::filesystem::temp_directory_path() / "tidora-tasks-XXXXXX").string();
        Dir = std::string(mkdtemp(name.data())) + "/";
        SetAppPaths(Dir);
        CreateDataDirectories(AppPaths());
        SetSecretKeyFile(Dir + "secret.key");
        SetTasksWindowFactory([this](cTaskQueue&, bool show) {
            WindowsShown.push_back(show);
            return &Window;
        });
        SetMainWindowListener(&MainWindow);
    }
    ~cTaskTestEnv()
    {
        WaitForTaskThreads();
        Platform.RunOnUiThread([] {
            DismissTaskQueue();
            ClearLeftOverTasks();
        });
        // Connections a test left with the main window go with the test.
        auto& registry = ConnectionRegistry();
        while (registry.Count() > 0) {
            registry[0].Uses = 1;
            registry.ReleaseItem(0);
        }
        SetTasksWindowFactory(nullptr);
        SetMainWindowListener(nullptr);
        SetSecretKeyFile("");
        SetPlatform(nullptr);
        std::filesystem::remove_all(Dir);
    }
    cTaskTestEnv(const cTaskTestEnv&) = delete;
    cTaskTestEnv& operator=(const cTaskTestEnv&) = delete;

    // An account on the loopback server at port (empty host with port 0).
    void AddAccount(const std::string& account, int port) { AddTestAccount(account, port); }
    void Subscribe(const std::string& account, const std::string& group)
    {
        ASSERT_TRUE(cMailbox::CreateEmptyMailbox(GroupStorePath(account, group)));
    }

    // Queues the tasks in one go on the UI thread, as a window does (so the
    // first cannot end, and close its queue, before the others are queued),
    // and waits until their queue ends and their threads are gone; true when
    // the queue stopped on an error.
    bool Run(const std::vector<std::shared_ptr<cTask>>& tasks)
    {
        Platform.RunOnUiThread([&] {
            for (const auto& task : tasks) task->AddToQueue();
        });
        const bool stopped = Window.WaitForEnd();
        WaitForTaskThreads();
        return stopped;
    }

    cCountingPlatform Platform;
    std::string Dir;
    cRecordingTasksWindow Window;
    cRecordingMainWindow MainWindow;
    std::vector<bool> WindowsShown;
};

// An account "srv" on the port, subscribed to alt.test, for the header fetches.
struct cFetchEnv : cTaskTestEnv {
    explicit cFetchEnv(int port)
    {
        AddAccount("srv", port);
        Subscribe("srv", "alt.test");
    }
    // A further fetch against another server script.
    void Repoint(int port)
    {
        OpenServerSettings("srv")->SetPort(port);
        ReleaseMainFormConnection("srv");
        Platform.RunOnUiThread([] { DismissTaskQueue(); });
    }
};

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The article numbers stored in srv's alt.test, in file order.
inline std::vector<int64_t> StoredNumbers()
{
    std::vector<int64_t> numbers;
    for (const auto& msg : StoredRecords(GroupStorePath("srv", "alt.test")))
        numbers.push_back(msg->ArticleNumber);
    return numbers;
}

inline int64_t LastFetched() { return OpenServerSettings("srv")->LastFetchedHeader("alt.test"); }

// srv's alt.test holds articles 1 and 2, fetched up to 2.
inline void HoldArticles()
{
    cMailbox store;
    ASSERT_TRUE(store.LoadFile(GroupStorePath("srv", "alt.test")));
    auto a = cMessageRef::Adopt(NewMessage(false));
    auto b = cMessageRef::Adopt(NewMessage(false));
    a->ArticleNumber = 1;
    b->ArticleNumber = 2;
    ASSERT_TRUE(store.AddMessages({a.get(), b.get()}));
    OpenServerSettings("srv")->SetLastFetchedHeader("alt.test", 2);
}

}  // namespace tasktest
