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

// A series row's record in memory holds the view's texts: only its flag
// byte may be written.
cReadMarkWriter::eHow HowFor(const cMessageListModel& model, qsizetype rows)
{
    const bool flags = model.IsBinaryView() || rows > RowByRowLimit;
    return flags ? cReadMarkWriter::eHow::FlagOnly : cReadMarkWriter::eHow::WholeRecord;
}

// Gives a table record the mark in the store and in the list. A record
// rewritten whole needs its full record; a flag needs only the record's
// place and article number, so a group's worth of rows is marked without
// making a full record for each.
bool WriteMark(cReadMarkWriter& writer, cReadMarkWriter::eHow how, cMessageListModel& model,
               const QModelIndex& row, int32_t record, uint8_t read)
{
    cMessage* msg = model.OpenedMessage(record);
    if (!msg && how == cReadMarkWriter::eHow::WholeRecord) msg = model.RowMessage(row);
    bool written = false;
    if (msg) {
        written = writer.Write(*msg, read);
    } else {
        const cHeaderRecord& header = model.Headers().Record(record);
        cMessage place;
        place.IndexOffset = header.IndexOffset;
        place.ArticleNumber = model.Headers().ArticleNumber(record);
        written = writer.Write(place, read);
    }
    if (written) model.SetRecordRead(record, read);
    return written;
}

}  // namespace

void TfrmMain::ToggleRead()
{
    const cHeaderRecord* focused = MsgsModel->RowHeader(lstMsgs->currentIndex());
    if (!focused || IsBinaryView() || !CurrentStore) return;
    const uint8_t mark = focused->Read == 0 ? 1 : 0;
    const QModelIndexList selected = lstMsgs->selectionModel()->selectedRows();
    const cReadMarkWriter::eHow how = HowFor(*MsgsModel, selected.size());
    cReadMarkWriter writer(*CurrentStore, how);
    std::vector<QModelIndex> changed;
    for (const QModelIndex& row : selected) {
        const cHeaderRecord* header = MsgsModel->RowHeader(row);
        if (!header || header->Read == mark) continue;
        if (WriteMark(writer, how, *MsgsModel, row, MsgsModel->RecordOf(row), mark)) changed.push_back(row);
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
    const cReadMarkWriter::eHow how = HowFor(*MsgsModel, 1);
    cReadMarkWriter writer(*CurrentStore, how);
    int changed = 0;
    // The root, then the rows below it: the conversation ends at the next
    // top-level row.
    do {
        if (MsgsModel->RowHeader(row)->Read != 1 &&
            WriteMark(writer, how, *MsgsModel, row, MsgsModel->RecordOf(row), 1)) {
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
    std::vector<std::pair<int32_t, int32_t>> unread;  // (index offset, table record)
    MsgsModel->ForEachRecord([&](int32_t record, const cHeaderRecord& row) {
        if (row.Read != 1) unread.emplace_back(row.IndexOffset, record);
    });
    std::sort(unread.begin(), unread.end());
    bool allMarked = true;
    int changed = 0;
    {
        const auto how = cReadMarkWriter::eHow::FlagOnly;
        cReadMarkWriter writer(*CurrentStore, how);
        for (const auto& [offset, record] : unread) {
            if (WriteMark(writer, how, *MsgsModel, QModelIndex(), record, 1)) ++changed;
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
