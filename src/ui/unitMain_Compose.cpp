// The main window's commands that open compose windows, and what it does
// when a compose window has stored an article.

#include "ui/unitMain.h"

#include "store/unitInterfaceUtils.h"
#include "ui/unitFolderTreeModel.h"
#include "ui/unitMessageFrame.h"
#include "ui/unitMessageListModel.h"
#include "uikit/unitIcons.h"

#include <QAction>
#include <QTreeView>

void TfrmMain::CreateComposeActions()
{
    actCompose = NewAction("actCompose", "&Post new message", Qt::Key_P);
    actCompose->setToolTip(QStringLiteral("Compose new mesage"));
    actCompose->setIcon(CommandIcon(ciCompose));
    connect(actCompose, &QAction::triggered, this, [] { OpenComposeWindow(cmNew, nullptr); });

    actReplyMessage = NewAction("actReplyMessage", "&Reply message", Qt::Key_R);
    actReplyMessage->setToolTip(QStringLiteral("Reply Message"));
    actReplyMessage->setIcon(CommandIcon(ciReply));
    connect(actReplyMessage, &QAction::triggered, this, [this] { ComposeAnswer(cmReply); });

    actForwardMessage = NewAction("actForwardMessage", "&Forward", Qt::Key_F);
    actForwardMessage->setToolTip(QStringLiteral("Forward message"));
    actForwardMessage->setIcon(CommandIcon(ciForward));
    connect(actForwardMessage, &QAction::triggered, this, [this] { ComposeAnswer(cmForward); });

    actContinueEditing = NewAction("actContinueEditing", "&Continue editing...", Qt::CTRL | Qt::Key_E);
    connect(actContinueEditing, &QAction::triggered, this, &TfrmMain::ContinueEditingFocused);
}

// Replies and forwards answer the message on show.
void TfrmMain::ComposeAnswer(eComposeMode mode)
{
    cMessage* msg = FocusedMessage();
    if (msg && MessageFrame->Shown()) OpenComposeWindow(mode, msg);
}

void TfrmMain::ContinueEditingFocused()
{
    cMessage* msg = FocusedMessage();
    if (!msg || !IsLocalFolderShown() || !LoadFocusedBody(msg)) return;
    ContinueEditing(msg, CurrentFolder()->Info.Path);
}

// The folder on screen shows the change at once: the row of a rewritten
// record is redrawn (and shown again when focused); a new record, or one
// the list no longer holds, rebuilds the list from the store. Another
// folder only counts a new record.
void TfrmMain::ComposedMessageStored(cMessage* msg, const std::string& folderPath, bool added)
{
    const cFolderNode* shown = CurrentFolder();
    if (shown && shown->Info.Path == folderPath && CurrentStore) {
        const QModelIndex row = MsgsModel->FindMessageRow(msg);
        if (!added && row.isValid()) {
            MsgsModel->FillMessageRow(row);
            if (FocusedMessage() == msg) ShowSelectedMessage();
            return;
        }
        MessageFrame->ClearView(false);
        DisplayPostsThreaded(false, 0);
        return;
    }
    cFolderNode* node = FoldersModel->Tree().FindFolderNode(folderPath);
    if (!added || !node) return;
    node->Info.MessageCount += 1;
    FoldersModel->NodeChanged(node);
}
