#pragma once
// TFileListView: a report-style list of the content of one folder, with
// the system's icons, sizes, types and dates, sorted by its own rules
// (FileListModel.h). Setting Path fills it; Reload fills it again.

#include "windows/FileListModel.h"

#include <QTreeView>

#include <string>

class TFileListView : public QTreeView {
    Q_OBJECT
public:
    explicit TFileListView(QWidget* parent = nullptr);

    const std::string& Path() const { return FPath; }
    // Gets a final separator, fills the list, raises OnPathChange.
    void SetPath(const std::string& path);
    void Reload() { SetPath(FPath); }
    int SortColumn() const { return FSortColumn; }
    void SetSortColumn(int column);
    bool InvertedSort() const { return FInvertedSort; }
    void SetInvertedSort(bool inverted);
    bool ShowRootFolder() const { return FShowRootFolder; }
    void SetShowRootFolder(bool show) { FShowRootFolder = show; }

    cFileListModel* Files() const { return Model; }
    // The record of the row, or null.
    const cNodeInfo* NodeAt(const QModelIndex& index) const;
    QModelIndex IndexOfName(const std::string& name) const;
    // The row of `oldName` now shows the entry at `newPath`.
    void RenameItem(const std::string& oldName, const std::string& newPath);

signals:
    void OnPathChange();

private:
    void HeaderClicked(int column);

    cFileListModel* Model;
    std::string FPath;
    int FSortColumn = fcNone;
    bool FInvertedSort = false;
    bool FShowRootFolder = false;
};

// The record of one folder entry as the list shows it.
cNodeInfo NodeInfoFor(const std::string& path);
