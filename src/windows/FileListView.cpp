/*
 * Lists the entries of one folder in a tree view, building each row's record from the file system
 * and keeping the header's sort indicator and the model's order in step. SetPath reads the folder
 * unsorted, builds records with NodeInfoFor and hands them to the model, which sorts them by the
 * current column and direction. A header click goes through HeaderClicked to SetSortColumn, which
 * sets the indicator and sorts the model again.
 */
#include "windows/FileListView.h"

#include "model/unitBidiControls.h"
#include "model/unitDateFormat.h"
#include "model/unitUtils.h"
#include "platform/unitPlatform.h"
#include "store/unitDownloadedSeries.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitIcons.h"
#include "uikit/unitQtStrings.h"

#include <QDir>
#include <QFileIconProvider>
#include <QHeaderView>

namespace {

// The file's date as our day count since 1899-12-30, local time.
double DayCount(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    // Example: 1900-01-01 at noon lies 2 days after the base date, plus 43200000 / 86400000 = 0.5,
    // giving 2.5.
    return double(QDate(1899, 12, 30).daysTo(local.date())) +
           local.time().msecsSinceStartOfDay() / 86400000.0;
}

QString TypeText(const std::string& name, bool directory)
{
    if (directory) return QStringLiteral("Directory");
    // The extension is what follows the last dot. "a.tar.gz" gives "gz file", ".profile" gives
    // "profile file", and a name with no dot gives " file".
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    return DisplayText(ext + " file");
}

const QFileIconProvider& Icons()
{
    // One provider is built on first use and shared by every row.
    static const QFileIconProvider provider;
    return provider;
}

} // namespace

cNodeInfo NodeInfoFor(const std::string& path)
{
    const QFileInfo info(PathText(path));
    cNodeInfo e;
    e.Path = path;
    // The name is the part after the last '/', or the whole path when it has none.
    const size_t slash = path.rfind('/');
    e.Name = slash == std::string::npos ? path : path.substr(slash + 1);
    e.Directory = info.isDir();
    e.Size = e.Directory ? 0 : info.size();
    e.Modified = info.lastModified();
    e.Caption = DisplayText(WithVisibleBidiControls(e.Name));
    e.SizeText = e.Directory ? QString() : DisplayText(FormatSize(e.Size));
    e.TypeText = TypeText(e.Name, e.Directory);
    e.DateText = DisplayText(FormatDateTime(Platform().Locale().ShortDateFormat, DayCount(e.Modified)));
    e.Icon = Icons().icon(info);
    // Only files are checked for download faults; a damaged one also gets a marked icon.
    if (!e.Directory) e.Faults = DisplayText(DownloadFaults(path, e.Size));
    if (!e.Faults.isEmpty()) e.Icon = WithDamagedMark(e.Icon);
    return e;
}

TFileListView::TFileListView(QWidget* parent) : QTreeView(parent), Model(new cFileListModel(this))
{
    setModel(Model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Clicks and keys never start an edit on their own.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    connect(header(), &QHeaderView::sectionClicked, this, &TFileListView::HeaderClicked);
}

void TFileListView::SetPath(const std::string& path)
{
    FPath = AddBackslash(path);
    QDir::Filters filter = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDot;
    // ".." is listed only when the root folder is to be shown.
    if (!FShowRootFolder) filter |= QDir::NoDotDot;
    std::vector<cNodeInfo> entries;
    const QStringList names = QDir(PathText(FPath)).entryList(filter, QDir::Unsorted);
    entries.reserve(size_t(names.size()));
    for (const QString& name : names) entries.push_back(NodeInfoFor(FPath + PathBytes(name)));
    // Painting is held off while the model resets and sorts.
    setUpdatesEnabled(false);
    Model->SetEntries(std::move(entries));
    setUpdatesEnabled(true);
    emit OnPathChange();
}

void TFileListView::SetSortColumn(int column)
{
    FSortColumn = column;
    // The indicator points down for an inverted sort and up otherwise, matching the order the
    // model is given.
    header()->setSortIndicator(column, FInvertedSort ? Qt::DescendingOrder : Qt::AscendingOrder);
    Model->Sort(FSortColumn, FInvertedSort);
}

void TFileListView::SetInvertedSort(bool inverted)
{
    FInvertedSort = inverted;
    SetSortColumn(FSortColumn);
}

// The sort column's header flips the order; another column sorts upwards.
void TFileListView::HeaderClicked(int column)
{
    // Example: with column 1 sorted upwards, a click on column 1 inverts the order; a click on
    // column 2 then sorts column 2 upwards.
    FInvertedSort = column == FSortColumn ? !FInvertedSort : false;
    SetSortColumn(column);
}

const cNodeInfo* TFileListView::NodeAt(const QModelIndex& index) const
{
    return index.isValid() && index.row() < Model->Count() ? &Model->Entry(index.row()) : nullptr;
}

QModelIndex TFileListView::IndexOfName(const std::string& name) const
{
    const int row = Model->RowOfName(name);
    return row < 0 ? QModelIndex() : Model->index(row, 0);
}

void TFileListView::RenameItem(const std::string& oldName, const std::string& newPath)
{
    const int row = Model->RowOfName(oldName);
    // An old name with no row leaves the list unchanged.
    if (row >= 0) Model->UpdateEntry(row, NodeInfoFor(newPath));
}
