#include "ui/unitMain.h"

#include "ui/unitDisplayText.h"
#include "ui/unitFolderTreeModel.h"
#include "windows/unitAppID.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTextBrowser>
#include <QTreeView>

namespace {
// Design sizes of the window and its panes.
const QSize WindowSize(729, 525);
const int FolderListWidth = 170;
const int MessageListHeight = 178;
const int VerticalSplitterWidth = 8;
const int HorizontalSplitterHeight = 6;
const char* const MessageColumns[] = {" Subject", " Author", " DateTime", " Size"};
const int MessageColumnWidths[] = {238, 91, 106, 44};
}

TfrmMain::TfrmMain(TfrmTidora120IDWnd* appWindow) : AppWindow(appWindow)
{
    setObjectName(QStringLiteral("frmMain"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Halbrek Tidora"));
    resize(WindowSize);
    CreateControls();
    if (AppWindow) AppWindow->SetMainWindow(this);
    BuildFolderTree();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::CreateControls()
{
    auto* right = new QSplitter(Qt::Vertical);
    right->setHandleWidth(HorizontalSplitterHeight);
    right->addWidget(CreateMessagePanel());
    right->addWidget(MessageFrame = new QTextBrowser);
    MessageFrame->setObjectName(QStringLiteral("MessageFrame"));
    right->setSizes({MessageListHeight, WindowSize.height() - MessageListHeight});

    auto* main = new QSplitter(Qt::Horizontal);
    main->setHandleWidth(VerticalSplitterWidth);
    main->addWidget(CreateFolderList());
    main->addWidget(right);
    main->setStretchFactor(1, 1);
    main->setSizes({FolderListWidth, WindowSize.width() - FolderListWidth});
    setCentralWidget(main);
}

QTreeView* TfrmMain::CreateFolderList()
{
    FoldersModel = new cFolderTreeModel(this);
    lstFolders = new QTreeView;
    lstFolders->setObjectName(QStringLiteral("lstFolders"));
    lstFolders->setModel(FoldersModel);
    lstFolders->setRootIsDecorated(false);
    lstFolders->setSelectionMode(QAbstractItemView::SingleSelection);
    lstFolders->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstFolders->setMinimumWidth(1);
    lstFolders->header()->setStretchLastSection(true);
    connect(lstFolders->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmMain::lstFoldersChangeNode);
    connect(lstFolders, &QTreeView::collapsed, this, &TfrmMain::lstFoldersCollapsed);
    return lstFolders;
}

// The message list fills in a later step; until then it shows its columns.
QWidget* TfrmMain::CreateMessagePanel()
{
    auto* columns = new QStandardItemModel(0, int(std::size(MessageColumns)), this);
    for (int i = 0; i < columns->columnCount(); ++i)
        columns->setHeaderData(i, Qt::Horizontal, QString::fromLatin1(MessageColumns[i]));
    lstMsgs = new QTreeView;
    lstMsgs->setObjectName(QStringLiteral("lstMsgs"));
    lstMsgs->setModel(columns);
    lstMsgs->setRootIsDecorated(false);
    lstMsgs->setMinimumHeight(1);
    for (int i = 0; i < columns->columnCount(); ++i) lstMsgs->setColumnWidth(i, MessageColumnWidths[i]);
    return lstMsgs;
}

void TfrmMain::BuildFolderTree()
{
    FoldersModel->Rebuild();
    for (const auto& node : FoldersModel->Tree().TopLevel()) ExpandAsBuilt(*node);
    lstFolders->setCurrentIndex(FoldersModel->index(0, 0));
}

void TfrmMain::ExpandAsBuilt(const cFolderNode& node)
{
    if (!node.Expanded) return;
    lstFolders->expand(FoldersModel->IndexOf(&node));
    for (const auto& child : node.Children) ExpandAsBuilt(*child);
}

void TfrmMain::lstFoldersChangeNode(const QModelIndex& current)
{
    const cFolderNode* node = FoldersModel->NodeOf(current);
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
    SaveUnreadStats(FoldersModel->Tree());
    event->accept();
    if (AppWindow) AppWindow->MainWindowClosed();
}
