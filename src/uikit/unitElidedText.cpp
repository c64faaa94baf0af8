/*
 * Paints label and item texts cut short at the right and gives the full text as a tooltip only
 * while it is cut. The label keeps its full text and elides only when painting, so IsElided, the
 * tooltip and the painting all measure the same text against the same contents width.
 */
#include "uikit/unitElidedText.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

cElidedLabel::cElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // Ignored horizontally: the layout may give the label less width than its text needs.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

bool cElidedLabel::IsElided() const
{
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

// A long text never sets a minimum width for the window; an empty one
// keeps the height of a line, so a status bar does not jump when text comes.
QSize cElidedLabel::minimumSizeHint() const
{
    const int line = fontMetrics().height() + contentsMargins().top() + contentsMargins().bottom();
    return {0, std::max(line, QLabel::minimumSizeHint().height())};
}

bool cElidedLabel::event(QEvent* event)
{
    // A tooltip set by the owner wins; otherwise the full text shows only while elided, and an
    // earlier tip is hidden once the text fits.
    if (event->type() != QEvent::ToolTip || !toolTip().isEmpty()) return QLabel::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    if (IsElided()) QToolTip::showText(help->globalPos(), text(), this, rect());
    else QToolTip::hideText();
    return true;
}

void cElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

bool cElidedTipDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !view || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QWidget* widget = cell.widget ? cell.widget : view;
    const QRect room = widget->style()->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget);
    // The style keeps a margin on each side of the text.
    const int margin = widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    if (cell.fontMetrics.horizontalAdvance(cell.text) > room.width() - 2 * margin)
        QToolTip::showText(event->globalPos(), cell.text, view->viewport(), option.rect);
    else
        QToolTip::hideText();
    return true;
}
