#pragma once
// Texts that may not fit their room: shown cut short with "..." and given in
// full as a tooltip, only while they are cut short.

#include <QLabel>
#include <QStyledItemDelegate>

// A one-line label that elides its text at the right edge instead of
// clipping it or widening its window; text() stays the full text.
class cElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit cElidedLabel(QWidget* parent = nullptr);
    // True while the text does not fit the label's width.
    bool IsElided() const;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// Item view cells: the view elides their texts; this gives a cut-short
// cell its full text as a tooltip.
class cElidedTipDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};
