// The main window's menus, toolbar, pop-ups and status bar, and which
// commands the current folder allows.

#include "ui/unitMain.h"

#include "store/unitInterfaceUtils.h"
#include "tasks/unitTasksProgress.h"
#include "ui/unitFolderTreeModel.h"
#include "ui/unitIcons.h"
#include "ui/unitUiState.h"
#include "windows/unitAbout.h"
#include "windows/unitAppID.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>

namespace {
const int TasksPanelWidth = 20;
const int StatusTextWidth = 280;
const int StatusCountsWidth = 50;

// Toolbar pictures: the desktop theme's, else the style's own.
QIcon ToolIcon(const char* themeName, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(themeName),
                            QApplication::style()->standardIcon(fallback));
}
}

void TfrmMain::CreateActions()
{
    auto make = [this](const char* name, const char* caption) {
        auto* action = new QAction(QString::fromUtf8(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    actFetchHeaders = make("actFetchHeaders", "&Fetch new headers");
    actFetchHeaders->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    actFetchHeaders->setToolTip(QStringLiteral("Fetch headers"));
    actFetchHeaders->setIcon(ToolIcon("mail-receive", QStyle::SP_ArrowDown));
    connect(actFetchHeaders, &QAction::triggered, this, [this] { FetchHeaders(false); });

    tbBinaryView = make("tbBinaryView", "Binary view");
    tbBinaryView->setCheckable(true);
    tbBinaryView->setToolTip(QStringLiteral("Toggle binary view"));
    tbBinaryView->setIcon(ToolIcon("application-x-executable", QStyle::SP_FileDialogDetailedView));
    connect(tbBinaryView, &QAction::triggered, this, &TfrmMain::ToggleBinaryView);

    actDownloadGroupsList = make("actDownloadGroupsList", "Download groups list");
    connect(actDownloadGroupsList, &QAction::triggered, this, &TfrmMain::DownloadGroupsList);
    actUnsubscribe = make("actUnsubscribe", "&Unsubscribe from group");
    connect(actUnsubscribe, &QAction::triggered, this, &TfrmMain::UnsubscribeFromGroup);
    actDeleteServer = make("actDeleteServer", "&Delete");
    connect(actDeleteServer, &QAction::triggered, this, &TfrmMain::DeleteServer);
    actCompactAll = make("actCompactAll", "&Compact all");
    connect(actCompactAll, &QAction::triggered, this, &TfrmMain::CompactAll);
    actClose = make("actClose", "&Close");
    connect(actClose, &QAction::triggered, this, [this] {
        if (AppWindow) AppWindow->close();
        else close();
    });

    actOnlyUnread = make("actOnlyUnread", "&Only conversations with unread");
    actOnlyUnread->setCheckable(true);
    actOnlyUnread->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    connect(actOnlyUnread, &QAction::triggered, this, [this] {
        if (!IsBinaryView() && CurrentStore) DisplayPostsThreaded(false, 0);
    });
    actShowIncomplete = make("actShowIncomplete", "Show incomplete binaries");
    actShowIncomplete->setCheckable(true);
    connect(actShowIncomplete, &QAction::triggered, this, [this] {
        if (IsBinaryView() && CurrentStore) DisplayPostsBinary(false, 0);
    });
    actStatusBar = make("actStatusBar", "&Statusbar");
    actStatusBar->setCheckable(true);
    actStatusBar->setChecked(true);
    connect(actStatusBar, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });

    actAbout = make("actAbout", "&About...");
    actAbout->setToolTip(QStringLiteral("About..."));
    actAbout->setIcon(ToolIcon("help-about", QStyle::SP_MessageBoxInformation));
    connect(actAbout, &QAction::triggered, this, [this] { ShowAbout(this); });
}

void TfrmMain::CreateMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(actCompactAll);
    file->addAction(actClose);
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->addAction(actOnlyUnread);
    view->addAction(actShowIncomplete);
    view->addAction(actStatusBar);
    QMenu* server = menuBar()->addMenu(QStringLiteral("&Server"));
    server->addAction(actDownloadGroupsList);
    server->addAction(actFetchHeaders);
    server->addAction(actUnsubscribe);
    server->addSeparator();
    server->addAction(actDeleteServer);
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(actAbout);

    ServerPopup = new QMenu(this);
    ServerPopup->addAction(actDownloadGroupsList);
    ServerPopup->addSeparator();
    ServerPopup->addAction(actDeleteServer);
    GroupPopup = new QMenu(this);
    GroupPopup->addAction(QStringLiteral("&Unsubscribe"), this, &TfrmMain::UnsubscribeFromGroup);
}

void TfrmMain::CreateToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Toolbar"));
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setMovable(false);
    bar->setIconSize(QSize(32, 32));
    bar->addAction(actFetchHeaders);
    bar->addSeparator();
    bar->addAction(tbBinaryView);
    bar->addSeparator();
    bar->addAction(actAbout);
}

void TfrmMain::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    TasksPanel = new QLabel;
    TasksPanel->setObjectName(QStringLiteral("TasksPanel"));
    TasksPanel->setFixedWidth(TasksPanelWidth);
    TasksPanel->installEventFilter(this);
    StatusTextPanel = new QLabel;
    StatusTextPanel->setObjectName(QStringLiteral("StatusTextPanel"));
    StatusTextPanel->setMinimumWidth(StatusTextWidth);
    StatusCountsPanel = new QLabel;
    StatusCountsPanel->setObjectName(QStringLiteral("StatusCountsPanel"));
    StatusCountsPanel->setMinimumWidth(StatusCountsWidth);
    bar->addWidget(TasksPanel);
    bar->addWidget(StatusTextPanel, 1);
    bar->addPermanentWidget(StatusCountsPanel);
    SetTasksRunningNotifier([this](bool running) { ShowTasksRunning(running); });
    ShowTasksRunning(::TasksRunning());
}

bool TfrmMain::TasksRunning() const { return ::TasksRunning(); }

void TfrmMain::ShowTasksRunning(bool running)
{
    TasksPanel->setPixmap(running ? ImageIcon(imgTasks).pixmap(16, 16) : QPixmap());
}

void TfrmMain::SetStatusText(const std::string& text)
{
    StatusTextPanel->setText(QStringLiteral(" ") + QString::fromUtf8(text));
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TasksPanel && event->type() == QEvent::MouseButtonRelease) StatusBarClicked();
    return QMainWindow::eventFilter(watched, event);
}

// A click on the tasks panel brings up the tasks window while tasks run.
void TfrmMain::StatusBarClicked()
{
    if (QWidget* window = TasksProgressWindow()) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

void TfrmMain::EnableFolderCommands()
{
    const cFolderNode* node = CurrentFolder();
    const eFolderKind kind = node ? node->Info.Kind : fkRoot;
    const bool hasServer = kind == fkServer || kind == fkNewsgroup;
    const bool isGroup = kind == fkNewsgroup;
    actDownloadGroupsList->setEnabled(hasServer);
    actDeleteServer->setEnabled(hasServer);
    actFetchHeaders->setEnabled(isGroup);
    tbBinaryView->setEnabled(isGroup);
    actUnsubscribe->setEnabled(isGroup);
}

void TfrmMain::ShowFolderPopup(const QPoint&)
{
    const cFolderNode* node = CurrentFolder();
    if (!node) return;
    if (node->Info.Kind == fkServer) PopupAtCursor(ServerPopup);
    else if (node->Info.Kind == fkNewsgroup) PopupAtCursor(GroupPopup);
}
