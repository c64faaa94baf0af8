// The main window's reading half: what a change of the focused row shows or
// fetches, showing and marking a message read, queuing body fetches, the
// keys the window handles before its controls, focus and zoom, and which
// message commands the current state allows.

#include "ui/unitMain.h"

#include "config/unitOptionKeys.h"
#include "store/unitInterfaceUtils.h"
#include "tasks/unitTask_FetchBody.h"
#include "ui/unitFolderTreeModel.h"
#include "ui/unitMessageFrame.h"
#include "ui/unitMessageListModel.h"
#include "uikit/unitUiState.h"

#include <QAction>
#include <QKeyEvent>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeView>

namespace {
// How far Space moves a shown message's body, in the viewer's pixels.
const int SpaceScrollStep = 60;
}

cMessage* TfrmMain::FocusedMessage() const { return MsgsModel->RowMessage(lstMsgs->currentIndex()); }

bool TfrmMain::IsLocalFolderShown() const
{
    const cFolderNode* node = CurrentFolder();
    return node && node->Info.Kind == fkLocalFolder;
}

void TfrmMain::lstMsgsChangeNode(QObject* sender, const QModelIndex& node)
{
    const bool isFocused =
        node.isValid() && node.siblingAtColumn(0) == lstMsgs->currentIndex().siblingAtColumn(0);
    cMessage* msg = isFocused ? MsgsModel->RowMessage(node) : nullptr;
    if (!msg || IsBinaryView() || ZKeyDown) {
        if (MessageFrame->Shown()) MessageFrame->ClearView(false);
    } else if (msg->HasBody) {
        MessageFrame->ClearView(true);
        ShowSelectedMessage();
    } else if (OptionKeys::FetchUnreadBodyOnSelect.Read() || !sender) {
        // Without a sender (Space) the body is wanted whatever the options say.
        DownloadSelected(false);
    } else {
        MessageFrame->ClearView(false);
    }
    UpdateMessageCommands();
}

void TfrmMain::ShowSelectedMessage()
{
    const QModelIndex row = lstMsgs->currentIndex();
    cMessage* msg = MsgsModel->RowMessage(row);
    if (!msg) return;
    // A failed load has been reported by the store: nothing is shown or marked.
    if (!msg->HasLists() && msg->HasBody && (!CurrentStore || !CurrentStore->GetFullMessage(msg)))
        return;
    if (msg->Read == 0) {
        msg->Read = 1;
        // The mark counts only once it is on disk; the store reported why not.
        if (CurrentStore && CurrentStore->ModifyMessage_Soft(msg)) {
            AdjustUnreadCount(-1);
            UpdateStatusCounts();
        } else {
            msg->Read = 0;
        }
        MsgsModel->FillMessageRow(row);
    }
    MessageFrame->DisplayMessage(msg);
}

void TfrmMain::DownloadSelected(bool showWindow)
{
    MessageFrame->ClearView(false);
    if (!IsBinaryView()) {
        if (cMessage* msg = FocusedMessage())
            if (auto task = BodyFetch(msg, showWindow)) task->AddToQueue();
        return;
    }
    std::vector<std::string> subjects;
    std::vector<std::shared_ptr<cTask_FetchBody>> fetches;
    for (const QModelIndex& row : lstMsgs->selectionModel()->selectedRows())
        if (cMessage* msg = MsgsModel->RowMessage(row))
            if (auto task = BodyFetch(msg, showWindow)) {
                subjects.push_back(msg->Subject);
                fetches.push_back(std::move(task));
            }
    // Decided before any is queued: a queued task may start at once.
    const bool checked = WantsPar2Check(subjects);
    for (const auto& task : fetches) {
        if (checked) task->LeaveFaultsToPar2();
        task->AddToQueue();
    }
    if (checked) QueuePar2CheckAfter(fetches);
}

std::shared_ptr<cTask_FetchBody> TfrmMain::BodyFetch(cMessage* message, bool showWindow)
{
    if (IsBinaryView() && message->Incomplete) return nullptr;
    // Only a newsgroup's articles have a server to fetch them from.
    const std::string group = SelectedGroup();
    if (group.empty()) return nullptr;
    auto task = std::make_shared<cTask_FetchBody>();
    task->SetTaskInfo(SelectedServer(), group, showWindow);
    task->SetMessage(message);
    return task;
}

void TfrmMain::OnMessageFetched(const std::string& server, const std::string& group, cMessage* msg)
{
    if (server != SelectedServer() || group != SelectedGroup()) return;
    // The fetch itself is the sender: a row whose body is still missing is
    // not fetched again.
    if (FocusedMessage() == msg) lstMsgsChangeNode(this, lstMsgs->currentIndex());
    else MsgsModel->FillMessageRow(MsgsModel->FindMessageRow(msg));
}

void TfrmMain::UpdateMessageCommands()
{
    const cMessage* msg = FocusedMessage();
    const bool focused = msg != nullptr;
    const bool shown = focused && MessageFrame->Shown();
    const bool binary = IsBinaryView();
    const bool local = focused && IsLocalFolderShown();
    actDownloadSelected->setEnabled(focused && (binary || !msg->HasBody));
    actPrint->setEnabled(shown);
    actReplyMessage->setEnabled(shown);
    actForwardMessage->setEnabled(shown);
    actContinueEditing->setEnabled(local);
    for (QAction* action : {actMarkThreadRead, actExpandThread, actCollapseThread, actSaveMessage})
        action->setEnabled(shown);
    actToggleRead->setEnabled(focused && !binary);
    actMessageProperties->setEnabled(focused);
    actReplyByEmail->setEnabled(focused);
    actBinarySeriesDetails->setEnabled(focused && binary);
    actSendNow->setEnabled(local);
    actDeleteMessage->setEnabled(local);
}

// Z pressed anywhere in the program counts; its auto-repeat does not end it.
void TfrmMain::TrackZKey(QEvent* event)
{
    const auto type = event->type();
    if (type == QEvent::ApplicationDeactivate) ZKeyDown = false;
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Z || key->isAutoRepeat()) return;
    ZKeyDown = type == QEvent::KeyPress;
}

bool TfrmMain::HandleWindowKey(QObject* watched, QKeyEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return false;
    const bool inReadingControls =
        widget == lstMsgs || widget == MessageFrame || widget == MessageFrame->Viewer();
    // Z only holds back the list; typed into it, it would search the rows.
    if (event->key() == Qt::Key_Z && event->modifiers() == Qt::NoModifier) return widget == lstMsgs;
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && inReadingControls)
        return SpaceKey();
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) return EscapeKey();
    if (event->matches(QKeySequence::Copy) && widget == MessageFrame->Viewer()) {
        MessageFrame->CopyToClipboard();
        return true;
    }
    return false;
}

bool TfrmMain::SpaceKey()
{
    if (MessageFrame->Shown()) MessageFrame->ScrollBy(SpaceScrollStep);
    else if (IsBinaryView()) DownloadSelected(false);
    else lstMsgsChangeNode(nullptr, lstMsgs->currentIndex());
    return true;
}

bool TfrmMain::EscapeKey()
{
    QAction* zoom = actZoomMessagePane->isChecked()  ? actZoomMessagePane
                    : actZoomListAndBody->isChecked() ? actZoomListAndBody
                                                      : nullptr;
    if (zoom) zoom->trigger();
    return zoom != nullptr;
}

void TfrmMain::FocusMessageList()
{
    if (!actZoomMessagePane->isChecked()) lstMsgs->setFocus();
}

void TfrmMain::FocusMessageBody() { MessageFrame->Viewer()->setFocus(); }

void TfrmMain::ZoomListAndBody(bool zoomed)
{
    if (zoomed) FolderListWidthBeforeZoom = MainSplitter->sizes().value(0);
    lstFolders->setVisible(!zoomed);
    MainSplitter->handle(1)->setVisible(!zoomed);
    if (!zoomed) {
        const int total = MainSplitter->width() - MainSplitter->handleWidth();
        MainSplitter->setSizes({FolderListWidthBeforeZoom, total - FolderListWidthBeforeZoom});
    }
}

void TfrmMain::ZoomMessagePane(bool zoomed)
{
    if (zoomed) MessageListHeightBeforeZoom = RightSplitter->sizes().value(0);
    lstMsgs->setVisible(!zoomed);
    RightSplitter->handle(1)->setVisible(!zoomed);
    MessageFrame->SetTopLineVisible(zoomed);
    if (zoomed) {
        FocusMessageBody();
    } else {
        const int total = RightSplitter->height() - RightSplitter->handleWidth();
        RightSplitter->setSizes({MessageListHeightBeforeZoom, total - MessageListHeightBeforeZoom});
    }
}

void TfrmMain::ShowMessagePopup(const QPoint&)
{
    if (lstMsgs->currentIndex().isValid()) PopupAtCursor(MsgsPopup);
}
