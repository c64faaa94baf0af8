// Moving through the message list from the keyboard: the next or previous
// row in tree order that a command looks for (depth first, a row before its
// children, collapsed children included), and opening or closing the
// conversation of the focused row. Landing on a row runs the focused-row
// change like a click would, which shows or fetches the message.

#include "ui/unitMain.h"

#include "ui/unitMessageListModel.h"
#include "uikit/unitUiState.h"

#include <QTreeView>

namespace {

using eVerdict = cMessageListModel::eVerdict;

eVerdict TakeWhen(bool condition) { return condition ? eVerdict::Take : eVerdict::Skip; }

// The target becomes the focused and only selected row; nothing changes
// without one. Scrolling to it opens the conversation it lies in.
void GoTo(QTreeView* list, const QModelIndex& target)
{
    if (!target.isValid()) return;
    FocusOnlyNode(list, target);
    list->scrollTo(target);
}

}  // namespace

void TfrmMain::NextUnread()
{
    GoTo(lstMsgs, MsgsModel->FindInTreeOrder(lstMsgs->currentIndex(), true, [](const cHeaderRecord& msg, bool) {
             return TakeWhen(msg.Read == 0);
         }));
}

void TfrmMain::NextUnreadInThread()
{
    GoTo(lstMsgs, MsgsModel->FindInTreeOrder(lstMsgs->currentIndex(), true,
                                             [](const cHeaderRecord& msg, bool topLevel) {
                                                 // The next conversation ends the search.
                                                 if (topLevel) return eVerdict::Stop;
                                                 return TakeWhen(msg.Read == 0);
                                             }));
}

void TfrmMain::NextThread()
{
    const QModelIndex root = MsgsModel->ThreadRoot(lstMsgs->currentIndex());
    if (root.isValid()) GoTo(lstMsgs, MsgsModel->index(root.row() + 1, 0));
}

void TfrmMain::NextUnreadThread()
{
    const QModelIndex root = MsgsModel->ThreadRoot(lstMsgs->currentIndex());
    if (!root.isValid()) return;
    // Only the conversations' own first articles count, not their replies.
    for (int row = root.row() + 1; row < MsgsModel->rowCount(); ++row) {
        const QModelIndex top = MsgsModel->index(row, 0);
        if (MsgsModel->RowHeader(top)->Read == 0) return GoTo(lstMsgs, top);
    }
}

void TfrmMain::NextInOrder()
{
    const QModelIndex current = lstMsgs->currentIndex();
    if (current.isValid()) GoTo(lstMsgs, MsgsModel->NextInTreeOrder(current));
}

void TfrmMain::PreviousInOrder()
{
    const QModelIndex current = lstMsgs->currentIndex();
    if (current.isValid()) GoTo(lstMsgs, MsgsModel->PreviousInTreeOrder(current));
}

void TfrmMain::NextFromMe()
{
    GoTo(lstMsgs, MsgsModel->FindInTreeOrder(lstMsgs->currentIndex(), true, [](const cHeaderRecord& msg, bool) {
             return TakeWhen(msg.FromMe == 1);
         }));
}

void TfrmMain::PreviousFromMe()
{
    GoTo(lstMsgs, MsgsModel->FindInTreeOrder(lstMsgs->currentIndex(), false, [](const cHeaderRecord& msg, bool) {
             return TakeWhen(msg.FromMe == 1);
         }));
}

void TfrmMain::ExpandThread()
{
    const QModelIndex root = MsgsModel->ThreadRoot(lstMsgs->currentIndex());
    // Opening a conversation opens every level of it.
    if (root.isValid()) lstMsgs->expandRecursively(root);
}

void TfrmMain::CollapseThread()
{
    const QModelIndex root = MsgsModel->ThreadRoot(lstMsgs->currentIndex());
    if (!root.isValid()) return;
    // The replies keep their own state for the next time it opens.
    lstMsgs->collapse(root);
    FocusOnlyNode(lstMsgs, root);
}
