#pragma once
// TfrmMain: the window the user works in. Its creation builds the folder
// tree of the data directory (set up before, see app/main.cpp); closing it
// writes "stats.txt" and closes the hidden application window, which ends
// the program.

#include "store/unitInterfaceUtils.h"

#include <QMainWindow>

class QSplitter;
class QTextBrowser;
class QTreeView;
class TfrmTidora120IDWnd;
class cFolderTreeModel;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // Frees itself once closed.
    explicit TfrmMain(TfrmTidora120IDWnd* appWindow);
    ~TfrmMain() override;

    const cFolderTree& FolderTree() const { return Folders; }
    // The focused node of the folder tree, or null.
    cFolderNode* CurrentFolder() const;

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
    cFolderTree Folders;
    cFolderTreeModel* FoldersModel = nullptr;
    QTreeView* lstFolders = nullptr;
    QTreeView* lstMsgs = nullptr;
    QTextBrowser* MessageFrame = nullptr;
};
