#pragma once
// The quick filter box above the message list. Enter is kept for the box
// (it hands the focus to the list) instead of reaching the window's
// Enter shortcut, which zooms the message pane.

#include <QLineEdit>

class TQuickFilterBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TQuickFilterBox(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
};
