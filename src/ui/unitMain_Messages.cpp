// The main window's message list: the threaded and binary views of the
// current folder, the counts they give the folder node, and the status
// counts.

#include "ui/unitMain.h"

#include "config/unitOptionKeys.h"
#include "store/unitInterfaceUtils.h"
#include "store/unitMessageViews.h"
#include "ui/unitFolderTreeModel.h"
#include "ui/unitMessageFrame.h"
#include "ui/unitMessageListModel.h"
#include "uikit/unitUiState.h"

#include <QLabel>
#include <QTreeView>

namespace {
// A null node counts as not a newsgroup, so callers can pass the current folder unchecked.
bool IsNewsgroup(const cFolderNode* node) { return node && node->Info.Kind == fkNewsgroup; }
}

bool TfrmMain::IsBinaryView() const { return tbBinaryView->isChecked(); }

// Builds the threaded view of the current folder from the store, replaces every row of the list
// model with it, and writes the store's counts into the folder node so the tree and the status bar
// agree. Purge and lowestArticleNumber go straight through to the store's view builder. Without a
// store or a folder, the list is cleared instead.
void TfrmMain::DisplayPostsThreaded(bool purge, int64_t lowestArticleNumber)
{
    cFolderNode* folder = CurrentFolder();
    if (!CurrentStore || !folder) return ClearMessageList();
    cViewOptions options;
    options.Purge = purge;
    options.LowestArticleNumber = lowestArticleNumber;
    options.GoTheExtraMile = OptionKeys::GoTheExtraMile.Read();
    // The filter never hides anything in a local folder.
    options.OnlyThreadsWithUnread = actOnlyUnread->isChecked() && IsNewsgroup(folder);
    cMessageTree tree;
    cViewCounts counts;
    ::DisplayPostsThreaded(*CurrentStore, options, tree, counts);
    // The false flag marks these rows as threaded; the binary view passes true.
    MsgsModel->SetRows(std::move(tree), false);
    // The node's counts are overwritten, not added to, so any drift left by AdjustUnreadCount or
    // AppendNewRows is corrected here.
    folder->Info.UnreadCount = counts.UnreadCount;
    folder->Info.MessageCount = counts.MessageCount;
    FoldersModel->NodeChanged(folder);
    UpdateStatusCounts();
    // The commands are updated last, once the new rows and the focused row are in place.
    FocusRowAfterBuild();
    UpdateMessageCommands();
}

void TfrmMain::DisplayPostsBinary(bool purge, int64_t lowestArticleNumber)
{
    cFolderNode* folder = CurrentFolder();
    if (!CurrentStore || !folder) return ClearMessageList();
    cViewOptions options;
    options.Purge = purge;
    options.LowestArticleNumber = lowestArticleNumber;
    options.ShowIncomplete = actShowIncomplete->isChecked();
    cMessageTree tree;
    cViewCounts counts;
    ::DisplayPostsBinary(*CurrentStore, options, tree, counts);
    MsgsModel->SetRows(std::move(tree), true);
    // The binary view keeps no unread count, so the folder node shows none while it is displayed.
    folder->Info.UnreadCount = 0;
    folder->Info.MessageCount = counts.MessageCount;
    FoldersModel->NodeChanged(folder);
    UpdateStatusCounts();
    FocusRowAfterBuild();
    UpdateMessageCommands();
}

// Empties the list and the message pane, then refreshes the status text and the command states to
// match an empty list.
void TfrmMain::ClearMessageList()
{
    MsgsModel->Clear();
    MessageFrame->ClearView(false);
    UpdateStatusCounts();
    UpdateMessageCommands();
}

void TfrmMain::UpdateStatusCounts()
{
    const cFolderNode* node = CurrentFolder();
    QString text;
    // Only local folders and newsgroups get counts; for any other node, or no node, the panel is
    // set to empty text.
    if (node && (node->Info.Kind == fkLocalFolder || node->Info.Kind == fkNewsgroup)) {
        const int top = MsgsModel->TopLevelCount();
        // Top-level rows are series in the binary view and conversations in the threaded view.
        if (IsBinaryView())
            text = QStringLiteral(" %1 binary serieses displayed").arg(top);
        else
            text = QStringLiteral(" %1 messages, %2 unread (%3 conversations)")
                       .arg(node->Info.MessageCount)
                       .arg(node->Info.UnreadCount)
                       .arg(top);
    }
    StatusCountsPanel->setText(text);
}

// Applies a relative change to a node's unread count and returns the new value; a null node means
// the current folder, and with no folder it returns 0. For example, 5 unread with change -1 stores
// and returns 4.
int TfrmMain::AdjustUnreadCount(int change, cFolderNode* node)
{
    if (!node) node = CurrentFolder();
    if (!node) return 0;
    node->Info.UnreadCount += change;
    FoldersModel->NodeChanged(node);
    return node->Info.UnreadCount;
}

// Opening a conversation opens all of it.
void TfrmMain::lstMsgsExpanded(const QModelIndex& index)
{
    // Only top-level rows open every level below them; a reply that is expanded opens just one
    // level.
    if (!index.parent().isValid()) lstMsgs->expandRecursively(index);
}

void TfrmMain::MarkGroupHasNews(const std::string& server, const std::string& group,
                                int32_t unreadStored)
{
    // Groups that have no node in the folder tree are ignored.
    const std::string path = GroupStorePath(server, group);
    cFolderNode* node = FoldersModel->Tree().FindFolderNode(path);
    if (node) FoldersModel->AddUnread(node, unreadStored);
}

// After a headers fetch into the shown group the new rows join the list in
// place when they can (see cMessageListModel::AppendStored); otherwise the
// list is built again from the store.
void TfrmMain::RebuildMessageList(int64_t purgeBelow)
{
    // AppendNewRows always refuses in the binary view, so that view is always rebuilt with purging
    // on.
    if (AppendNewRows(purgeBelow)) return;
    if (IsBinaryView()) DisplayPostsBinary(true, purgeBelow);
    else DisplayPostsThreaded(true, purgeBelow);
}

bool TfrmMain::AppendNewRows(int64_t purgeBelow)
{
    cFolderNode* folder = CurrentFolder();
    if (!CurrentStore || !folder || IsBinaryView()) return false;
    cViewCounts added;
    // The rows the user looks at stay where they are, whatever joins above them.
    const QPersistentModelIndex firstShown = lstMsgs->indexAt(QPoint(1, 1));
    // A false result sends the caller to a full rebuild.
    if (!MsgsModel->AppendStored(*CurrentStore, purgeBelow, added)) return false;
    if (firstShown.isValid()) lstMsgs->scrollTo(firstShown, QAbstractItemView::PositionAtTop);
    // Unlike a full rebuild, the added counts are summed onto the node's existing counts.
    folder->Info.UnreadCount += added.UnreadCount;
    folder->Info.MessageCount += added.MessageCount;
    FoldersModel->NodeChanged(folder);
    UpdateStatusCounts();
    UpdateMessageCommands();
    return true;
}
