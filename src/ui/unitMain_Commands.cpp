// The main window's menus, toolbar, pop-ups and status bar, and which
// commands the current folder allows.

#include "ui/unitMain.h"

#include "model/unitOneLine.h"
#include "store/unitInterfaceUtils.h"
#include "ui/unitFolderTreeModel.h"
#include "ui/unitMessageFrame.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitElidedText.h"
#include "uikit/unitIcons.h"
#include "uikit/unitUiState.h"
#include "windows/unitAbout.h"
#include "windows/unitAppID.h"
#include "windows/unitTasksProgress.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>

namespace {
// Fixed width in pixels for the panel that holds the 16×16 tasks picture set in ShowTasksRunning,
// leaving a little margin around it.
const int TasksPanelWidth = 20;
// Only a minimum: the text panel is added with stretch factor 1, so it also takes whatever width
// the status bar has left over.
const int StatusTextWidth = 280;
const int StatusCountsWidth = 50;

// Toolbar pictures: the desktop theme's, else the style's own.
QIcon ToolIcon(const char* themeName, QStyle::StandardPixmap fallback)
{
    // QIcon::fromTheme returns the fallback when the desktop theme has no icon by that name, so
    // the toolbar gets a picture either way.
    return QIcon::fromTheme(QString::fromLatin1(themeName),
                            QApplication::style()->standardIcon(fallback));
}
}

// The window is the parent, so Qt deletes each action with the window; the object name lets code
// look the action up by name. An empty key sequence, as when no key is passed, sets no shortcut.
QAction* TfrmMain::NewAction(const char* name, const char* caption, const QKeySequence& key)
{
    auto* action = new QAction(QString::fromUtf8(caption), this);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) action->setShortcut(key);
    return action;
}

// This must run before CreateMenus and CreateToolBar, which place these action pointers (and those
// made by the Create…Actions calls at the end) into menus and bars.
void TfrmMain::CreateActions()
{
    actFetchHeaders = NewAction("actFetchHeaders", "&Fetch new headers", Qt::CTRL | Qt::Key_G);
    actFetchHeaders->setToolTip(QStringLiteral("Fetch headers"));
    actFetchHeaders->setIcon(CommandIcon(ciFetchHeaders));
    connect(actFetchHeaders, &QAction::triggered, this, [this] { FetchHeaders(false); });
    actFetchOlderHeaders = NewAction("actFetchOlderHeaders", "Fetch &older headers");
    actFetchOlderHeaders->setToolTip(QStringLiteral("Fetch older headers"));
    connect(actFetchOlderHeaders, &QAction::triggered, this, &TfrmMain::FetchOlderHeaders);

    tbBinaryView = NewAction("tbBinaryView", "&Binary view", Qt::CTRL | Qt::SHIFT | Qt::Key_B);
    tbBinaryView->setCheckable(true);
    tbBinaryView->setToolTip(QStringLiteral("Toggle binary view"));
    tbBinaryView->setIcon(CommandIcon(ciBinaryView));
    // For a checkable action, Qt flips the check state before emitting triggered, so
    // ToggleBinaryView already sees the new state.
    connect(tbBinaryView, &QAction::triggered, this, &TfrmMain::ToggleBinaryView);

    actDownloadGroupsList = NewAction("actDownloadGroupsList", "Download groups list");
    connect(actDownloadGroupsList, &QAction::triggered, this, &TfrmMain::DownloadGroupsList);
    actUnsubscribe = NewAction("actUnsubscribe", "&Unsubscribe from group");
    connect(actUnsubscribe, &QAction::triggered, this, &TfrmMain::UnsubscribeFromGroup);
    actNewsgroups = NewAction("actNewsgroups", "&Subscribed newsgroups...", Qt::CTRL | Qt::Key_M);
    actNewsgroups->setToolTip(QStringLiteral("Manage subscriptions"));
    actNewsgroups->setIcon(CommandIcon(ciNewsgroups));
    connect(actNewsgroups, &QAction::triggered, this, &TfrmMain::ManageNewsgroups);
    actServerProperties = NewAction("actServerProperties", "&Properties");
    actServerProperties->setIcon(CommandIcon(ciProperties));
    connect(actServerProperties, &QAction::triggered, this, &TfrmMain::EditServerProperties);
    actAddServer = NewAction("actAddServer", "&Add new...");
    connect(actAddServer, &QAction::triggered, this, &TfrmMain::AddServer);
    actDeleteServer = NewAction("actDeleteServer", "&Delete");
    connect(actDeleteServer, &QAction::triggered, this, &TfrmMain::DeleteServer);
    actCompactAll = NewAction("actCompactAll", "&Compact all");
    connect(actCompactAll, &QAction::triggered, this, &TfrmMain::CompactAll);
    actClose = NewAction("actClose", "&Close");
    // When AppWindow is set, that window is closed instead of this one.
    connect(actClose, &QAction::triggered, this, [this] {
        if (AppWindow) AppWindow->close();
        else close();
    });

    actOnlyUnread = NewAction("actOnlyUnread", "&Only conversations with unread", Qt::CTRL | Qt::Key_U);
    actOnlyUnread->setCheckable(true);
    // In binary view, or with no store open, only the check mark changes here. Otherwise the
    // message pane is cleared and the threaded list is rebuilt under the new setting.
    connect(actOnlyUnread, &QAction::triggered, this, [this] {
        if (IsBinaryView() || !CurrentStore) return;
        MessageFrame->ClearView(false);
        DisplayPostsThreaded(false, 0);
    });
    actShowIncomplete = NewAction("actShowIncomplete", "Show incomplete binaries");
    actShowIncomplete->setCheckable(true);
    // This only rebuilds the binary list; in threaded view, ticking it changes nothing on screen.
    connect(actShowIncomplete, &QAction::triggered, this, [this] {
        if (IsBinaryView() && CurrentStore) DisplayPostsBinary(false, 0);
    });
    actStatusBar = NewAction("actStatusBar", "&Statusbar");
    actStatusBar->setCheckable(true);
    actStatusBar->setChecked(true);
    connect(actStatusBar, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });

    actAbout = NewAction("actAbout", "&About...", Qt::Key_F1);
    actAbout->setToolTip(QStringLiteral("About..."));
    actAbout->setIcon(ToolIcon("help-about", QStyle::SP_MessageBoxInformation));
    connect(actAbout, &QAction::triggered, this, [this] { ShowAbout(this); });

    CreateMessageActions();
    CreateComposeActions();
    CreateOptionsActions();
    CreateDownloadsActions();
    CreateNzbActions();
    CreateFindActions();
    CreateNavigationActions();
    CreateFocusActions();
}

void TfrmMain::CreateNavigationActions()
{
    // The member pointer is taken by reference so the action created here is stored in the field
    // that the menus read later.
    auto command = [this](QAction*& action, const char* name, const char* caption,
                          const QKeySequence& key, void (TfrmMain::*run)()) {
        action = NewAction(name, caption, key);
        connect(action, &QAction::triggered, this, run);
    };
    // These keys have no modifier, so they sit beside Ctrl shortcuts on the same letter. For
    // example, U is next unread thread while Ctrl+U is only-unread, and G is mark group read while
    // Ctrl+G fetches headers.
    command(actNextUnread, "actNextUnread", "Next &unread", Qt::Key_N, &TfrmMain::NextUnread);
    command(actNextUnreadInThread, "actNextUnreadInThread", "Next unread in &thread", Qt::Key_J,
            &TfrmMain::NextUnreadInThread);
    command(actNextThread, "actNextThread", "Next &thread", Qt::Key_T, &TfrmMain::NextThread);
    command(actNextUnreadThread, "actNextUnreadThread", "&Next unread thread", Qt::Key_U,
            &TfrmMain::NextUnreadThread);
    command(actNextInOrder, "actNextInOrder", "Next in &order", Qt::Key_Period, &TfrmMain::NextInOrder);
    command(actPreviousInOrder, "actPreviousInOrder", "&Previous in order", Qt::Key_Comma,
            &TfrmMain::PreviousInOrder);
    command(actNextFromMe, "actNextFromMe", "Next from me", Qt::Key_BracketRight, &TfrmMain::NextFromMe);
    command(actPreviousFromMe, "actPreviousFromMe", "&Previous from me", Qt::Key_BracketLeft,
            &TfrmMain::PreviousFromMe);
    command(actToggleRead, "actToggleRead", "&Toggle read/unread", Qt::Key_M, &TfrmMain::ToggleRead);
    command(actExpandThread, "actExpandThread", "&Expand thread", Qt::Key_X, &TfrmMain::ExpandThread);
    command(actCollapseThread, "actCollapseThread", "&Collapse thread", Qt::Key_C,
            &TfrmMain::CollapseThread);
    command(actMarkThreadRead, "actMarkThreadRead", "Mark &thread read", Qt::Key_H,
            &TfrmMain::MarkThreadRead);
    // Built outside the helper because it passes the current folder to MarkAllRead.
    // EnableFolderCommands turns it on only for newsgroups.
    actMarkGroupRead = NewAction("actMarkGroupRead", "Mark &group read", Qt::Key_G);
    connect(actMarkGroupRead, &QAction::triggered, this, [this] { MarkAllRead(CurrentFolder()); });

    // Z is watched as a held key, not taken as a shortcut: the item only
    // names it.
    actNavigateWithoutDownloading =
        NewAction("actNavigateWithoutDownloading", "Navigate without downloading\tZ");
    // Kept disabled, so choosing it does nothing; the text after the tab shows in the menu's
    // shortcut column.
    actNavigateWithoutDownloading->setEnabled(false);
}

void TfrmMain::CreateFocusActions()
{
    actFocusList = NewAction("actFocusList", "Focus message &list", Qt::Key_V);
    connect(actFocusList, &QAction::triggered, this, &TfrmMain::FocusMessageList);
    actFocusBody = NewAction("actFocusBody", "Focus message &body", Qt::Key_B);
    connect(actFocusBody, &QAction::triggered, this, &TfrmMain::FocusMessageBody);
    actZoomListAndBody = NewAction("actZoomListAndBody", "&Zoom messages list and body", Qt::Key_F4);
    actZoomListAndBody->setCheckable(true);
    // Because this uses toggled, the handler gets the new check state whether it changed by menu,
    // key or code.
    connect(actZoomListAndBody, &QAction::toggled, this, &TfrmMain::ZoomListAndBody);
    actZoomMessagePane = NewAction("actZoomMessagePane", "&Zoom message pane");
    // Both the main Return key and the keypad's Enter zoom the pane.
    actZoomMessagePane->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    actZoomMessagePane->setCheckable(true);
    connect(actZoomMessagePane, &QAction::toggled, this, &TfrmMain::ZoomMessagePane);
}

// The same QAction object in several places (actPrint appears in File, Message and the toolbar)
// shares one enabled and checked state across all of them.
void TfrmMain::CreateMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(actSaveMessage);
    file->addAction(actImportNzb);
    file->addAction(actPrint);
    file->addAction(actCompactAll);
    file->addAction(actOptions);
    file->addAction(actClose);
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->addAction(tbBinaryView);
    view->addAction(actOnlyUnread);
    view->addAction(actShowIncomplete);
    view->addSeparator();
    view->addAction(tbDownloadsBrowser);
    view->addAction(actStatusBar);
    // The toolbar's toggles show their check mark in the menu, not a picture.
    for (QAction* toggle : {tbBinaryView, tbDownloadsBrowser}) toggle->setIconVisibleInMenu(false);
    QMenu* message = menuBar()->addMenu(QStringLiteral("&Message"));
    message->addActions({actDownloadSelected, actCompose, actReplyMessage, actReplyByEmail,
                         actForwardMessage, actPrint});
    message->addSeparator();
    message->addActions({actBinarySeriesDetails, actMessageProperties, actContinueEditing, actSendNow,
                         actDeleteMessage});
    message->addSeparator();
    message->addAction(actFindMessage);
    QMenu* actions = menuBar()->addMenu(QStringLiteral("&Actions"));
    actions->addActions({actNextUnread, actNextUnreadInThread, actNextThread, actNextUnreadThread,
                         actNextInOrder, actPreviousInOrder, actNextFromMe, actPreviousFromMe,
                         actNavigateWithoutDownloading, actToggleRead});
    actions->addSeparator();
    actions->addActions({actExpandThread, actCollapseThread, actMarkThreadRead, actMarkGroupRead});
    actions->addSeparator();
    actions->addActions({actFocusList, actFocusBody, actZoomListAndBody, actZoomMessagePane});
    QMenu* server = menuBar()->addMenu(QStringLiteral("&Server"));
    server->addAction(actDownloadGroupsList);
    server->addAction(actNewsgroups);
    server->addAction(actFetchHeaders);
    server->addAction(actFetchOlderHeaders);
    server->addAction(actUnsubscribe);
    server->addSeparator();
    server->addAction(actServerProperties);
    server->addAction(actDeleteServer);
    server->addSeparator();
    server->addAction(actAddServer);
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(actAbout);
    ConnectSeriesDownload();

    ServerPopup = new QMenu(this);
    ServerPopup->addAction(actDownloadGroupsList);
    // This item is a new action, not actNewsgroups, so EnableFolderCommands does not touch it; the
    // popup is shown only for server nodes anyway.
    ServerPopup->addAction(QStringLiteral("&Newsgroups..."), this, &TfrmMain::ManageNewsgroups);
    ServerPopup->addSeparator();
    ServerPopup->addAction(actServerProperties);
    ServerPopup->addAction(actDeleteServer);
    ServerPopup->addSeparator();
    ServerPopup->addAction(actAddServer);
    GroupPopup = new QMenu(this);
    // Like the server popup's Newsgroups item, these inline actions are always enabled;
    // ShowFolderPopup opens this menu only on newsgroup nodes.
    GroupPopup->addAction(QStringLiteral("&Mark all read"), this, [this] { MarkAllRead(CurrentFolder()); });
    GroupPopup->addAction(actFetchOlderHeaders);
    GroupPopup->addAction(QStringLiteral("&Unsubscribe"), this, &TfrmMain::UnsubscribeFromGroup);
    GroupPopup->addAction(QStringLiteral("&Manage newsgroups..."), this, &TfrmMain::ManageNewsgroups);
    CreateMessagesPopup();
}

void TfrmMain::CreateToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Toolbar"));
    // QMainWindow::saveState and restoreState need an object name on each toolbar to match it up.
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setMovable(false);
    bar->setIconSize(QSize(32, 32));
    bar->addAction(actFetchHeaders);
    bar->addAction(actDownloadSelected);
    bar->addSeparator();
    bar->addAction(actNewsgroups);
    bar->addActions({actCompose, actReplyMessage, actForwardMessage});
    bar->addAction(actPrint);
    bar->addSeparator();
    bar->addAction(tbBinaryView);
    bar->addAction(tbDownloadsBrowser);
    bar->addAction(actOptions);
    bar->addSeparator();
    bar->addAction(actFindMessage);
    bar->addSeparator();
    bar->addAction(actAbout);
}

void TfrmMain::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    TasksPanel = new QLabel;
    TasksPanel->setObjectName(QStringLiteral("TasksPanel"));
    TasksPanel->setFixedWidth(TasksPanelWidth);
    // The filter routes clicks on this label to eventFilter, which calls StatusBarClicked.
    TasksPanel->installEventFilter(this);
    // Server replies and subjects end up here: plain text on one line, cut
    // short rather than widening the window.
    StatusTextPanel = new cElidedLabel;
    StatusTextPanel->setObjectName(QStringLiteral("StatusTextPanel"));
    StatusTextPanel->setMinimumWidth(StatusTextWidth);
    StatusCountsPanel = new QLabel;
    StatusCountsPanel->setObjectName(QStringLiteral("StatusCountsPanel"));
    StatusCountsPanel->setMinimumWidth(StatusCountsWidth);
    bar->addWidget(TasksPanel);
    bar->addWidget(StatusTextPanel, 1);
    // A permanent widget sits at the right end and is not covered by temporary status messages.
    bar->addPermanentWidget(StatusCountsPanel);
    SetTasksRunningNotifier([this](bool running) { ShowTasksRunning(running); });
    ShowTasksRunning(::TasksRunning());
}

bool TfrmMain::TasksRunning() const { return ::TasksRunning(); }

void TfrmMain::ShowTasksRunning(bool running)
{
    // An empty pixmap clears the label when no tasks run.
    TasksPanel->setPixmap(running ? ImageIcon(imgTasks).pixmap(16, 16) : QPixmap());
}

void TfrmMain::SetStatusText(const std::string& text)
{
    // The text is reduced to one line before DisplayText converts it; the leading space keeps it
    // off the panel's edge.
    StatusTextPanel->setText(QStringLiteral(" ") + DisplayText(OneLineText(text)));
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    // The click is not consumed; the event goes on through the checks below.
    if (watched == TasksPanel && event->type() == QEvent::MouseButtonRelease) StatusBarClicked();
    // TrackZKey sees every event before any later step can consume it, so the held-Z state stays
    // current even for keys taken by the handlers below.
    TrackZKey(event);
    // Series Enter handling gets its chance before the window's own key handling; a true result
    // stops the event there.
    if (SeriesEnterKey(watched, event)) return true;
    if (event->type() == QEvent::KeyPress && HandleWindowKey(watched, static_cast<QKeyEvent*>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

// A click on the tasks panel brings up the tasks window while tasks run.
void TfrmMain::StatusBarClicked()
{
    // When TasksProgressWindow returns null, the click does nothing.
    if (QWidget* window = TasksProgressWindow()) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

// With no folder selected, the kind counts as root and every command below is off. For example, a
// server node enables the four server commands but not fetching; a newsgroup enables all of them;
// a local folder enables only find.
void TfrmMain::EnableFolderCommands()
{
    const cFolderNode* node = CurrentFolder();
    const eFolderKind kind = node ? node->Info.Kind : fkRoot;
    const bool hasServer = kind == fkServer || kind == fkNewsgroup;
    const bool isGroup = kind == fkNewsgroup;
    actDownloadGroupsList->setEnabled(hasServer);
    actNewsgroups->setEnabled(hasServer);
    actServerProperties->setEnabled(hasServer);
    actDeleteServer->setEnabled(hasServer);
    actFetchHeaders->setEnabled(isGroup);
    actFetchOlderHeaders->setEnabled(isGroup);
    tbBinaryView->setEnabled(isGroup);
    actUnsubscribe->setEnabled(isGroup);
    actMarkGroupRead->setEnabled(isGroup);
    // Find is the only command here that a local folder also allows.
    actFindMessage->setEnabled(isGroup || kind == fkLocalFolder);
}

// The requested point is not used; the menu opens at the cursor, and any folder kind other than
// server or newsgroup gets no menu.
void TfrmMain::ShowFolderPopup(const QPoint&)
{
    const cFolderNode* node = CurrentFolder();
    if (!node) return;
    if (node->Info.Kind == fkServer) PopupAtCursor(ServerPopup);
    else if (node->Info.Kind == fkNewsgroup) PopupAtCursor(GroupPopup);
}
