// The read-mark commands of the message list: toggle the selected rows,
// mark a conversation read, mark the whole group read, and the group marked
// read when the user leaves it. Every change rewrites the record's index
// entry in place, redraws the row and keeps the folder's unread count true.

#include "ui/unitMain.h"

#include "config/unitOptionKeys.h"
#include "store/unitInterfaceUtils.h"
#include "store/unitReadMarkWriter.h"
#include "ui/unitFolderTreeModel.h"
#include "ui/unitMessageListModel.h"

#include <QItemSelectionModel>
#include <QTreeView>

#include <algorithm>
#include <vector>

namespace {

// Past this many rows one repaint of the list is cheaper than a signal per
// row, and writing flag bytes cheaper than a rewrite per record.
constexpr int RowByRowLimit = 256;

bool IsUnread(const cMessage& msg) { return msg.Read != 1; }

// A series row's record in memory holds the view's texts: only its flag
// byte may be written.
cReadMarkWriter::eHow HowFor(const cMessageListModel& model, qsizetype rows)
{
    const bool flags = model.IsBinaryView() || rows > RowByRowLimit;
    return flags ? cReadMarkWriter::eHow::FlagOnly : cReadMarkWriter::eHow::WholeRecord;
}

}  // namespace

void TfrmMain::ToggleRead()
{
    const cMessage* focused = MsgsModel->RowMessage(lstMsgs->currentIndex());
    if (!focused || IsBinaryView() || !CurrentStore) return;
    const uint8_t mark = focused->Read == 0 ? 1 : 0;
    const QModelIndexList selected = lstMsgs->selectionModel()->selectedRows();
    cReadMarkWriter writer(*CurrentStore, HowFor(*MsgsModel, selected.size()));
    std::vector<QModelIndex> changed;
    for (const QModelIndex& row : selected) {
        cMessage* msg = MsgsModel->RowMessage(row);
        if (!msg || msg->Read == mark) continue;
        if (writer.Write(*msg, mark)) changed.push_back(row);
        else if (writer.Failed()) break;  // reported
    }
    if (changed.size() > size_t(RowByRowLimit)) MsgsModel->MessageRowsChanged();
    else for (const QModelIndex& row : changed) MsgsModel->FillMessageRow(row);
    const int count = int(changed.size());
    AdjustUnreadCount(mark ? -count : count);
    UpdateStatusCounts();
}

void TfrmMain::MarkThreadRead()
{
    QModelIndex row = MsgsModel->ThreadRoot(lstMsgs->currentIndex());
    if (!row.isValid() || !CurrentStore) return;
    cReadMarkWriter writer(*CurrentStore, HowFor(*MsgsModel, 1));
    int changed = 0;
    // The root, then the rows below it: the conversation ends at the next
    // top-level row.
    do {
        cMessage* msg = MsgsModel->RowMessage(row);
        if (IsUnread(*msg) && writer.Write(*msg, 1)) {
            MsgsModel->FillMessageRow(row);
            ++changed;
        }
        row = MsgsModel->NextInTreeOrder(row);
    } while (row.isValid() && row.parent().isValid() && !writer.Failed());
    // A series row is never counted unread.
    if (!MsgsModel->IsBinaryView()) AdjustUnreadCount(-changed);
    UpdateStatusCounts();
}

void TfrmMain::MarkAllRead(cFolderNode* node)
{
    if (MsgsModel->rowCount() == 0 || !CurrentStore) return;
    // In file order the flags are set front to back through the index file.
    std::vector<std::pair<int32_t, cMessage*>> unread;
    MsgsModel->ForEachMessage([&](cMessage& msg) {
        if (IsUnread(msg)) unread.emplace_back(msg.IndexOffset, &msg);
    });
    std::sort(unread.begin(), unread.end());
    bool allMarked = true;
    int changed = 0;
    {
        cReadMarkWriter writer(*CurrentStore, cReadMarkWriter::eHow::FlagOnly);
        for (const auto& [offset, msg] : unread) {
            if (writer.Write(*msg, 1)) ++changed;
            else if (writer.Failed()) break;  // reported
        }
        allMarked = !writer.Failed();
    }
    MsgsModel->MessageRowsChanged();
    if (node) {
        // After a reported failure the rows left unread still count.
        node->Info.UnreadCount = allMarked ? 0 : std::max(0, node->Info.UnreadCount - changed);
        FoldersModel->NodeChanged(node);
    }
    UpdateStatusCounts();
}

void TfrmMain::ApplyMarkReadOnExit(cFolderNode* node)
{
    if (!node || node->Info.Kind != fkNewsgroup) return;
    if (OptionKeys::MarkGroupReadOnExit.Read()) MarkAllRead(node);
}
