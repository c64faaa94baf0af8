#pragma once
// The find window's result list: a flat list of records, each shown with
// the four cells of its main list row and held by a reference while it is
// listed, sorted with the main list's row comparison.

#include "model/unitArticle.h"

#include <QAbstractTableModel>

#include <vector>

class cFindResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum eColumn { clnSubject = 0, clnAuthor, clnDateTime, clnSize, ColumnCount };

    explicit cFindResultsModel(QObject* parent = nullptr);

    // Replaces the rows (one reset), sorted by the current sort column.
    void SetRows(std::vector<cMessageRef> rows);
    void Clear() { SetRows({}); }
    cMessage* RowMessage(const QModelIndex& index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void SortRows();

    std::vector<cMessageRef> Rows;
    int SortCol = clnDateTime;
    Qt::SortOrder Order = Qt::DescendingOrder;
};
