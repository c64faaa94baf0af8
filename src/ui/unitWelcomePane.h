#pragma once
// TfraWelcomePane: the message pane of the main window. It shows the
// viewer, except while the folder tree holds no server account: then a
// short welcome with one button that adds a news server takes its place.
// It follows the tree itself, so the viewer comes back as soon as an
// account exists, however it was added, and the welcome returns when the
// last account is deleted.

#include <QStackedWidget>

class cFolderTreeModel;
class QPushButton;

class TfraWelcomePane : public QStackedWidget {
    Q_OBJECT
public:
    // The viewer becomes the pane's first page.
    explicit TfraWelcomePane(QWidget* viewer, QWidget* parent = nullptr);

    // Shows the welcome while folders holds no account, from now on.
    void Follow(const cFolderTreeModel* folders);
    bool WelcomeShown() const { return currentWidget() == Welcome; }

signals:
    // "Add a news server..." was clicked.
    void AddServerClicked();

private:
    QWidget* CreateWelcome();
    void UpdatePage();

    const cFolderTreeModel* Folders = nullptr;
    QWidget* Viewer;
    QWidget* Welcome;
};
