#pragma once
// The rows of a TFileListView: one entry of a folder each, with the four
// columns " Name", " Size", " Type", " Modified Date", kept in the list's
// own order (folders first, ".." first, then the sort column, maybe
// reversed). A download saved with faults has them as its row's tooltip.

#include <QAbstractTableModel>
#include <QDateTime>
#include <QIcon>

#include <string>
#include <vector>

// The record behind a row.
struct cNodeInfo {
    std::string Path;   // full path of the file or folder
    std::string Name;   // the entry's name, as the file system has it
    int64_t Size = 0;
    QDateTime Modified;
    bool Directory = false;
    QString Caption;    // the name as shown (bidirectional controls made visible)
    QString SizeText;
    QString TypeText;
    QString DateText;
    QIcon Icon;
    QString Faults;     // a download saved with faults: what they are
};

enum eFileColumn { fcNone = -1, fcName = 0, fcSize, fcType, fcModifiedDate, fcCount };

// True when a sorts before b: the list's comparison.
bool FileListLess(const cNodeInfo& a, const cNodeInfo& b, int sortColumn, bool inverted);

class cFileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces every row with the entries, in the list's order.
    void SetEntries(std::vector<cNodeInfo> entries);
    void Sort(int sortColumn, bool inverted);
    // The row's record becomes `entry` (after a rename); the order stays.
    void UpdateEntry(int row, cNodeInfo entry);
    const cNodeInfo& Entry(int row) const { return Entries[size_t(row)]; }
    int RowOfName(const std::string& name) const;
    void RemoveRow(int row);
    int Count() const { return int(Entries.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An edit of a name changes nothing here: it asks for a rename, which
    // the owner carries out later (a message box must not open while the
    // editor is still committing).
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void RenameRequested(const std::string& oldName, const QString& newName);

private:
    std::vector<cNodeInfo> Entries;
    int SortColumn = fcNone;
    bool Inverted = false;
};
