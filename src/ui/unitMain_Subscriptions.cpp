// The main window's account commands: "&Add new...", "&Properties" and
// "&Subscribed newsgroups...", with the folder tree following what was done
// node by node (no rebuild, so selection and expansion stay), and the first
// start's way from the welcome to a subscribed group.

#include "ui/unitMain.h"

#include "store/unitInterfaceUtils.h"
#include "ui/unitFolderTreeModel.h"
#include "uikit/unitUiState.h"
#include "windows/unitManageSubscriptions.h"
#include "windows/unitServerProperties.h"

#include <QPointer>
#include <QTreeView>

void TfrmMain::ManageNewsgroups()
{
    const std::string server = SelectedServer();
    if (server.empty()) return;
    // The dialog may open later, once a fetched groups list has arrived.
    const QPointer<TfrmMain> window(this);
    cSubscriptionHooks hooks;
    // A store the window holds cannot go to the trash: showing the account
    // lets go of the group's store.
    hooks.BeforeChanges = [window](const cSubscriptionChanges&) {
        if (!window) return;
        cFolderNode* node = window->CurrentFolder();
        if (node && node->Info.Kind == fkNewsgroup && node->Parent)
            SelectNode(window->lstFolders, window->FoldersModel->IndexOf(node->Parent));
    };
    hooks.AfterChanges = [window, server](const cSubscriptionChanges& done) {
        if (!window) return;
        cFolderTree& tree = window->FoldersModel->Tree();
        cFolderNode* account = tree.FindFolderNode(ServerDir(server));
        if (!account) return;
        for (const std::string& group : done.Removed)
            if (cFolderNode* node = tree.FindFolderNode(GroupStorePath(server, group))) window->RemoveFolderNode(node);
        for (const std::string& group : done.Added)
            window->FoldersModel->AddNode(account, GroupStorePath(server, group), fkNewsgroup);
        window->lstFolders->expand(window->FoldersModel->IndexOf(account));
    };
    ManageSubscriptions(this, server, hooks);
}

void TfrmMain::EditServerProperties()
{
    const std::string server = SelectedServer();
    if (!server.empty()) ShowServerProperties(this, server);
}

void TfrmMain::AddServer() { AddAccount(true); }

// The subscriptions offer to fetch the groups list themselves, so the
// server properties do not ask first.
void TfrmMain::AddFirstServer()
{
    if (!AddAccount(false).empty()) ManageNewsgroups();
}

// A new account gets its node at the end of the root's children, current.
std::string TfrmMain::AddAccount(bool offerGroupsList)
{
    const std::string server = ShowServerProperties(this, std::string(), offerGroupsList);
    if (server.empty() || FoldersModel->Tree().FindFolderNode(ServerDir(server))) return {};
    cFolderNode* node = FoldersModel->AddNode(FoldersModel->Tree().Root(), ServerDir(server), fkServer);
    if (node) SelectNode(lstFolders, FoldersModel->IndexOf(node));
    return node ? server : std::string();
}
