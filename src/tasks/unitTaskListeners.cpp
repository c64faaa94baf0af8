/*
 * Keeps the process-wide main-window listener in an atomic pointer that any thread may read, and
 * the tasks-window factory behind a mutex.
 */
#include "tasks/unitTaskListeners.h"

#include <atomic>
#include <mutex>

namespace {
std::atomic<cMainWindowListener*> gMainWindow{nullptr};

std::mutex gFactoryLock;
cTasksWindowFactory& Factory()
{
    static cTasksWindowFactory factory;
    return factory;
}
}  // namespace

cMainWindowListener* MainWindowListener() { return gMainWindow.load(); }

void SetMainWindowListener(cMainWindowListener* listener) { gMainWindow.store(listener); }

void SetTasksWindowFactory(cTasksWindowFactory factory)
{
    std::lock_guard guard(gFactoryLock);
    Factory() = std::move(factory);
}

cTasksWindowListener* CreateTasksWindow(cTaskQueue& queue, bool show)
{
    cTasksWindowFactory factory;
    {
        std::lock_guard guard(gFactoryLock);
        // The factory is copied out, so it runs without the lock held and may itself call
        // SetTasksWindowFactory.
        factory = Factory();
    }
    return factory ? factory(queue, show) : nullptr;
}
