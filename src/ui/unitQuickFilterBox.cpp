/*
 * A line edit for the quick filter that keeps Return and Enter away from the window's shortcuts.
 */
#include "ui/unitQuickFilterBox.h"

#include <QKeyEvent>

TQuickFilterBox::TQuickFilterBox(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("edtQuickFilter"));
    setPlaceholderText(QStringLiteral("Filter by subject or author"));
    setClearButtonEnabled(true);
}

bool TQuickFilterBox::event(QEvent* event)
{
    // Accepting the override delivers the key to the box as a normal key press.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}
