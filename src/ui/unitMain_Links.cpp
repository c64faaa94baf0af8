// news: and nntp: links handed to the program by the desktop (its command
// line or a later start): a subscribed group is selected, another one is
// offered for subscription, an article is found by its message id in the
// stores and opened (its body fetched as for any row). A link naming a
// server no account uses offers a new account and connects nowhere by
// itself.

#include "ui/unitMain.h"

#include "model/unitNewsUrl.h"
#include "platform/unitPlatform.h"
#include "store/unitInterfaceUtils.h"
#include "store/unitMailboxFactory.h"
#include "store/unitSubscriptions.h"
#include "ui/unitFolderTreeModel.h"
#include "ui/unitMessageListModel.h"
#include "uikit/unitQtStrings.h"
#include "uikit/unitUiState.h"
#include "windows/unitServerProperties.h"

#include <QTreeView>

#include <algorithm>

namespace {

const char* const LinkCaption = "Open link";

bool SameNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
           });
}

// The link as a message shows it: control bytes as '?', and not too long.
std::string ShownLink(const std::string& link)
{
    std::string shown = link.substr(0, 200) + (link.size() > 200 ? "..." : "");
    std::replace_if(shown.begin(), shown.end(), [](char c) { return (unsigned char)c < ' ' || c == 0x7F; }, '?');
    return shown;
}

// The accounts whose server is host (and port, when the link gives one).
cStringList AccountsOnServer(const std::string& host, int port)
{
    cStringList found;
    for (const std::string& account : ListServers()) {
        const auto settings = OpenServerSettings(account);
        if (SameNoCase(settings->Server(), host) && (port == 0 || settings->Port() == port)) found.push_back(account);
    }
    return found;
}

// The group's name as the account subscribes it, or empty when it does not.
std::string SubscribedName(const std::string& account, const std::string& group)
{
    for (const std::string& name : ListGroups(account))
        if (SameNoCase(name, group)) return name;
    return {};
}

bool StoreHolds(const std::string& path, const std::string& messageID)
{
    cMailboxHandle store;
    if (!GetMailboxForFile(path, store)) return false;
    cMessageList records;
    store->GetArticlesList(records);
    DereferenceMailbox(store);
    return std::any_of(records.begin(), records.end(), [&](const cMessageRef& m) { return m->MessageID == messageID; });
}

// The store of the accounts' subscribed groups that holds the article, or
// empty. The store shown now is looked at first.
std::string StoreHolding(const cStringList& accounts, const std::string& messageID, const std::string& current)
{
    for (const std::string& account : accounts)
        for (const std::string& group : ListGroups(account))
            if (GroupStorePath(account, group) == current && StoreHolds(current, messageID)) return current;
    for (const std::string& account : accounts)
        for (const std::string& group : ListGroups(account)) {
            const std::string path = GroupStorePath(account, group);
            if (path != current && StoreHolds(path, messageID)) return path;
        }
    return {};
}

}  // namespace

void TfrmMain::OpenNewsLinks(const QStringList& links)
{
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
    for (const QString& link : links) OpenNewsLink(Utf8Bytes(link));
}

void TfrmMain::OpenNewsLink(const std::string& link)
{
    std::string error;
    const auto url = ParseNewsUrl(link, error);
    if (!url) {
        Platform().ShowMessage("The link \"" + ShownLink(link) + "\" cannot be opened: " + error + ".", LinkCaption,
                               MsgIcon::Error, MsgButtons::OK);
        return;
    }
    const cStringList accounts = LinkAccounts(*url);
    if (accounts.empty()) return;
    if (!url->MessageID.empty())
        OpenLinkedArticle(accounts, url->MessageID);
    else if (!url->Group.empty())
        OpenLinkedGroup(accounts.front(), url->Group, url->ArticleNumber);
    else if (cFolderNode* node = FoldersModel->Tree().FindFolderNode(ServerDir(accounts.front())))
        SelectNode(lstFolders, FoldersModel->IndexOf(node));
}

// The accounts a link may mean, the one to use first at the front: those on
// the link's server (every account for a link without one), the one shown
// now first, unless another subscribes to the linked group. None at all
// offers a new one.
cStringList TfrmMain::LinkAccounts(const cNewsUrl& url)
{
    cStringList accounts = url.Host.empty() ? ListServers() : AccountsOnServer(url.Host, url.Port);
    const auto shown = std::find(accounts.begin(), accounts.end(), SelectedServer());
    if (shown != accounts.end()) std::rotate(accounts.begin(), shown, shown + 1);
    if (!url.Group.empty() && !accounts.empty() && SubscribedName(accounts.front(), url.Group).empty()) {
        // An account that already subscribes to the group goes first.
        const auto subscribing = std::find_if(accounts.begin(), accounts.end(),
                                              [&](const std::string& a) { return !SubscribedName(a, url.Group).empty(); });
        if (subscribing != accounts.end()) std::rotate(accounts.begin(), subscribing, subscribing + 1);
    }
    if (!accounts.empty()) return accounts;
    const std::string question =
        url.Host.empty() ? std::string("There is no news server account yet. Create one now?")
                         : "No account uses the server \"" + url.Host + "\". Create one now?";
    if (Platform().ShowMessage(question, LinkCaption, MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes) return {};
    const std::string added = AddLinkAccount(url);
    return added.empty() ? cStringList{} : cStringList{added};
}

// The server properties of a new account, filled in from the link; the
// account's node is added to the folder tree.
std::string TfrmMain::AddLinkAccount(const cNewsUrl& url)
{
    TfrmServerProperties dialog(std::string(), this);
    dialog.SkipGroupsListOffer();
    if (!url.Host.empty()) dialog.PresetServer(url.Host, url.Port);
    if (dialog.exec() != QDialog::Accepted) return {};
    const std::string account = dialog.AccountName();
    cFolderTree& tree = FoldersModel->Tree();
    if (!tree.FindFolderNode(ServerDir(account))) FoldersModel->AddNode(tree.Root(), ServerDir(account), fkServer);
    return tree.FindFolderNode(ServerDir(account)) ? account : std::string();
}

// A group the account subscribes to is selected; another is offered for
// subscription first. An article number selects that article when stored.
void TfrmMain::OpenLinkedGroup(const std::string& account, const std::string& group, int32_t number)
{
    std::string name = SubscribedName(account, group);
    if (name.empty() && !SubscribeFromLink(account, group)) return;
    if (name.empty()) name = group;
    cFolderNode* node = FoldersModel->Tree().FindFolderNode(GroupStorePath(account, name));
    if (!node) return;
    if (node != CurrentFolder()) SelectNode(lstFolders, FoldersModel->IndexOf(node));
    lstFolders->scrollTo(FoldersModel->IndexOf(node));
    if (number == 0) return;
    for (QModelIndex row = MsgsModel->index(0, 0); row.isValid(); row = MsgsModel->NextInTreeOrder(row))
        if (MsgsModel->RowMessage(row)->ArticleNumber == number) return OpenLinkedRow(row);
    SetStatusText("Article " + std::to_string(number) + " is not stored in " + name + ".");
}

bool TfrmMain::SubscribeFromLink(const std::string& account, const std::string& group)
{
    const std::string question =
        "You are not subscribed to \"" + group + "\" on \"" + account + "\". Subscribe to it now?";
    if (Platform().ShowMessage(question, LinkCaption, MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes)
        return false;
    cSubscriptionChanges changes;
    changes.Added.push_back(group);
    const cSubscriptionResult result = ApplySubscriptionChanges(account, changes);
    if (!result.Problems.empty()) {
        Platform().ShowMessage(result.Problems.front(), LinkCaption, MsgIcon::Error, MsgButtons::OK);
        return false;
    }
    cFolderTree& tree = FoldersModel->Tree();
    cFolderNode* accountNode = tree.FindFolderNode(ServerDir(account));
    if (!accountNode) return false;
    FoldersModel->AddNode(accountNode, GroupStorePath(account, group), fkNewsgroup);
    lstFolders->expand(FoldersModel->IndexOf(accountNode));
    return true;
}

// The article is looked for in the stores of the accounts' groups; its row
// opens as a move to it would, fetching a body not stored yet.
void TfrmMain::OpenLinkedArticle(const cStringList& accounts, const std::string& messageID)
{
    const cFolderNode* current = CurrentFolder();
    const std::string path = StoreHolding(accounts, messageID, current ? current->Info.Path : std::string());
    cFolderNode* node = path.empty() ? nullptr : FoldersModel->Tree().FindFolderNode(path);
    if (!node) {
        Platform().ShowMessage("The article " + messageID + " is not stored in any subscribed group.", LinkCaption,
                               MsgIcon::Information, MsgButtons::OK);
        return;
    }
    if (node != CurrentFolder()) {
        RowToFocus = messageID;
        SelectNode(lstFolders, FoldersModel->IndexOf(node));
    }
    lstFolders->scrollTo(FoldersModel->IndexOf(node));
    const QModelIndex row = MsgsModel->FindMessageRow(messageID);
    if (row.isValid()) OpenLinkedRow(row);
}

void TfrmMain::OpenLinkedRow(const QModelIndex& row)
{
    lstMsgs->scrollTo(row);
    if (row.siblingAtColumn(0) != lstMsgs->currentIndex().siblingAtColumn(0))
        FocusOnlyNode(lstMsgs, row);  // the change of row shows or fetches it
    else if (const cMessage* msg = FocusedMessage(); msg && !msg->HasBody)
        lstMsgsChangeNode(lstMsgs, row);
    lstMsgs->setFocus();
}
