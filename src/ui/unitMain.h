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
// server commands and compaction; unitMain_Viewing.cpp the focused row, the
// viewer, body fetches, keys, zoom and focus; unitMain_MessageCommands.cpp
// the commands on the messages of the current folder; unitMain_Downloads.cpp
// the downloads browser's button, F6 and downloaded series;
// unitMain_Options.cpp the options dialog's command; unitMain_Links.cpp
// the news: and nntp: links the desktop hands over; unitMain_Nzb.cpp NZB
// import and export and the PAR2 check after series downloads.

#include "compose/unitCompose.h"
#include "store/unitMailboxFactory.h"
#include "tasks/unitArticleListener.h"
#include "tasks/unitTaskListeners.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QSplitter;
class QTreeView;
class TfrmDownloadBrowser;
class cTask_FetchBody;
class TfrmFindMessage;
class TQuickFilterBox;
struct cFindSource;
class TfrmTidora120IDWnd;
struct cFolderNode;
class cFolderTreeModel;
class cMessageListModel;
class TfraMessageFrame;
class TfraWelcomePane;
struct cMessage;
struct cNewsUrl;
struct cLinkedArticle;

class TfrmMain : public QMainWindow, public cMainWindowListener, public cArticleListener,
                 public cComposeHost {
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
    void MarkGroupHasNews(const std::string& server, const std::string& group,
                          int32_t unreadStored) override;
    void RebuildMessageList(int64_t purgeBelow) override;

    // cArticleListener
    void OnMessageFetched(const std::string& server, const std::string& group,
                          cMessage* msg) override;
    void OnMessageMoved(cMessage* msg, const std::string& fromPath,
                        const std::string& toPath) override;
    void OnDownloadsChanged() override;

    // cComposeHost (unitMain_Compose.cpp)
    void ComposedMessageStored(cMessage* msg, const std::string& folderPath, bool added) override;

    // ---- Downloads browser (unitMain_Downloads.cpp), shown and hidden by
    // its toolbar button and by F6 from any window
    void tbDownloadsBrowserClick();
    TfrmDownloadBrowser* DownloadsBrowserWindow() const { return DownloadsBrowser; }

    // ---- Message list (unitMain_Messages.cpp)
    void DisplayPostsThreaded(bool purge, int64_t lowestArticleNumber);
    // The rows stored since the list was built, added in place.
    bool AppendNewRows(int64_t purgeBelow);
    void DisplayPostsBinary(bool purge, int64_t lowestArticleNumber);
    void ClearMessageList();
    void UpdateStatusCounts();
    int AdjustUnreadCount(int change, cFolderNode* node = nullptr);

    // ---- Reading (unitMain_Viewing.cpp): the focused row, the viewer, body
    // fetches, zoom and focus, the message commands' enabled states
    void lstMsgsChangeNode(QObject* sender, const QModelIndex& node);
    void ShowSelectedMessage();
    void UpdateMessageCommands();
    void DownloadSelected(bool showWindow);
    // The task that fetches the row, not yet queued; null when the row
    // cannot be fetched.
    std::shared_ptr<cTask_FetchBody> BodyFetch(cMessage* message, bool showWindow);
    // The record of the focused row, or null.
    cMessage* FocusedMessage() const;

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

    // ---- Options (unitMain_Options.cpp): the options dialog, and every
    // open window taking the values it wrote
    void ShowOptions();
    void ApplyOptions();
    // Shows the message on screen again; a missing body is never fetched.
    void ReshowFocusedMessage();

    // ---- Commands (unitMain_Servers.cpp)
    void FetchHeaders(bool automatic);
    void DownloadGroupsList();
    void UnsubscribeFromGroup();
    void ManageNewsgroups();
    void EditServerProperties();
    void AddServer();
    // The welcome's button: a new account, then its groups to subscribe to.
    void AddFirstServer();
    void DeleteServer();
    void CompactAll();
    void ToggleBinaryView();
    // The older headers of the current group (unitMain_OlderHeaders.cpp).
    void FetchOlderHeaders();

    // ---- NZB files (unitMain_Nzb.cpp): a bad NZB is refused with its line
    // and the reason
    void ImportNzb();
    void ExportSelectedAsNzb();

    // ---- news: and nntp: links from the desktop (unitMain_Links.cpp); a
    // bad link is refused with a message naming it
    void OpenNewsLinks(const QStringList& links);
    void OpenNewsLink(const std::string& link);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void lstFoldersChangeNode(const QModelIndex& current, const QModelIndex& previous);
    void lstFoldersCollapsed(const QModelIndex& index);
    void lstMsgsExpanded(const QModelIndex& index);

private:
    // unitMain_Viewing.cpp
    bool IsLocalFolderShown() const;
    // The keys the window sees before the focused control; true when used.
    bool HandleWindowKey(QObject* watched, QKeyEvent* event);
    void TrackZKey(QEvent* event);
    bool SpaceKey();
    bool EscapeKey();
    void FocusMessageList();
    void FocusMessageBody();
    void ZoomListAndBody(bool zoomed);
    void ZoomMessagePane(bool zoomed);
    void ShowMessagePopup(const QPoint& pos);

    // unitMain_State.cpp: the window's place and pane sizes, the folder and
    // row to reopen, and which row a new build of the list makes current
    void RestorePlacement();
    void SavePlacement();
    void ApplyPaneSizes();
    void ReopenLastFolder();
    void SaveLastFolder();
    void FocusRowAfterBuild();
    void WatchPressesOnCurrentRow();
    void ShowClickedRow(const QModelIndex& index);
    void KeepCurrentRowInView();
    void FitColumnsOnce();

    // unitMain_MessageCommands.cpp
    void CreateMessageActions();
    void CreateMessagesPopup();
    // Double click and Enter on a series download it.
    void ConnectSeriesDownload();
    bool SeriesEnterKey(QObject* watched, QEvent* event);
    // Gives the focused message its body lists from the current store when
    // it lacks them; false (the store reported why) when that fails.
    bool LoadFocusedBody(cMessage* msg);
    void ShowFocusedProperties();
    void ShowFocusedSeriesReport();
    void SendNow();
    void DeleteSelectedMessages();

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
    void MinimiseOtherWindows(bool minimise);

    // unitMain_Commands.cpp
    QAction* NewAction(const char* name, const char* caption, const QKeySequence& key = {});
    void CreateActions();
    void CreateNavigationActions();
    void CreateFocusActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void EnableFolderCommands();
    void ShowFolderPopup(const QPoint& pos);
    void StatusBarClicked();
    void ShowTasksRunning(bool running);

    // unitMain_Compose.cpp: "Post new message", "Reply message", "Forward"
    // and "Continue editing..."
    void CreateComposeActions();
    void ComposeAnswer(eComposeMode mode);
    void ContinueEditingFocused();

    // unitMain_Options.cpp
    void CreateOptionsActions();

    // unitMain_Find.cpp: the find window and the quick filter
    void CreateFindActions();
    QWidget* WithQuickFilter(QTreeView* list);
    void ApplyQuickFilter(const QString& text);
    void ShowFindWindow();
    cFindSource FindSource(const cFolderNode& folder);
    bool ShowMessageRow(const cMessage* msg);
    void FolderChangedForFind();

    // unitMain_Downloads.cpp
    void CreateDownloadsActions();
    void RestoreDownloadsBrowser();
    void SaveDownloadsBrowserState();
    // "Open file" and "Show in downloads" for a downloaded series' row.
    void AddSeriesFileItems();
    void OpenSeriesFile();
    void ShowSeriesInDownloads();

    // unitMain_Nzb.cpp
    void CreateNzbActions();
    void AddNzbItems();
    std::vector<cMessageRef> SelectedSeries() const;
    // Series downloaded together whose subjects name PAR2 files.
    static bool WantsPar2Check(const std::vector<std::string>& subjects);
    void QueuePar2CheckAfter(const std::vector<std::shared_ptr<cTask_FetchBody>>& fetches);

    // unitMain_Servers.cpp
    void RemoveFolderNode(cFolderNode* node);

    // unitMain_Subscriptions.cpp: the new account's name, empty when none
    // was added.
    std::string AddAccount(bool offerGroupsList);

    // unitMain_Links.cpp
    cStringList LinkAccounts(const cNewsUrl& url);
    std::string AddLinkAccount(const cNewsUrl& url);
    void OpenLinkedGroup(const std::string& account, const std::string& group, int64_t number);
    bool SubscribeFromLink(const std::string& account, const std::string& group);
    void OpenLinkedArticle(const cStringList& accounts, const std::string& messageID);
    void OpenArticleIn(cFolderNode* node, const std::string& messageID);
    void OpenLinkedRow(const QModelIndex& row);
    void QueueLinkedArticleFetch(const cStringList& accounts, const std::string& messageID);
    void LinkedArticleFetched(const cLinkedArticle& fetched);
    void StoreLinkedArticle(const cLinkedArticle& fetched);
    // A record added to the node's store shows in its counts (or, shown
    // now, in its list).
    void CountStoredRecord(cFolderNode* node, const cMessage& msg);

    TfrmTidora120IDWnd* AppWindow;
    cFolderTreeModel* FoldersModel = nullptr;
    QTreeView* lstFolders = nullptr;
    cMessageListModel* MsgsModel = nullptr;
    QTreeView* lstMsgs = nullptr;
    TfraMessageFrame* MessageFrame = nullptr;
    TfraWelcomePane* WelcomePane = nullptr;
    QSplitter* MainSplitter = nullptr;
    QSplitter* RightSplitter = nullptr;
    QLabel* TasksPanel = nullptr;
    QLabel* StatusTextPanel = nullptr;
    QLabel* StatusCountsPanel = nullptr;
    QMenu* ServerPopup = nullptr;
    QMenu* GroupPopup = nullptr;
    QMenu* MsgsPopup = nullptr;

    QAction* actFetchHeaders = nullptr;
    QAction* actFetchOlderHeaders = nullptr;
    QAction* actDownloadGroupsList = nullptr;
    QAction* actUnsubscribe = nullptr;
    QAction* actNewsgroups = nullptr;
    QAction* actServerProperties = nullptr;
    QAction* actAddServer = nullptr;
    QAction* actDeleteServer = nullptr;
    QAction* actCompactAll = nullptr;
    QAction* actClose = nullptr;
    QAction* actOnlyUnread = nullptr;
    QAction* actShowIncomplete = nullptr;
    QAction* actStatusBar = nullptr;
    QAction* tbBinaryView = nullptr;
    QAction* actAbout = nullptr;
    QAction* actOptions = nullptr;
    QAction* tbDownloadsBrowser = nullptr;
    QAction* actOpenSeriesFile = nullptr;
    QAction* actShowInDownloads = nullptr;
    QAction* actImportNzb = nullptr;
    QAction* actExportNzb = nullptr;
    // Created when first shown, then only hidden until the program ends.
    TfrmDownloadBrowser* DownloadsBrowser = nullptr;
    QAction* actFindMessage = nullptr;
    TQuickFilterBox* edtQuickFilter = nullptr;
    // Created on first use, freed at every folder change.
    QPointer<TfrmFindMessage> FindWindow;

    // Message commands
    QAction* actCompose = nullptr;
    QAction* actReplyMessage = nullptr;
    QAction* actForwardMessage = nullptr;
    QAction* actContinueEditing = nullptr;
    QAction* actDownloadSelected = nullptr;
    QAction* actPrint = nullptr;
    QAction* actSaveMessage = nullptr;
    QAction* actMessageProperties = nullptr;
    QAction* actBinarySeriesDetails = nullptr;
    QAction* actReplyByEmail = nullptr;
    QAction* actSendNow = nullptr;
    QAction* actDeleteMessage = nullptr;

    // Navigation, read marks, focus and zoom
    QAction* actNextUnread = nullptr;
    QAction* actNextUnreadInThread = nullptr;
    QAction* actNextThread = nullptr;
    QAction* actNextUnreadThread = nullptr;
    QAction* actNextInOrder = nullptr;
    QAction* actPreviousInOrder = nullptr;
    QAction* actNextFromMe = nullptr;
    QAction* actPreviousFromMe = nullptr;
    QAction* actNavigateWithoutDownloading = nullptr;
    QAction* actToggleRead = nullptr;
    QAction* actExpandThread = nullptr;
    QAction* actCollapseThread = nullptr;
    QAction* actMarkThreadRead = nullptr;
    QAction* actMarkGroupRead = nullptr;
    QAction* actFocusList = nullptr;
    QAction* actFocusBody = nullptr;
    QAction* actZoomListAndBody = nullptr;
    QAction* actZoomMessagePane = nullptr;

    cMailboxHandle CurrentStore;
    bool RestoreMaximised = false;
    // Z held down: moving in the list neither shows nor fetches.
    bool ZKeyDown = false;
    // Pane sizes to come back to after a zoom.
    int FolderListWidthBeforeZoom = 0;
    int MessageListHeightBeforeZoom = 0;
    // Pane sizes read at start, set once the window is first laid out.
    int FolderListWidthToRestore = 0;
    int MessageListHeightToRestore = 0;
    bool PaneSizesApplied = false;
    // The Message-ID of the row the next build of the list makes current:
    // empty for the first row; none to keep the row that is current.
    std::optional<std::string> RowToFocus;
    // The message ids of the linked articles being fetched.
    std::set<std::string> LinkFetches;
    // The last mouse press in the list hit the row that was current.
    bool PressOnCurrentRow = false;
};
