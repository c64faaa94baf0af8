#include "ui/unitMain.h"

#include "config/unitOptionKeys.h"
#include "store/unitInterfaceUtils.h"
#include "tasks/unitConnections.h"
#include "ui/unitFolderTreeModel.h"
#include "ui/unitMessageFrame.h"
#include "ui/unitMessageListModel.h"
#include "ui/unitWelcomePane.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitElidedText.h"
#include "uikit/unitIcons.h"
#include "uikit/unitUiState.h"
#include "windows/unitAppID.h"
#include "windows/unitDownloadBrowser.h"
#include "windows/unitTasksProgress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeView>
#include <QWindowStateChangeEvent>

namespace {
// Design sizes of the window and its panes.
const QSize WindowSize(729, 525);
const int FolderListWidth = 170;
const int MessageListHeight = 178;
const int VerticalSplitterWidth = 8;
const int HorizontalSplitterHeight = 6;
const int MessageColumnWidths[] = {238, 91, 106, 44};
// Room for the widest texts of the date and size columns in the desktop's
// font, when that needs more than the design widths.
const char* const WidestDateTime = "12/28/2088 12:59:59 PM";
const char* const WidestSize = "1,023.99 KB";
const char* const MainWnd = "MainWnd";

QStringList MessageColumnNames()
{
    return {QStringLiteral("clnSubject"), QStringLiteral("clnAuthor"),
            QStringLiteral("clnDateTime"), QStringLiteral("clnSize")};
}

// The design sizes suit a small screen and a small font; on a larger screen
// a window that opens for the first time grows with it, up to four fifths
// of the screen, and its panes keep their proportions.
double DesignScale()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 1.0;
    const QRect room = screen->availableGeometry();
    return std::max(1.0, std::min(0.8 * room.width() / WindowSize.width(),
                                  0.8 * room.height() / WindowSize.height()));
}

int Scaled(int designValue) { return int(designValue * DesignScale()); }

int ReadInt(const char* key, int def)
{
    const auto ini = OptionsFile();
    return ini ? ini->ReadInteger(MainWnd, key, def) : def;
}

void SetDefaultColumnWidths(QTreeView* list)
{
    const QFontMetrics metrics(list->font());
    const int padding = 3 * metrics.averageCharWidth();
    auto roomFor = [&](const char* text) {
        return metrics.horizontalAdvance(QString::fromLatin1(text)) + padding;
    };
    const int widths[] = {Scaled(MessageColumnWidths[0]),
                          std::max(MessageColumnWidths[1], 16 * metrics.averageCharWidth()),
                          std::max(MessageColumnWidths[2], roomFor(WidestDateTime)),
                          std::max(MessageColumnWidths[3], roomFor(WidestSize))};
    for (int i = 0; i < cMessageListModel::ColumnCount; ++i) list->setColumnWidth(i, widths[i]);
}

bool ReadBool(const char* key, bool def)
{
    const auto ini = OptionsFile();
    return ini ? ini->ReadBool(MainWnd, key, def) : def;
}
}

TfrmMain::TfrmMain(TfrmTidora120IDWnd* appWindow) : AppWindow(appWindow)
{
    setObjectName(QStringLiteral("frmMain"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Halbrek Tidora"));
    setWindowIcon(ProgramIcon());
    resize(WindowSize * DesignScale());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    CreateActions();
    CreateControls();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    RestoreState();
    if (AppWindow) AppWindow->SetMainWindow(this);
    SetMainWindowListener(this);
    SetArticleListener(this);
    SetComposeHost(this);
    // The window sees the keys before its controls do, and the Z key wherever it goes.
    qApp->installEventFilter(this);
    BuildFolderTree();
    ReopenLastFolder();
}

TfrmMain::~TfrmMain()
{
    qApp->removeEventFilter(this);
    delete DownloadsBrowser;
    SetTasksRunningNotifier(nullptr);
    if (MainWindowListener() == this) SetMainWindowListener(nullptr);
    if (ArticleListener() == this) SetArticleListener(nullptr);
    ReleaseCurrentStore();
}

void TfrmMain::CreateControls()
{
    RightSplitter = new QSplitter(Qt::Vertical);
    RightSplitter->setObjectName(QStringLiteral("RightSplitter"));
    RightSplitter->setHandleWidth(HorizontalSplitterHeight);
    RightSplitter->setChildrenCollapsible(false);
    RightSplitter->addWidget(WithQuickFilter(CreateMessageList()));
    RightSplitter->addWidget(WelcomePane = new TfraWelcomePane(MessageFrame = new TfraMessageFrame));
    MessageFrame->setObjectName(QStringLiteral("MessageFrame"));
    // The viewer takes what the window gains or loses; the list keeps its height.
    RightSplitter->setStretchFactor(0, 0);
    RightSplitter->setStretchFactor(1, 1);
    RightSplitter->setSizes({Scaled(MessageListHeight), height() - Scaled(MessageListHeight)});

    MainSplitter = new QSplitter(Qt::Horizontal);
    MainSplitter->setObjectName(QStringLiteral("MainSplitter"));
    MainSplitter->setHandleWidth(VerticalSplitterWidth);
    MainSplitter->setChildrenCollapsible(false);
    MainSplitter->addWidget(CreateFolderList());
    MainSplitter->addWidget(RightSplitter);
    WelcomePane->Follow(FoldersModel);
    connect(WelcomePane, &TfraWelcomePane::AddServerClicked, this, &TfrmMain::AddFirstServer);
    MainSplitter->setStretchFactor(1, 1);
    MainSplitter->setSizes({Scaled(FolderListWidth), width() - Scaled(FolderListWidth)});
    setCentralWidget(MainSplitter);
}

QTreeView* TfrmMain::CreateFolderList()
{
    FoldersModel = new cFolderTreeModel(this);
    lstFolders = new QTreeView;
    lstFolders->setObjectName(QStringLiteral("lstFolders"));
    lstFolders->setModel(FoldersModel);
    lstFolders->setItemDelegate(new cElidedTipDelegate(lstFolders));
    lstFolders->setRootIsDecorated(false);
    lstFolders->setSelectionMode(QAbstractItemView::SingleSelection);
    lstFolders->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstFolders->setMinimumWidth(1);
    lstFolders->setContextMenuPolicy(Qt::CustomContextMenu);
    lstFolders->header()->setStretchLastSection(true);
    connect(lstFolders->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmMain::lstFoldersChangeNode);
    connect(lstFolders, &QTreeView::collapsed, this, &TfrmMain::lstFoldersCollapsed);
    connect(lstFolders, &QWidget::customContextMenuRequested, this, &TfrmMain::ShowFolderPopup);
    return lstFolders;
}

QTreeView* TfrmMain::CreateMessageList()
{
    MsgsModel = new cMessageListModel(this);
    lstMsgs = new QTreeView;
    lstMsgs->setObjectName(QStringLiteral("lstMsgs"));
    lstMsgs->setModel(MsgsModel);
    lstMsgs->setItemDelegate(new cElidedTipDelegate(lstMsgs));
    lstMsgs->setMinimumHeight(1);
    lstMsgs->setUniformRowHeights(true);
    lstMsgs->setIconSize(cMessageListModel::ImagesSize());
    lstMsgs->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstMsgs->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstMsgs->setAllColumnsShowFocus(true);
    lstMsgs->header()->setSectionsMovable(true);
    lstMsgs->header()->setStretchLastSection(false);
    SetDefaultColumnWidths(lstMsgs);
    // The subject takes what the other columns leave.
    lstMsgs->header()->setSectionResizeMode(cMessageListModel::clnSubject, QHeaderView::Stretch);
    lstMsgs->setSortingEnabled(true);
    lstMsgs->sortByColumn(cMessageListModel::clnDateTime, Qt::DescendingOrder);
    connect(lstMsgs, &QTreeView::expanded, this, &TfrmMain::lstMsgsExpanded);
    connect(lstMsgs->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { lstMsgsChangeNode(lstMsgs, current); });
    lstMsgs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstMsgs, &QWidget::customContextMenuRequested, this, &TfrmMain::ShowMessagePopup);
    WatchPressesOnCurrentRow();
    connect(lstMsgs, &QAbstractItemView::clicked, this, &TfrmMain::ShowClickedRow);
    // A sort changes the layout; the current row stays current and in view.
    // (Rows appended after a fetch keep the first shown row instead: AppendNewRows.)
    connect(MsgsModel, &QAbstractItemModel::layoutChanged, this, &TfrmMain::KeepCurrentRowInView);
    // A new build of the same folder keeps the row that was current.
    connect(MsgsModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (const cMessage* msg = FocusedMessage(); msg && !RowToFocus) RowToFocus = msg->MessageID;
    });
    return lstMsgs;
}

void TfrmMain::RestoreState()
{
    RestorePlacement();
    LoadGridColumns(lstMsgs, MessageColumnNames(), QStringLiteral("MessageListColumns"));
    FolderListWidthToRestore = ReadInt("FolderListWidth", Scaled(FolderListWidth));
    MessageListHeightToRestore = ReadInt("MessageListHeight", Scaled(MessageListHeight));
    actOnlyUnread->setChecked(ReadBool("ViewOnlyThreadsWithUnread", false));
    actShowIncomplete->setChecked(ReadBool("ShowIncompleteBinaries", false));
    actStatusBar->setChecked(ReadBool("ViewStatusBar", true));
    statusBar()->setVisible(actStatusBar->isChecked());
    MessageFrame->ClearView(false);
    MessageFrame->ApplySettings();
    RestoreDownloadsBrowser();
}

void TfrmMain::SaveState()
{
    SavePlacement();
    SaveGridColumns(lstMsgs, MessageColumnNames(), QStringLiteral("MessageListColumns"));
    SaveLastFolder();
    const auto ini = OptionsFile();
    if (!ini) return;
    ini->WriteValues(MainWnd, {
        {"ViewOnlyThreadsWithUnread", actOnlyUnread->isChecked() ? "1" : "0"},
        {"ShowIncompleteBinaries", actShowIncomplete->isChecked() ? "1" : "0"},
        {"ViewStatusBar", actStatusBar->isChecked() ? "1" : "0"},
    });
    SaveDownloadsBrowserState();
}

void TfrmMain::ApplyInterfaceFont()
{
    QFont font = this->font();
    LoadFont(font, QString::fromLatin1(OptionKeys::InterfaceFontSection));
    lstFolders->setFont(font);
    lstMsgs->setFont(font);
    statusBar()->setFont(font);
}

void TfrmMain::BuildFolderTree()
{
    FoldersModel->Rebuild();
    for (const auto& node : FoldersModel->Tree().TopLevel()) ExpandAsBuilt(*node);
    SelectFirstNode(lstFolders, false);
}

void TfrmMain::ExpandAsBuilt(const cFolderNode& node)
{
    if (!node.Expanded) return;
    lstFolders->expand(FoldersModel->IndexOf(&node));
    for (const auto& child : node.Children) ExpandAsBuilt(*child);
}

cFolderNode* TfrmMain::CurrentFolder() const
{
    return FoldersModel->NodeOf(lstFolders->currentIndex());
}

std::string TfrmMain::SelectedServer() const
{
    const cFolderNode* node = CurrentFolder();
    return node ? ServerNameOf(*node) : std::string();
}

std::string TfrmMain::SelectedGroup() const
{
    const cFolderNode* node = CurrentFolder();
    return node ? GroupNameOf(*node) : std::string();
}

void TfrmMain::ReleaseCurrentStore()
{
    if (CurrentStore) DereferenceMailbox(CurrentStore);
}

void TfrmMain::lstFoldersChangeNode(const QModelIndex& current, const QModelIndex& previous)
{
    // Another folder opens on its first row, unless a row to reopen is set.
    if (!RowToFocus) RowToFocus.emplace();
    const cFolderNode* before = FoldersModel->NodeOf(previous);
    if (CurrentStore) ApplyMarkReadOnExit(FoldersModel->NodeOf(previous));
    ReleaseCurrentStore();
    MessageFrame->ClearView(false);
    FolderChangedForFind();
    cFolderNode* node = FoldersModel->NodeOf(current);
    const std::string previousServer = before ? ServerNameOf(*before) : SelectedServer();
    if (actZoomMessagePane->isChecked()) actZoomMessagePane->trigger();
    // The idle connection the last task left is worth keeping only while the
    // user stays on its server.
    if (SelectedServer() != previousServer) ReleaseMainFormConnection(previousServer);
    ShowFolder(node);
    if (AppWindow) AppWindow->setWindowTitle(windowTitle());
    EnableFolderCommands();
}

// Runs the folder change for the current node again, as if newly chosen.
void TfrmMain::ReloadCurrentFolder() { lstFoldersChangeNode(lstFolders->currentIndex(), {}); }

void TfrmMain::ShowFolder(cFolderNode* node)
{
    UpdateTitle(node);
    const bool hasStore = node && (node->Info.Kind == fkLocalFolder || node->Info.Kind == fkNewsgroup);
    if (!hasStore) {
        tbBinaryView->setChecked(false);
        ClearMessageList();
        return;
    }
    // A store that cannot be opened has reported itself; the list stays empty.
    GetMailboxForFile(node->Info.Path, CurrentStore);
    if (node->Info.Kind == fkLocalFolder) {
        tbBinaryView->setChecked(false);
        DisplayPostsThreaded(false, 0);
    } else {
        ShowNewsgroup(*node);
    }
}

void TfrmMain::ShowNewsgroup(cFolderNode& node)
{
    tbBinaryView->setChecked(OpenServerSettings(ServerNameOf(node))->BinaryView(node.Info.Name));
    // What the store holds shows at once, whether or not the server answers
    // (offline, or the provider down); the automatic fetch adds what is new.
    if (IsBinaryView()) DisplayPostsBinary(false, 0);
    else DisplayPostsThreaded(false, 0);
    if (OptionKeys::FetchHeadersOnEnter.Read()) FetchHeaders(true);
}

void TfrmMain::UpdateTitle(const cFolderNode* node)
{
    QString title = QStringLiteral("Halbrek Tidora");
    if (node && node->Info.Kind == fkLocalFolder)
        title = QStringLiteral("Tidora - [") + DisplayText(node->Caption) + QStringLiteral("]");
    else if (node && node->Info.Kind == fkNewsgroup)
        title = QStringLiteral("Tidora - [") + DisplayText(node->Info.Name) + QStringLiteral("]");
    setWindowTitle(title);
}

// The root stays open: it is the only top-level node and holds everything.
void TfrmMain::lstFoldersCollapsed(const QModelIndex& index)
{
    if (!index.parent().isValid()) lstFolders->expand(index);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // Nothing typed is lost without the user's say.
    if (!CloseComposeWindows()) {
        event->ignore();
        return;
    }
    SetComposeHost(nullptr);
    SaveState();
    if (CurrentStore) ApplyMarkReadOnExit(CurrentFolder());
    SaveUnreadStats(FoldersModel->Tree());
    ReleaseCurrentStore();
    MessageFrame->SaveState();
    ClearMessageList();
    // Nobody is left to use the connection kept for the user's server.
    ReleaseMainFormConnection(SelectedServer());
    if (MainWindowListener() == this) SetMainWindowListener(nullptr);
    if (ArticleListener() == this) SetArticleListener(nullptr);
    event->accept();
    if (AppWindow) AppWindow->MainWindowClosed();
}

// Minimising the main window minimises the whole program; restoring brings
// the window back maximised when it was maximised before.
void TfrmMain::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        const bool wasMinimised = change->oldState() & Qt::WindowMinimized;
        const bool isMinimised = windowState() & Qt::WindowMinimized;
        if (wasMinimised && !isMinimised) {
            setWindowState(RestoreMaximised ? Qt::WindowMaximized : Qt::WindowNoState);
            MinimiseOtherWindows(false);
        } else if (!wasMinimised && isMinimised) {
            MinimiseOtherWindows(true);
        } else if (!isMinimised) {
            RestoreMaximised = windowState() & Qt::WindowMaximized;
        }
    }
    QMainWindow::changeEvent(event);
}

// The program's other visible windows follow the main window down and back.
void TfrmMain::MinimiseOtherWindows(bool minimise)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == this || !window->isVisible() || window->isMinimized() == minimise) continue;
        window->setWindowState(minimise ? window->windowState() | Qt::WindowMinimized
                                        : window->windowState() & ~Qt::WindowMinimized);
    }
}

void TfrmMain::paintEvent(QPaintEvent* event)
{
    if (!(windowState() & Qt::WindowMinimized))
        RestoreMaximised = windowState() & Qt::WindowMaximized;
    QMainWindow::paintEvent(event);
}
