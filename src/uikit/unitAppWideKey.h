#pragma once
// A key that works in every window of the program, as an action of the
// hidden application window would: an application-wide event filter, since
// Qt fires no shortcut of a window that is never shown. The command is a
// callback, so this layer knows nothing of the window it drives.

#include <functional>

class QObject;

// While `owner` lives, pressing `key` (without modifiers, not a repeat) in
// any widget of the program runs `command` and the widget never sees it.
void InstallAppWideKey(QObject* owner, int key, std::function<void()> command);
