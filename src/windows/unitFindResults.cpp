/*
 * Holds the find window's matches as a flat table model. SetRows replaces the whole list in one
 * reset and sorts it; sort re-sorts in place while moving every persistent index (a view's
 * selection or current row) along with its record; data and headerData supply the four cells and
 * their captions. Rows are ordered by CompareMessages on SortCol, reversed for descending order,
 * and start sorted by date and time, newest first.
 */
#include "windows/unitFindResults.h"

#include "model/unitDateFormat.h"
#include "model/unitUtils.h"
#include "store/unitMessageListSort.h"
#include "uikit/unitDisplayText.h"

#include <algorithm>
#include <unordered_map>

namespace {
// Indexed by column number in eColumn order; headerData checks the range before indexing.
const char* const ColumnCaptions[] = {" Subject", " Author", " DateTime", " Size"};
}

cFindResultsModel::cFindResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

void cFindResultsModel::SetRows(std::vector<cMessageRef> rows)
{
    // A reset rather than row inserts and removals: views drop every index they held, so no old
    // selection can point into the new rows.
    beginResetModel();
    Rows = std::move(rows);
    SortRows();
    endResetModel();
}

cMessage* cFindResultsModel::RowMessage(const QModelIndex& index) const
{
    // Invalid indexes and rows past the end give null, which data treats as an empty cell and sort
    // maps to an invalid index.
    if (!index.isValid() || index.row() >= rowCount()) return nullptr;
    return Rows[size_t(index.row())].get();
}

// Rows that compare equal keep their order: the main list's tree order.
void cFindResultsModel::SortRows()
{
    // Descending flips the comparison instead of reversing the result, so rows that compare equal
    // still keep tree order under stable_sort.
    const bool down = Order == Qt::DescendingOrder;
    std::stable_sort(Rows.begin(), Rows.end(), [&](const cMessageRef& a, const cMessageRef& b) {
        const int c = CompareMessages(*a, *b, SortCol);
        return down ? c > 0 : c < 0;
    });
}

void cFindResultsModel::sort(int column, Qt::SortOrder order)
{
    // A column outside the table is ignored and the old order stays.
    if (column < 0 || column >= ColumnCount) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Each persistent index is turned into its record before sorting and into that record's new
    // row afterwards, so a selected record stays selected wherever it moves.
    const QModelIndexList before = persistentIndexList();
    std::vector<cMessage*> held;
    for (const QModelIndex& i : before) held.push_back(RowMessage(i));
    SortCol = column;
    Order = order;
    SortRows();
    std::unordered_map<const cMessage*, int> rowOf;
    // The record-to-row map is built only when some index needs remapping.
    if (!before.isEmpty())
        for (size_t r = 0; r < Rows.size(); ++r) rowOf.emplace(Rows[r].get(), int(r));
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i) {
        const auto at = rowOf.find(held[size_t(i)]);
        // A record not found, including a null from an invalid index, maps to an invalid index.
        after << (at == rowOf.end() ? QModelIndex() : index(at->second, before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int cFindResultsModel::rowCount(const QModelIndex& parent) const
{
    // Flat table: a valid parent has no children and no columns.
    return parent.isValid() ? 0 : int(Rows.size());
}

int cFindResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant cFindResultsModel::data(const QModelIndex& index, int role) const
{
    const cMessage* msg = RowMessage(index);
    if (!msg) return {};
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case clnSubject: return DisplayText(msg->Subject);
        case clnAuthor: return DisplayText(msg->FromName);
        case clnDateTime: return QString::fromStdString(FormatShortDateLongTime(msg->Date));
        case clnSize: return QString::fromStdString(FormatSize(msg->Size));
        default: return {};
        }
    }
    // Only the size column is right-aligned.
    if (role == Qt::TextAlignmentRole && index.column() == clnSize)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant cFindResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= ColumnCount) return {};
    return QString::fromLatin1(ColumnCaptions[section]);
}
