#pragma once
// TfrmMain: the window the user works in: the folder tree, the message list,
// the viewer, the toolbar, the menus and the status bar. It runs start-up
// (restoring its state from "Options.ini" and building the folder tree of
// the data directory, set up before, see app/main.cpp) and shut-down
// (saving its state and "stats.txt", then closing the hidden application
// window, which ends the program). The tasks report to it as their main
// window listener, always on the user-interface thread.
//
// The code is split by feature: unitMain.cpp start-up, shut-down, layout
// and the folder tree; unitMain_Commands.cpp the menus, toolbar and status
// bar; unitMain_Messages.cpp the message list; unitMain_Servers.cpp the
// server commands and compaction.

#include "store/unitMailboxFactory.h"
#include "tasks/unitTaskListeners.h"

#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTextBrowser;
class QTreeView;
class TfrmTidora120IDWnd;
struct cFolderNode;
class cFolderTreeModel;
class cMessageListModel;
class TfraMessageFrame;
struct cMessage;

class TfrmMain : public QMainWindow, public cMainWindowListener {
    Q_OBJECT
public:
    // Frees itself once closed.
    explicit TfrmMain(TfrmTidora120IDWnd* appWindow);
    ~TfrmMain() override;

    // ---- Used by other windows and the tasks
    bool IsBinaryView() const;
    void ReleaseCurrentStore();
    void ApplyInterfaceFont();
    // The folder node that is current, or null.
    cFolderNode* CurrentFolder() const;
    // True while the tasks window exists.
    bool TasksRunning() const;

    // cMainWindowListener
    std::string SelectedServer() const override;
    std::string SelectedGroup() const override;
    void SetStatusText(const std::string& text) override;
    void MarkGroupHasNews(const std::string& server, const std::string& group) override;
    void RebuildMessageList(int32_t purgeBelow) override;

    // ---- Message list (unitMain_Messages.cpp)
    void DisplayPostsThreaded(bool purge, int32_t lowestArticleNumber);
    void DisplayPostsBinary(bool purge, int32_t lowestArticleNumber);
    void ClearMessageList();
    void UpdateStatusCounts();
    int AdjustUnreadCount(int change, cFolderNode* node = nullptr);

    // ---- Reading (unitMain_Viewing.cpp): the focused row, the viewer, body
    // fetches, zoom and focus, the message commands' enabled states
    void lstMsgsChangeNode(QObject* sender, const QModelIndex& node);
    void ShowSelectedMessage();
    void UpdateMessageCommands();
    void DownloadSelected(bool showWindow);
    void QueueBodyFetch(cMessage* message, bool showWindow);

    // ---- Navigation (unitMain_Navigation.cpp); each starts at the focused
    // row and does nothing without one or without a target
    void NextUnread();
    void NextUnreadInThread();
    void NextThread();
    void NextUnreadThread();
    void NextInOrder();
    void PreviousInOrder();
    void NextFromMe();
    void PreviousFromMe();
    void ExpandThread();
    void CollapseThread();

    // ---- Read marks (unitMain_ReadMarks.cpp)
    void ToggleRead();
    void MarkThreadRead();
    void MarkAllRead(cFolderNode* node);
    void ApplyMarkReadOnExit(cFolderNode* node);

    // ---- Commands (unitMain_Servers.cpp)
    void FetchHeaders(bool automatic);
    void DownloadGroupsList();
    void UnsubscribeFromGroup();
    void DeleteServer();
    void CompactAll();
    void ToggleBinaryView();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void lstFoldersChangeNode(const QModelIndex& current, const QModelIndex& previous);
    void lstFoldersCollapsed(const QModelIndex& index);
    void lstMsgsExpanded(const QModelIndex& index);

private:
    // unitMain.cpp
    void CreateControls();
    QTreeView* CreateFolderList();
    QTreeView* CreateMessageList();
    void RestoreState();
    void SaveState();
    void BuildFolderTree();
    void ExpandAsBuilt(const cFolderNode& node);
    void ReloadCurrentFolder();
    void ShowFolder(cFolderNode* node);
    void ShowNewsgroup(cFolderNode& node);
    void UpdateTitle(const cFolderNode* node);

    // unitMain_Commands.cpp
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void EnableFolderCommands();
    void ShowFolderPopup(const QPoint& pos);
    void StatusBarClicked();
    void ShowTasksRunning(bool running);

    // unitMain_Servers.cpp
    void RemoveFolderNode(cFolderNode* node);

    TfrmTidora120IDWnd* AppWindow;
    cFolderTreeModel* FoldersModel = nullptr;
    QTreeView* lstFolders = nullptr;
    cMessageListModel* MsgsModel = nullptr;
    QTreeView* lstMsgs = nullptr;
    QTextBrowser* MessageFrame = nullptr;
    QSplitter* MainSplitter = nullptr;
    QSplitter* RightSplitter = nullptr;
    QLabel* TasksPanel = nullptr;
    QLabel* StatusTextPanel = nullptr;
    QLabel* StatusCountsPanel = nullptr;
    QMenu* ServerPopup = nullptr;
    QMenu* GroupPopup = nullptr;

    QAction* actFetchHeaders = nullptr;
    QAction* actDownloadGroupsList = nullptr;
    QAction* actUnsubscribe = nullptr;
    QAction* actDeleteServer = nullptr;
    QAction* actCompactAll = nullptr;
    QAction* actClose = nullptr;
    QAction* actOnlyUnread = nullptr;
    QAction* actShowIncomplete = nullptr;
    QAction* actStatusBar = nullptr;
    QAction* tbBinaryView = nullptr;
    QAction* actAbout = nullptr;

    cMailboxHandle CurrentStore;
    bool RestoreMaximised = false;
};
