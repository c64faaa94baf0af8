// "Fetch older headers": the headers below the oldest one the current
// group's store holds, as many as the account's download limit allows per
// run (all of them with the limit off).

#include "ui/unitMain.h"

#include "tasks/unitTask_FetchHeaders.h"

void TfrmMain::FetchOlderHeaders()
{
    const std::string group = SelectedGroup();
    if (group.empty()) return;
    auto task = std::make_shared<cTask_FetchHeaders>();
    task->SetTaskInfo(SelectedServer(), group, true);
    task->SetOlder(true);
    task->AddToQueue();
}
