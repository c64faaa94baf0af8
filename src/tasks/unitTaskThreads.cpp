#include "tasks/unitTaskThreads.h"

#include "tasks/unitTask.h"

#include <atomic>
#include <list>
#include <mutex>
#include <thread>

namespace {
struct cTaskThread {
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Done = std::make_shared<std::atomic<bool>>(false);

    // At program exit the list goes with a thread still registered: running
    // tasks are not waited for, so a live one is let go; an ended one joined.
    ~cTaskThread()
    {
        if (!Thread.joinable()) return;
        if (Done->load())
            Thread.join();
        else
            Thread.detach();
    }
};

std::mutex gLock;
std::list<cTaskThread> gThreads;

// Threads that have ended are joined whenever a new one starts, so the
// list stays short however many tasks run.
std::list<cTaskThread> TakeEnded()
{
    std::list<cTaskThread> ended;
    for (auto i = gThreads.begin(); i != gThreads.end();) {
        auto next = std::next(i);
        if (i->Done->load()) ended.splice(ended.end(), gThreads, i);
        i = next;
    }
    return ended;
}
}  // namespace

void StartTaskThread(std::shared_ptr<cTask> task)
{
    std::list<cTaskThread> ended;
    {
        std::lock_guard guard(gLock);
        ended = TakeEnded();
        cTaskThread& entry = gThreads.emplace_back();
        entry.Thread = std::thread([task = std::move(task), done = entry.Done]() mutable {
            task->Execute();
            task.reset();
            done->store(true);
        });
    }
    for (auto& t : ended) t.Thread.join();
}

bool AnyTaskThreadRunning()
{
    std::lock_guard guard(gLock);
    for (const auto& t : gThreads)
        if (!t.Done->load()) return true;
    return false;
}

void WaitForTaskThreads()
{
    for (;;) {
        std::list<cTaskThread> all;
        {
            std::lock_guard guard(gLock);
            all.swap(gThreads);
        }
        if (all.empty()) return;
        for (auto& t : all) t.Thread.join();
    }
}
