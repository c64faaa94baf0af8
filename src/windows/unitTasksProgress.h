#pragma once
// TfrmTasksProgress, the window of the task queue: the queued tasks with
// their state icons, the current task's status and progress, the
// communications log and the errors log, "&Stop after this task" and
// "&Save to file...". The queue model (unitTaskQueue) decides; the window
// shows it and passes the user's requests on.
//
// The window class lives in the .cpp: this header is read by core code of
// this folder, so it names no Qt type beyond a forward declaration.

#include <functional>

class QWidget;

// From now on every new task queue opens its window. Call once at start-up,
// on the user-interface thread.
void InstallTasksProgressWindow();

// The open tasks window, or null.
QWidget* TasksProgressWindow();

// The main window's tasks-running flag: set while a tasks window exists.
bool TasksRunning();
// Called with the new flag whenever a tasks window opens or closes, so the
// main window can redraw its status bar.
void SetTasksRunningNotifier(std::function<void(bool running)> notifier);
