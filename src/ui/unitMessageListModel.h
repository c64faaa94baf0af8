#pragma once
// The message list as the view sees it: a thin item model over the core
// cMessageTree of the threaded or binary view. The model keeps, for every
// parent, its children in the sorted order and each node's row in that
// order, so index() and parent() are O(1) even for a million rows. Cells are
// formatted only when the view asks for them, from the compact header table.
//
// A full cMessage is made only for a row the window asks for (RowMessage:
// the row opened, fetched, edited, marked) and kept while the rows stay.
// Such an opened record is the truth for its row: the window changes it
// (read marks, a fetched body) and the row shows it; the table takes its
// flags before the model reads many rows at once.

#include "store/unitMessageViews.h"
#include "store/unitQuickFilter.h"

#include <QAbstractItemModel>
#include <QSize>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class cMessageListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum eColumn { clnSubject = 0, clnAuthor, clnDateTime, clnSize, ColumnCount };
    // Each row shows its read image and its state image side by side.
    static constexpr int ImageSide = 16;
    static QSize ImagesSize() { return {2 * ImageSide + 2, ImageSide}; }

    explicit cMessageListModel(QObject* parent = nullptr);

    // Takes the rows of a new build (one reset) and sorts them by the
    // current sort column. Binary rows are never bold.
    void SetRows(cMessageTree&& tree, bool binaryView);
    // Drops every row, releasing the records.
    void Clear();
    // After more records were stored: adds their rows in place, each at its
    // sorted place among its siblings, keeping the view's selection,
    // current row and open conversations (one layout change). Counts grows
    // by what they add. False, nothing shown changed, when the rows must be
    // built again instead: the binary view, a quick filter, or what
    // AppendStoredThreaded refuses.
    bool AppendStored(cMailbox& store, int64_t purgeBelow, cViewCounts& counts);
    // Shows only the rows whose subject or author holds text, with the rows
    // above them (unitQuickFilter); an empty text shows every row again.
    void SetQuickFilter(const std::string& text);
    const std::string& QuickFilterText() const { return FilterText; }

    bool IsBinaryView() const { return Binary; }
    const cHeaderTable& Headers() const { return Tree.Headers(); }
    int TopLevelCount() const { return Tree.TopLevelCount(); }
    // The row's full record, made the first time it is asked for.
    cMessage* RowMessage(const QModelIndex& index) const;
    // The first row in tree order whose record is msg, or an invalid index.
    QModelIndex FindMessageRow(const cMessage* msg) const;
    // The row of the record with this Message-ID, or an invalid index.
    QModelIndex FindMessageRow(const std::string& messageId) const;
    // The record of a row changed: redraw the row.
    void FillMessageRow(const QModelIndex& index);
    // The read marks of many rows changed: one repaint for all of them
    // instead of a signal per row.
    void MessageRowsChanged();

    // Tree order: depth first, a row before its children (collapsed ones
    // too), children in their sorted order. A step costs at most the depth
    // of the rows, never their number; past either end the index is invalid.
    QModelIndex NextInTreeOrder(const QModelIndex& index) const;
    QModelIndex PreviousInTreeOrder(const QModelIndex& index) const;
    // The first row after (forwards) or before from, in tree order, that
    // judge takes; none when it says stop first or the list ends.
    enum class eVerdict { Skip, Take, Stop };
    using tJudge = std::function<eVerdict(const cHeaderRecord& row, bool topLevel)>;
    QModelIndex FindInTreeOrder(const QModelIndex& from, bool forwards, const tJudge& judge) const;
    // The top-level ancestor of a row; a top-level row is its own root.
    QModelIndex ThreadRoot(const QModelIndex& index) const;
    // Every row's record in the table, in no particular order, the rows the
    // quick filter hides included.
    void ForEachRecord(const std::function<void(int32_t record, const cHeaderRecord& row)>& visit) const;
    // The row's record in the table (-1 for none) and its header fields,
    // with the marks of its full record if one was made.
    int32_t RecordOf(const QModelIndex& index) const;
    const cHeaderRecord* RowHeader(const QModelIndex& index) const;
    // Visits the row's full record. One made for the visit goes again
    // unless the visitor holds on to it; then it is the row's from now on.
    // A search over a million rows keeps only the records it found.
    void VisitRowMessage(const QModelIndex& index, const std::function<void(cMessage&)>& visit) const;
    // The full record of a table record if a row made one, else null.
    cMessage* OpenedMessage(int32_t record) const;
    // Sets the read mark of a table record (and of its full record) after
    // the store took it; the caller repaints.
    void SetRecordRead(int32_t record, uint8_t read);

    // Sort column and direction; down (descending) negates the comparison.
    int SortColumn() const { return SortCol; }
    Qt::SortOrder SortOrder() const { return Order; }

    // The comparison of two rows under a sort column, ascending.
    static int CompareRows(const cMessage& a, const cMessage& b, int column);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    int32_t NodeOf(const QModelIndex& index) const;
    int32_t SlotBase(int32_t parentNode) const;
    // Fills SortedSlots in the tree's own order, then sorts each sibling block.
    void ArrangeRows();
    void SortSiblings();
    // The new rows take their sorted places; old blocks keep their order.
    void ArrangeAppendedRows(int32_t oldNodeCount, const std::vector<cMessageNode>& added);
    QModelIndex IndexOfNode(int32_t node, int column) const;
    // The table takes the flags of the opened records.
    void SyncOpened() const;
    void SyncRecord(int32_t record, const cMessage& msg) const;
    const cHeaderRecord& RowRecord(int32_t node) const;
    int32_t NextNode(int32_t node) const;
    int32_t PreviousNode(int32_t node) const;

    // Every row of the build; Tree holds the ones shown.
    cQuickFilter Filter;
    std::string FilterText;
    cMessageTree Tree;
    // The full records made so far, by table record.
    mutable std::unordered_map<int32_t, cMessageRef> Opened;
    bool Binary = false;
    // Children of each parent, sorted, in the tree's slot layout.
    std::vector<int32_t> SortedSlots;
    // Each node's row among its sorted siblings.
    std::vector<int32_t> ViewRow;
    int SortCol = clnDateTime;
    Qt::SortOrder Order = Qt::DescendingOrder;
};
