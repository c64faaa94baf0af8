// The main window's state from one start to the next: its place and size
// (maximised or not), the sizes of its panes, the folder and the row it
// showed last; and which row becomes current when the list is built anew.

#include "ui/unitMain.h"

#include "config/unitOptionKeys.h"
#include "model/unitAppPaths.h"
#include "store/unitInterfaceUtils.h"
#include "ui/unitFolderTreeModel.h"
#include "ui/unitMessageFrame.h"
#include "ui/unitMessageListModel.h"
#include "uikit/unitUiState.h"

#include <QAction>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeView>

#include <utility>

namespace {

const char* const MainWnd = "MainWnd";
const char* const MaximisedKey = "Maximised";
// The folder as a path below the data directory, and the Message-ID of its
// focused row.
const char* const LastFolderKey = "LastFolder";
const char* const LastMessageKey = "LastMessageID";
// Set once the message list's columns have been fitted to their texts.
const char* const ColumnsFittedKey = "MessageColumnsFitted";

std::string BelowDataDir(const std::string& path)
{
    const std::string& dir = AppPaths().DataDir;
    return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 ? path.substr(dir.size())
                                                                              : std::string();
}

}  // namespace

void TfrmMain::RestorePlacement()
{
    LoadWindowPlacement(this, QString::fromLatin1(MainWnd), false);
    const auto ini = OptionsFile();
    if (ini && ini->ReadBool(MainWnd, MaximisedKey, false))
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmMain::SavePlacement()
{
    SaveWindowPlacement(this, QString::fromLatin1(MainWnd), false);
    const auto ini = OptionsFile();
    if (!ini) return;
    // A hidden (zoomed) pane keeps the size it comes back to; a window that
    // was never laid out keeps what it read.
    int folderListWidth = FolderListWidthToRestore, messageListHeight = MessageListHeightToRestore;
    if (PaneSizesApplied) {
        folderListWidth =
            actZoomListAndBody->isChecked() ? FolderListWidthBeforeZoom : MainSplitter->sizes().value(0);
        messageListHeight =
            actZoomMessagePane->isChecked() ? MessageListHeightBeforeZoom : RightSplitter->sizes().value(0);
    }
    const bool maximised = isMinimized() ? RestoreMaximised : isMaximized();
    ini->WriteValues(MainWnd, {{"FolderListWidth", std::to_string(folderListWidth)},
                               {"MessageListHeight", std::to_string(messageListHeight)},
                               {MaximisedKey, maximised ? "1" : "0"}});
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!PaneSizesApplied) ApplyPaneSizes();
}

// Sizes given to a splitter before the window is laid out are shared out
// again by stretch once it is; given now, with the splitters at their real
// size, they stay exact. After this, only the viewer and the right-hand
// side grow and shrink with the window.
void TfrmMain::ApplyPaneSizes()
{
    PaneSizesApplied = true;
    const int across = MainSplitter->width() - MainSplitter->handleWidth();
    MainSplitter->setSizes({FolderListWidthToRestore, across - FolderListWidthToRestore});
    const int down = RightSplitter->height() - RightSplitter->handleWidth();
    RightSplitter->setSizes({MessageListHeightToRestore, down - MessageListHeightToRestore});
    // A row reopened before the list had its real height is brought back into view.
    if (lstMsgs->currentIndex().isValid()) lstMsgs->scrollTo(lstMsgs->currentIndex());
}

void TfrmMain::SaveLastFolder()
{
    const auto ini = OptionsFile();
    if (!ini) return;
    const cFolderNode* node = CurrentFolder();
    const cMessage* msg = FocusedMessage();
    ini->WriteValues(MainWnd, {{LastFolderKey, node ? BelowDataDir(node->Info.Path) : std::string()},
                               {LastMessageKey, msg ? msg->MessageID : std::string()}});
}

// A folder that is gone is not reopened; an article that is gone leaves the
// first row current.
void TfrmMain::ReopenLastFolder()
{
    const auto ini = OptionsFile();
    if (!ini) return;
    const std::string folder = ini->ReadString(MainWnd, LastFolderKey, "");
    if (folder.empty()) return;
    cFolderNode* node = FoldersModel->Tree().FindFolderNode(AppPaths().DataDir + folder);
    if (!node || node == CurrentFolder()) return;
    RowToFocus = ini->ReadString(MainWnd, LastMessageKey, "");
    const QModelIndex index = FoldersModel->IndexOf(node);
    SelectNode(lstFolders, index);
    lstFolders->scrollTo(index);
}

// The row becomes current and comes into view; a message stored with its
// body is shown (and so marked read) at once. Nothing is fetched: a body
// still on the server waits for the user to move to the row or click it.
void TfrmMain::FocusRowAfterBuild()
{
    const std::string wanted = RowToFocus.value_or(std::string());
    RowToFocus.reset();
    QModelIndex row = wanted.empty() ? QModelIndex() : MsgsModel->FindMessageRow(wanted);
    if (!row.isValid()) row = MsgsModel->index(0, 0);
    if (!row.isValid()) {
        SelectFirstNode(lstMsgs, true);
    } else {
        {
            const QSignalBlocker quiet(lstMsgs->selectionModel());
            FocusOnlyNode(lstMsgs, row);
        }
        lstMsgs->viewport()->update();
        lstMsgs->scrollTo(row);
        FitColumnsOnce();
        const cMessage* msg = MsgsModel->RowMessage(row);
        if (msg->HasBody) lstMsgsChangeNode(lstMsgs, row);
    }
    lstMsgs->setFocus();
}

// Remembers whether a mouse press lands on the row that is already current.
void TfrmMain::WatchPressesOnCurrentRow()
{
    class cPressFilter : public QObject {
    public:
        cPressFilter(QTreeView* list, bool& onCurrent) : QObject(list), List(list), OnCurrent(onCurrent) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonPress) {
                const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
                const QModelIndex hit = List->indexAt(pos);
                const QModelIndex current = List->currentIndex();
                OnCurrent = hit.isValid() && hit.siblingAtColumn(0) == current.siblingAtColumn(0);
            }
            return false;
        }
    private:
        QTreeView* List;
        bool& OnCurrent;
    };
    lstMsgs->viewport()->installEventFilter(new cPressFilter(lstMsgs, PressOnCurrentRow));
}

// A click on the row that was current already, whose message the viewer
// does not show (moved to with Z held, entered without its body, or a fetch
// that failed), runs the change of the focused row as a move to it would.
void TfrmMain::ShowClickedRow(const QModelIndex& index)
{
    // A double click's second release comes without a press of its own.
    const bool onCurrent = std::exchange(PressOnCurrentRow, false);
    const QModelIndex current = lstMsgs->currentIndex();
    if (!onCurrent || !index.isValid() || index.siblingAtColumn(0) != current.siblingAtColumn(0))
        return;
    const cMessage* msg = MsgsModel->RowMessage(current);
    if (!msg || (MessageFrame->Shown() && MessageFrame->ShownMessage() == msg)) return;
    lstMsgsChangeNode(lstMsgs, current);
}

// Author, date and size take the width of their widest text among the rows
// in view (the author at most a quarter of the list); the subject takes the
// rest. This happens once for the data directory: later the user's widths
// hold.
void TfrmMain::FitColumnsOnce()
{
    const auto ini = OptionsFile();
    if (!ini || ini->ReadBool(MainWnd, ColumnsFittedKey, false)) return;
    ini->WriteBool(MainWnd, ColumnsFittedKey, true);
    for (const int column : {cMessageListModel::clnAuthor, cMessageListModel::clnDateTime,
                             cMessageListModel::clnSize})
        lstMsgs->resizeColumnToContents(column);
    const int widest = lstMsgs->viewport()->width() / 4;
    if (lstMsgs->columnWidth(cMessageListModel::clnAuthor) > widest)
        lstMsgs->setColumnWidth(cMessageListModel::clnAuthor, widest);
}

void TfrmMain::KeepCurrentRowInView()
{
    const QModelIndex current = lstMsgs->currentIndex();
    if (current.isValid()) lstMsgs->scrollTo(current);
}
