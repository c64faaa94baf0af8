// news: and nntp: links handed to the program by the desktop (its command
// line or a later start): a subscribed group is selected, another one is
// offered for subscription, an article is found by its message id in the
// stores and opened (its body fetched as for any row). A link naming a
// server no account uses offers a new account and connects nowhere by
// itself. An article no store holds is fetched by its id from the server
// and stored in its first subscribed group (or one the user subscribes to
// when asked).

#include "ui/unitMain.h"

#include "decode/unitParseMessage.h"
#include "model/unitArticleNumber.h"
#include "model/unitNewsUrl.h"
#include "platform/unitPlatform.h"
#include "store/unitInterfaceUtils.h"
#include "store/unitMailboxFactory.h"
#include "store/unitMailboxRecord.h"
#include "store/unitSubscriptions.h"
#include "tasks/unitTask_FetchLinkedArticle.h"
#include "ui/unitFolderTreeModel.h"
#include "ui/unitMessageFrame.h"
#include "ui/unitMessageListModel.h"
#include "uikit/unitQtStrings.h"
#include "uikit/unitUiState.h"
#include "windows/unitServerProperties.h"

#include <QTreeView>

#include <algorithm>
#include <climits>
#include <sstream>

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

// The names of a Newsgroups header that can be groups here (each becomes a
// file name), in their order.
cStringList GroupNames(const std::string& newsgroups)
{
    cStringList names;
    size_t start = 0;
    while (start <= newsgroups.size()) {
        const size_t comma = std::min(newsgroups.find(',', start), newsgroups.size());
        std::string name = newsgroups.substr(start, comma - start);
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        std::string error;
        const auto url = name.empty() ? std::nullopt : ParseNewsUrl("news:" + name, error);
        if (url && !url->Group.empty()) names.push_back(url->Group);
        start = comma + 1;
    }
    return names;
}

// The article's number in group by its Xref header ("host group:number
// ..."), or 0 when the header does not number it there.
int64_t XrefNumber(const cStringList& headers, const std::string& group)
{
    std::istringstream fields(GetHeaderValue(headers, "Xref:", false));
    std::string field;
    fields >> field;  // the server's name
    while (fields >> field) {
        const size_t colon = field.rfind(':');
        if (colon == std::string::npos || !SameNoCase(field.substr(0, colon), group)) continue;
        int64_t number = 0;
        return ParseArticleNumber(field.substr(colon + 1), number) == anOk ? number : 0;
    }
    return 0;
}

bool AddToStore(const std::string& path, cMessage& msg, std::string& problem)
{
    cMailboxHandle store;
    if (!GetMailboxForFile(path, store)) {
        problem = "its store cannot be opened";
        return false;
    }
    // A number the store's window cannot hold is kept as none: the article
    // is stored all the same.
    if (!ArticleNumberFits(msg.ArticleNumber, store->ArticleNumberBase())) msg.ArticleNumber = 0;
    const bool added = store->AddMessage(&msg);
    DereferenceMailbox(store);
    if (!added) problem = "its store cannot be written";
    return added;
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
void TfrmMain::OpenLinkedGroup(const std::string& account, const std::string& group, int64_t number)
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
// opens as a move to it would, fetching a body not stored yet. An article
// no store holds is fetched from the server by its id.
void TfrmMain::OpenLinkedArticle(const cStringList& accounts, const std::string& messageID)
{
    const cFolderNode* current = CurrentFolder();
    const std::string path = StoreHolding(accounts, messageID, current ? current->Info.Path : std::string());
    if (cFolderNode* node = path.empty() ? nullptr : FoldersModel->Tree().FindFolderNode(path))
        OpenArticleIn(node, messageID);
    else
        QueueLinkedArticleFetch(accounts, messageID);
}

void TfrmMain::OpenArticleIn(cFolderNode* node, const std::string& messageID)
{
    if (node != CurrentFolder()) {
        RowToFocus = messageID;
        SelectNode(lstFolders, FoldersModel->IndexOf(node));
    }
    lstFolders->scrollTo(FoldersModel->IndexOf(node));
    const QModelIndex row = MsgsModel->FindMessageRow(messageID);
    if (row.isValid()) OpenLinkedRow(row);
}

// The first of the accounts that has a server fetches the article, once
// however often its link comes. The result is taken up after the task has
// handed it over, so a question asked then does not hold the task.
void TfrmMain::QueueLinkedArticleFetch(const cStringList& accounts, const std::string& messageID)
{
    const auto withServer = std::find_if(accounts.begin(), accounts.end(), [](const std::string& account) {
        return !OpenServerSettings(account)->Server().empty();
    });
    if (withServer == accounts.end()) {
        Platform().ShowMessage("The article " + messageID + " is not stored in any subscribed group.", LinkCaption,
                               MsgIcon::Information, MsgButtons::OK);
        return;
    }
    if (!LinkFetches.insert(messageID).second) return;
    auto task = std::make_shared<cTask_FetchLinkedArticle>();
    task->SetTaskInfo(*withServer, std::string(), false);
    QPointer<TfrmMain> self(this);
    task->SetLink(messageID, [self](const cLinkedArticle& fetched) {
        if (self)
            QMetaObject::invokeMethod(self, [self, fetched] {
                if (self) self->LinkedArticleFetched(fetched);
            }, Qt::QueuedConnection);
    });
    SetStatusText("Fetching article " + messageID + "...");
    task->AddToQueue();
}

void TfrmMain::LinkedArticleFetched(const cLinkedArticle& fetched)
{
    LinkFetches.erase(fetched.MessageID);
    if (fetched.Stopped) return;
    if (fetched.Message) return StoreLinkedArticle(fetched);
    const std::string text =
        fetched.Missing
            ? "The article " + fetched.MessageID + " is not on the server of \"" + fetched.Account + "\"."
            : "The article " + fetched.MessageID + " could not be fetched from \"" + fetched.Account +
                  "\": " + ShownLink(fetched.Error);
    Platform().ShowMessage(text, LinkCaption, MsgIcon::Error, MsgButtons::OK);
}

// The article goes into the first of its groups that the account subscribes
// to, numbered as its Xref header numbers it there; when it subscribes to
// none, the first is offered for subscription. Its row then opens.
void TfrmMain::StoreLinkedArticle(const cLinkedArticle& fetched)
{
    cMessage& msg = *fetched.Message;
    const cStringList groups = GroupNames(msg.Newsgroups);
    std::string group;
    for (const std::string& name : groups)
        if (group = SubscribedName(fetched.Account, name); !group.empty()) break;
    if (group.empty()) {
        if (groups.empty()) {
            Platform().ShowMessage("The article " + fetched.MessageID + " names no newsgroup to store it in.",
                                   LinkCaption, MsgIcon::Error, MsgButtons::OK);
            return;
        }
        if (!SubscribeFromLink(fetched.Account, groups.front())) return;
        group = groups.front();
    }
    const std::string path = GroupStorePath(fetched.Account, group);
    cFolderNode* node = FoldersModel->Tree().FindFolderNode(path);
    if (!node) return;
    if (!StoreHolds(path, fetched.MessageID)) {
        msg.ArticleNumber = XrefNumber(*msg.Headers, group);
        std::string problem;
        if (!AddToStore(path, msg, problem)) {
            Platform().ShowMessage("The article " + fetched.MessageID + " could not be stored in " + group + ": " +
                                       problem,
                                   LinkCaption, MsgIcon::Error, MsgButtons::OK);
            return;
        }
        CountStoredRecord(node, msg);
    }
    OpenArticleIn(node, fetched.MessageID);
}

void TfrmMain::CountStoredRecord(cFolderNode* node, const cMessage& msg)
{
    if (node == CurrentFolder()) {
        // The list is built anew from its store, counts and all.
        RowToFocus = msg.MessageID;
        MessageFrame->ClearView(false);
        DisplayPostsThreaded(false, 0);
        return;
    }
    node->Info.MessageCount += 1;
    if (msg.Read == 0) node->Info.UnreadCount += 1;
    FoldersModel->NodeChanged(node);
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
