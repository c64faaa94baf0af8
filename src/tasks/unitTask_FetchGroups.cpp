/*
 * Fetches the server's list of group names, showing the running count as status, and writes the
 * list over the account's groups file. A failed list or write returns early with its error
 * reported, and exceptions go to ReportFailure. Terminate always runs before the result is read
 * from ErrorFlag.
 */
#include "tasks/unitTask_FetchGroups.h"

#include "config/unitSafeFileWrite.h"
#include "store/unitInterfaceUtils.h"

#include <exception>

void cTask_FetchGroups::AttachEvents()
{
    cTask::AttachEvents();
    if (Connection)
        Connection->OnListProgress = [this](TLiteNNTP2&, int64_t count) { Progress(count); };
}

void cTask_FetchGroups::ShowProgress(int64_t value)
{
    SetStatus(std::to_string(value) + " groups fetched");
}

bool cTask_FetchGroups::BeginOperations()
{
    if (!cTask::BeginOperations()) return false;
    AttachEvents();
    try {
        FetchAndSave();
    } catch (const std::exception& e) {
        ReportFailure("cTask_FetchGroups.BeginOperations", e.what());
    }
    Terminate();
    return !ErrorFlag;
}

void cTask_FetchGroups::FetchAndSave()
{
    cStringList groups;
    if (!Connection->GetGroupsList(groups)) return;
    FlushProgress();
    if (!SaveGroupsList(groups)) return;
    SetStatus(std::to_string(groups.size()) + " groups fetched on account " + ServerName);
}

bool cTask_FetchGroups::SaveGroupsList(const cStringList& groups)
{
    std::string error;
    if (WriteFileReplacing(GroupsListFile(ServerName), ListText(groups), error)) return true;
    std::string quoted;
    // Single quotes are doubled so the error reads whole inside the quotes: can't becomes can''t.
    for (char c : error) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    ReportError("While saving groups list to server " + ServerName + ": '" + quoted + "'");
    return false;
}
