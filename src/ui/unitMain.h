#pragma once
// TfrmMain: the window the user works in. Its creation builds the folder
// tree of the data directory (set up before, see app/main.cpp); closing it
// writes "stats.txt" and closes the hidden application window, which ends
// the program.

#include <QMainWindow>

class QTextBrowser;
class QTreeView;
class TfrmTidora120IDWnd;
struct cFolderNode;
class cFolderTreeModel;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // Frees itself once closed.
    explicit TfrmMain(TfrmTidora120IDWnd* appWindow);
    ~TfrmMain() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void lstFoldersChangeNode(const QModelIndex& current);
    void lstFoldersCollapsed(const QModelIndex& index);

private:
    void CreateControls();
    QTreeView* CreateFolderList();
    QWidget* CreateMessagePanel();
    void BuildFolderTree();
    void ExpandAsBuilt(const cFolderNode& node);

    TfrmTidora120IDWnd* AppWindow;
    cFolderTreeModel* FoldersModel = nullptr;
    QTreeView* lstFolders = nullptr;
    QTreeView* lstMsgs = nullptr;
    QTextBrowser* MessageFrame = nullptr;
};
