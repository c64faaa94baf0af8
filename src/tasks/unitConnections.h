#pragma once
// The connection registry: at most one open NNTP connection per server,
// shared by the tasks that run one after another on that server and by the
// main window while it shows the server's folders. An entry's Key is the
// server folder name; its Tag is empty while only tasks hold it and
// "MainForm" once the main window holds one of its uses. When the last use
// goes, the connection is disconnected and the entry removed.

#include "nntp/LiteNNTP2.h"
#include "store/unitRefList.h"

#include <memory>
#include <string>

// A connection stays valid for everyone holding this handle, even after the
// task that opened it has ended.
using cConnectionHandle = std::shared_ptr<TLiteNNTP2>;
using cConnectionRegistry = cRefList<cConnectionHandle>;

inline constexpr const char* MainFormTag = "MainForm";

// The process-wide registry (created on first use, gone with the program).
cConnectionRegistry& ConnectionRegistry();

// The main window moved away from the server's folders: gives up the use it
// was handed by the last task on that server, which closes the connection
// unless a task still uses it. Nothing happens when the main window holds no
// use of that server's connection.
void ReleaseMainFormConnection(const std::string& server);
