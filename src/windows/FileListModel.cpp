/*
 * Keeps a folder's entries in a vector ordered by FileListLess and serves them to Qt views as a
 * flat table with four columns, of which only the name can be edited. SetEntries and Sort both
 * stable-sort with the stored column and direction, so each new set of entries keeps the last
 * Sort. Sort carries persistent indexes across the reorder by entry name. An edit of a name only
 * raises RenameRequested; the owner then changes rows through UpdateEntry or RemoveRow.
 */
#include "windows/FileListModel.h"

#include <algorithm>

namespace {
const char* const ColumnCaptions[fcCount] = {" Name", " Size", " Type", " Modified Date"};

// The sort column's own order: negative, zero or positive. Equal sizes and
// dates keep the order the folder gave (the sort is stable).
int CompareByColumn(const cNodeInfo& a, const cNodeInfo& b, int column)
{
    switch (column) {
    case fcName: return a.Caption.compare(b.Caption, Qt::CaseInsensitive);
    case fcSize: return a.Size < b.Size ? -1 : a.Size > b.Size ? 1 : 0;
    case fcType: return a.TypeText.compare(b.TypeText, Qt::CaseInsensitive);
    case fcModifiedDate: return a.Modified < b.Modified ? -1 : b.Modified < a.Modified ? 1 : 0;
    // With no sort column every pair compares equal, so the stable sort keeps the folder's own
    // order within each group.
    default: return 0;
    }
}
}

bool FileListLess(const cNodeInfo& a, const cNodeInfo& b, int sortColumn, bool inverted)
{
    // Folders come before files, and ".." before everything else, whichever direction is set.
    // Example: with an inverted size sort, folders still lead and ".." stays at the top.
    if (a.Directory != b.Directory) return a.Directory;
    const bool aUp = a.Name == "..", bUp = b.Name == "..";
    if (aUp != bUp) return aUp;
    const int order = CompareByColumn(a, b, sortColumn);
    // The inverted case tests order > 0 rather than negating order < 0, so equal entries stay
    // unordered and the comparison remains strict, as stable_sort needs.
    return inverted ? order > 0 : order < 0;
}

void cFileListModel::SetEntries(std::vector<cNodeInfo> entries)
{
    beginResetModel();
    Entries = std::move(entries);
    std::stable_sort(Entries.begin(), Entries.end(), [this](const cNodeInfo& a, const cNodeInfo& b) {
        return FileListLess(a, b, SortColumn, Inverted);
    });
    endResetModel();
}

void cFileListModel::Sort(int sortColumn, bool inverted)
{
    SortColumn = sortColumn;
    Inverted = inverted;
    emit layoutAboutToBeChanged();
    // Persistent indexes are noted by the entry's name before the sort and set to that name's new
    // row afterwards.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::string> names;
    for (const QModelIndex& index : before) names.push_back(Entries[size_t(index.row())].Name);
    std::stable_sort(Entries.begin(), Entries.end(), [this](const cNodeInfo& a, const cNodeInfo& b) {
        return FileListLess(a, b, SortColumn, Inverted);
    });
    QModelIndexList after;
    for (size_t i = 0; i < names.size(); ++i)
        after.append(index(RowOfName(names[i]), before[qsizetype(i)].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void cFileListModel::UpdateEntry(int row, cNodeInfo entry)
{
    // The row must exist; it is not checked here.
    Entries[size_t(row)] = std::move(entry);
    emit dataChanged(index(row, 0), index(row, fcCount - 1));
}

void cFileListModel::RemoveRow(int row)
{
    beginRemoveRows({}, row, row);
    Entries.erase(Entries.begin() + row);
    endRemoveRows();
}

int cFileListModel::RowOfName(const std::string& name) const
{
    for (size_t i = 0; i < Entries.size(); ++i)
        if (Entries[i].Name == name) return int(i);
    return -1;
}

int cFileListModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent has no rows or columns.
    return parent.isValid() ? 0 : int(Entries.size());
}

int cFileListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : fcCount; }

QVariant cFileListModel::data(const QModelIndex& index, int role) const
{
    // Out-of-range rows get an empty value, so a stale index reads nothing.
    if (!index.isValid() || index.row() >= Count()) return {};
    const cNodeInfo& e = Entries[size_t(index.row())];
    if (role == Qt::DecorationRole && index.column() == fcName) return e.Icon;
    if (role == Qt::ToolTipRole && !e.Faults.isEmpty()) return QStringLiteral("Damaged download: ") + e.Faults;
    if (role == Qt::TextAlignmentRole && index.column() == fcSize)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // The edit role gives the caption too, so an editor opens with the name as it is shown.
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    switch (index.column()) {
    case fcName: return e.Caption;
    case fcSize: return e.SizeText;
    case fcType: return e.TypeText;
    case fcModifiedDate: return e.DateText;
    default: return {};
    }
}

QVariant cFileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= fcCount)
        return {};
    return QString::fromLatin1(ColumnCaptions[section]);
}

Qt::ItemFlags cFileListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == fcName) f |= Qt::ItemIsEditable;
    return f;
}

bool cFileListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != fcName) return false;
    const QString text = value.toString();
    const cNodeInfo& e = Entries[size_t(index.row())];
    // Returning false leaves the row untouched; the old caption stays until the owner calls
    // UpdateEntry.
    if (text != e.Caption) emit RenameRequested(e.Name, text);
    return false;
}
