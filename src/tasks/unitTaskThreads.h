#pragma once
// The threads the tasks run on. A task's thread is started by its queue
// and ends on its own; these functions keep every thread joinable so the
// program (tidora-cli, the tests) can wait until no task thread is left.

#include <memory>

class cTask;

// Runs task->Execute() on a new thread, which holds the task until it ends.
void StartTaskThread(std::shared_ptr<cTask> task);

// True while a task thread has not finished its work. The UI thread polls it
// (serving hand-overs meanwhile) before it waits, since a task may still be
// handing work to it.
bool AnyTaskThreadRunning();

// Waits until every task thread started so far, and every one those start,
// has ended. Never call it from a task thread.
void WaitForTaskThreads();
