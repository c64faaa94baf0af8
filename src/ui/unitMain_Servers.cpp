// The main window's commands on servers, groups and stores: the header and
// group list fetches, the binary view toggle, unsubscribing, deleting a
// server and compacting every store.

#include "ui/unitMain.h"

#include "model/unitUtils.h"
#include "platform/unitPlatform.h"
#include "store/unitFolderOperations.h"
#include "tasks/unitTask_FetchGroups.h"
#include "tasks/unitTask_FetchHeaders.h"
#include "ui/unitFolderTreeModel.h"
#include "uikit/unitUiState.h"

#include <QApplication>
#include <QStatusBar>
#include <QTreeView>

#include <filesystem>

// Entering a group fetches quietly; the user's command shows the tasks window.
void TfrmMain::FetchHeaders(bool automatic)
{
    const std::string group = SelectedGroup();
    if (group.empty()) return;
    auto task = std::make_shared<cTask_FetchHeaders>();
    task->SetTaskInfo(SelectedServer(), group, !automatic);
    task->SetAutomatic(automatic);
    task->AddToQueue();
}

void TfrmMain::DownloadGroupsList()
{
    const std::string server = SelectedServer();
    if (server.empty()) return;
    auto task = std::make_shared<cTask_FetchGroups>();
    task->SetTaskInfo(server, "(all groups)", false);
    task->AddToQueue();
}

// The group's choice of view is kept in the server's settings; the group
// is then reloaded in it.
void TfrmMain::ToggleBinaryView()
{
    const cFolderNode* node = CurrentFolder();
    if (!node || node->Info.Kind != fkNewsgroup) return;
    OpenServerSettings(ServerNameOf(*node))->SetBinaryView(node->Info.Name, IsBinaryView());
    ReloadCurrentFolder();
}

// No question asked: the files go to the trash, where the user can get them
// back. The server node becomes current first, so the window lets go of the
// store; when the store cannot be moved the group stays, and the user is told.
void TfrmMain::UnsubscribeFromGroup()
{
    cFolderNode* group = CurrentFolder();
    if (!group || group->Info.Kind != fkNewsgroup || !group->Parent) return;
    SelectNode(lstFolders, FoldersModel->IndexOf(group->Parent));
    const cUnsubscribeResult result = UnsubscribeGroup(ServerNameOf(*group), group->Info.Name);
    if (result.Unsubscribed) RemoveFolderNode(group);
    if (!result.Problem.empty()) ShowFailure("TfrmMain.UnsubscribeFromGroup", result.Problem);
}

void TfrmMain::DeleteServer()
{
    cFolderNode* node = CurrentFolder();
    if (!node || (node->Info.Kind != fkServer && node->Info.Kind != fkNewsgroup)) return;
    cFolderNode* server = node->Info.Kind == fkServer ? node : node->Parent;
    const std::string name = server->Caption;
    if (Platform().ShowMessage("Are you certain you wish to remove this server?", name,
                               MsgIcon::Warning, MsgButtons::YesNo) != MsgAnswer::Yes)
        return;
    SelectFirstNode(lstFolders, false);
    MoveToRecycleBin(RemoveBackslash(ServerDir(name)));
    RemoveFolderNode(server);
}

void TfrmMain::RemoveFolderNode(cFolderNode* node) { FoldersModel->RemoveNode(node); }

void TfrmMain::CompactAll()
{
    if (TasksRunning()) {
        Platform().ShowMessage("Please wait for all tasks to finish", "Tasks running",
                               MsgIcon::Warning, MsgButtons::OK);
        return;
    }
    // With the root current the window holds no store.
    SelectFirstNode(lstFolders, false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cCompactProgress progress;
    progress.Starting = [this](const std::string& path) {
        const std::string file = std::filesystem::path(path).filename().string();
        SetStatusText("Compacting " + FileNameWithoutExtension(file) + "...");
        statusBar()->repaint();
    };
    // A failure is reported by the store itself; the walk stops there.
    CompactAllStores(FoldersModel->Tree(), progress);
    QApplication::restoreOverrideCursor();
    SetStatusText("Compaction done!");
}
