// The commands on the messages of the current folder: print, save,
// properties, the binary series report, reply by e-mail, send now, delete
// and download selected, with the message list's pop-up menu.

#include "ui/unitMain.h"

#include "store/unitInterfaceUtils.h"
#include "tasks/unitTask_PostMessage.h"
#include "ui/unitFolderTreeModel.h"
#include "ui/unitMessageFrame.h"
#include "ui/unitMessageListModel.h"
#include "uikit/unitIcons.h"
#include "uikit/unitUiState.h"
#include "windows/unitBinarySeriesReport.h"
#include "windows/unitMessageProperties.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeView>


namespace {
// A pop-up item with its own caption that runs an action and follows its
// enabled state; the shortcut is the action's, only named here.
void AddMirrorItem(QMenu* menu, QAction* action, const QString& caption)
{
    QString text = caption;
    if (!action->shortcut().isEmpty())
        text += QLatin1Char('\t') + action->shortcut().toString(QKeySequence::NativeText);
    QAction* item = menu->addAction(action->icon(), text, action, &QAction::trigger);
    item->setEnabled(action->isEnabled());
    QObject::connect(action, &QAction::changed, item,
                     [item, action] { item->setEnabled(action->isEnabled()); });
}
}

void TfrmMain::CreateMessageActions()
{
    actDownloadSelected = NewAction("actDownloadSelected", "Do&wnload selected message", Qt::Key_D);
    actDownloadSelected->setToolTip(QStringLiteral("Download selected message"));
    actDownloadSelected->setIcon(CommandIcon(ciDownloadSelected));
    connect(actDownloadSelected, &QAction::triggered, this, [this] { DownloadSelected(true); });

    actPrint = NewAction("actPrint", "&Print message", Qt::CTRL | Qt::Key_P);
    actPrint->setToolTip(QStringLiteral("Print"));
    actPrint->setIcon(CommandIcon(ciPrint));
    connect(actPrint, &QAction::triggered, this, [this] { MessageFrame->PrintShownMessage(); });

    actSaveMessage = NewAction("actSaveMessage", "&Save message...", Qt::CTRL | Qt::Key_S);
    actSaveMessage->setIcon(CommandIcon(ciSave));
    connect(actSaveMessage, &QAction::triggered, this, [this] { MessageFrame->SaveMessageToDisk(); });

    actMessageProperties = NewAction("actMessageProperties", "&Properties", Qt::ALT | Qt::Key_Return);
    actMessageProperties->setIcon(CommandIcon(ciProperties));
    connect(actMessageProperties, &QAction::triggered, this, &TfrmMain::ShowFocusedProperties);

    actBinarySeriesDetails =
        NewAction("actBinarySeriesDetails", "&Binary series details", Qt::CTRL | Qt::Key_B);
    connect(actBinarySeriesDetails, &QAction::triggered, this, &TfrmMain::ShowFocusedSeriesReport);

    actReplyByEmail = NewAction("actReplyByEmail", "Reply by &email", Qt::Key_E);
    actReplyByEmail->setToolTip(QStringLiteral("Reply by email"));
    connect(actReplyByEmail, &QAction::triggered, this, [this] { MessageFrame->MailToSender(); });

    actSendNow = NewAction("actSendNow", "&Send now", Qt::CTRL | Qt::Key_N);
    connect(actSendNow, &QAction::triggered, this, &TfrmMain::SendNow);

    actDeleteMessage = NewAction("actDeleteMessage", "&Delete", Qt::Key_Delete);
    actDeleteMessage->setIcon(CommandIcon(ciDelete));
    connect(actDeleteMessage, &QAction::triggered, this, &TfrmMain::DeleteSelectedMessages);
}

void TfrmMain::CreateMessagesPopup()
{
    MsgsPopup = new QMenu(this);
    MsgsPopup->setObjectName(QStringLiteral("popMsgs"));
    AddMirrorItem(MsgsPopup, actReplyMessage, QStringLiteral("&Reply"));
    MsgsPopup->addAction(actReplyByEmail);
    MsgsPopup->addAction(actForwardMessage);
    AddMirrorItem(MsgsPopup, actPrint, QStringLiteral("&Print"));
    MsgsPopup->addAction(actCompose);
    MsgsPopup->addSeparator();
    MsgsPopup->addActions({actToggleRead, actBinarySeriesDetails, actMessageProperties});
    AddSeriesFileItems();
    AddNzbItems();
}

// In binary view a series row is opened by downloading it: a double click,
// or Enter in the list (which elsewhere zooms the message pane).
void TfrmMain::ConnectSeriesDownload()
{
    connect(lstMsgs, &QTreeView::doubleClicked, this, [this](const QModelIndex& row) {
        if (IsBinaryView() && MsgsModel->RowMessage(row) && actDownloadSelected->isEnabled())
            actDownloadSelected->trigger();
    });
}

bool TfrmMain::SeriesEnterKey(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (watched != lstMsgs || !IsBinaryView() || (type != QEvent::ShortcutOverride && type != QEvent::KeyPress))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // Taking the override keeps the zoom shortcut from firing; the key then
    // comes back as a key press.
    event->accept();
    if (type == QEvent::KeyPress && actDownloadSelected->isEnabled()) actDownloadSelected->trigger();
    return true;
}

bool TfrmMain::LoadFocusedBody(cMessage* msg)
{
    if (msg->HasLists() || !msg->HasBody) return true;
    return CurrentStore && CurrentStore->GetFullMessage(msg);
}

void TfrmMain::ShowFocusedProperties()
{
    cMessage* msg = FocusedMessage();
    if (msg && LoadFocusedBody(msg)) ShowMessageProperties(*msg, this);
}

void TfrmMain::ShowFocusedSeriesReport()
{
    if (const cMessage* msg = FocusedMessage()) ShowSeriesReport(*msg, this);
}

void TfrmMain::SendNow()
{
    cMessage* msg = FocusedMessage();
    const cFolderNode* folder = CurrentFolder();
    if (!msg || !IsLocalFolderShown() || !LoadFocusedBody(msg)) return;
    // The task takes a copy of its own: the viewer may replace this
    // record's lists on this thread meanwhile.
    auto task = std::make_shared<cTask_PostMessage>();
    task->SetTaskInfo(msg->ServerName, msg->Newsgroups, true);
    task->SetMessage(msg, folder->Info.Path);
    task->AddToQueue();
}

// The rows go with their records; files the messages named stay on disk.
// The list is rebuilt from the store, which also gives the folder its true
// counts (an unread message deleted leaves no unread count behind).
void TfrmMain::DeleteSelectedMessages()
{
    if (!IsLocalFolderShown() || !CurrentStore || !FocusedMessage()) return;
    MessageFrame->ClearView(false);
    std::vector<cMessage*> doomed;
    for (const QModelIndex& row : lstMsgs->selectionModel()->selectedRows())
        if (cMessage* msg = MsgsModel->RowMessage(row)) doomed.push_back(msg);
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        if (!CurrentStore->EraseMessage(*it)) break;  // the store reported why
    DisplayPostsThreaded(false, 0);
    lstMsgsChangeNode(lstMsgs, lstMsgs->currentIndex());
}

void TfrmMain::OnMessageMoved(cMessage* msg, const std::string& fromPath, const std::string& toPath)
{
    cFolderTree& tree = FoldersModel->Tree();
    const cFolderNode* shown = CurrentFolder();
    const bool shownChanged = shown && (shown->Info.Path == fromPath || shown->Info.Path == toPath);
    for (auto [path, change] : {std::pair{fromPath, -1}, std::pair{toPath, 1}}) {
        cFolderNode* node = tree.FindFolderNode(path);
        if (!node || node == shown) continue;
        node->Info.MessageCount += change;
        if (msg->Read == 0) node->Info.UnreadCount += change;
        FoldersModel->NodeChanged(node);
    }
    if (shownChanged && CurrentStore) {
        MessageFrame->ClearView(false);
        DisplayPostsThreaded(false, 0);
    }
}
