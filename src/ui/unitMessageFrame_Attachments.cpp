/*
 * Builds and fills the attachments strip of the viewer pane: a wrapping list of small icons, one
 * per attachment of the shown message, each captioned with its file name and size. Each item keeps
 * its attachment index as user data; SelectedAttachment reads it back and checks it against the
 * shown message, and the open and save actions work from that index. The strip starts hidden, and
 * SetAttachmentsVisible shows it at its stored height within the splitter.
 */
#include "ui/unitMessageFrame.h"

#include "model/unitAppPaths.h"
#include "model/unitUtils.h"
#include "platform/unitPlatform.h"
#include "ui/unitMessageFrame_Internal.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitFileDialogs.h"
#include "uikit/unitOpenFile.h"
#include "uikit/unitQtStrings.h"
#include "uikit/unitUiState.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QFrame>
#include <QListWidget>
#include <QSaveFile>
#include <QSplitter>
#include <QVBoxLayout>

using MessageFrame::Text;

namespace {

// Copies in one piece: the target is either replaced whole or left as it was.
bool CopyFileReplacing(const QString& source, const QString& target)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so the old
    // target survives every failure path below.
    QFile in(source);
    QSaveFile out(target);
    // If either file cannot be opened nothing has been written and the target is untouched.
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return false;
    while (!in.atEnd()) {
        // Reads in chunks of 1 << 20 = 1048576 bytes, so a large attachment is never held in
        // memory whole.
        const QByteArray chunk = in.read(1 << 20);
        // An empty chunk before atEnd means a read error; a short write means a write error; both
        // discard the temporary file.
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}

// Keeps what follows the last '/', e.g. "a/b/c.jpg" gives "c.jpg"; a path without '/' is kept
// whole.
QString FileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return DisplayText(slash == std::string::npos ? path : path.substr(slash + 1));
}

} // namespace

void TfraMessageFrame::CreateAttachmentsStrip()
{
    pnlAttachments = new QFrame(this);
    pnlAttachments->setObjectName(Text("pnlAttachments"));
    // The splitter cannot squeeze the panel below this height.
    pnlAttachments->setMinimumHeight(MinAttachPaneHeight);
    auto* layout = new QVBoxLayout(pnlAttachments);
    layout->setContentsMargins(2, 2, 2, 2);
    lstAttachments = new QListWidget(pnlAttachments);
    lstAttachments->setObjectName(Text("lstAttachments"));
    // Small icons laid out in rows, as a small-icon list view shows them.
    lstAttachments->setViewMode(QListView::ListMode);
    lstAttachments->setFlow(QListView::LeftToRight);
    lstAttachments->setWrapping(true);
    lstAttachments->setResizeMode(QListView::Adjust);
    lstAttachments->setIconSize(QSize(16, 16));
    lstAttachments->setSpacing(2);
    lstAttachments->setContextMenuPolicy(Qt::CustomContextMenu);
    // The requested position is ignored; lstAttachmentsMouseDown pops the menu at the cursor.
    connect(lstAttachments, &QListWidget::customContextMenuRequested, this,
            &TfraMessageFrame::lstAttachmentsMouseDown);
    connect(lstAttachments, &QListWidget::itemDoubleClicked, this,
            [this] { popAttachments_OpenClick(); });
    layout->addWidget(lstAttachments);
    // Stays hidden until SetAttachmentsVisible(true).
    pnlAttachments->hide();
}

void TfraMessageFrame::SetAttachmentsVisible(bool visible)
{
    pnlAttachments->setVisible(visible);
    // Hiding leaves the splitter sizes as they are.
    if (!visible) return;
    // The splitter sits right above the panel, which keeps its height.
    const int total = AttachPaneSplitter->height();
    // E.g. a splitter 500 high with FAttachPaneHeight 46 gets sizes {454, 46}; a splitter lower
    // than the panel height gives the upper part 0.
    AttachPaneSplitter->setSizes({std::max(0, total - FAttachPaneHeight), FAttachPaneHeight});
}

void TfraMessageFrame::ShowAttachments(const cMessage* message)
{
    // Updates stay off while the list is refilled, so it repaints once.
    lstAttachments->setUpdatesEnabled(false);
    lstAttachments->clear();
    const QFileIconProvider SysImgList;
    // A message without an attachment list gets an empty strip.
    const int count = message->Attachments ? int(message->Attachments->size()) : 0;
    for (int i = 0; i < count; ++i) {
        const std::string path = GetAttachmentPath(message, i);
        const QString caption = FileNameOf(path) + QStringLiteral(" (") +
                                DisplayText(FormatSize(GetFileSize(path))) + QLatin1Char(')');
        auto* item = new QListWidgetItem(SysImgList.icon(QFileInfo(PathText(path))), caption, lstAttachments);
        // The index, not the row, is what SelectedAttachment reads back.
        item->setData(Qt::UserRole, i);
    }
    lstAttachments->setUpdatesEnabled(true);
}

int TfraMessageFrame::SelectedAttachment() const
{
    const QList<QListWidgetItem*> selected = lstAttachments->selectedItems();
    // -1 when nothing is selected, no message is shown or it has no attachment list.
    if (selected.isEmpty() || !FMessage || !FMessage->Attachments) return -1;
    const int index = selected.constFirst()->data(Qt::UserRole).toInt();
    // An index beyond the shown message's attachments also gives -1.
    return index < int(FMessage->Attachments->size()) ? index : -1;
}

void TfraMessageFrame::popAttachments_OpenClick()
{
    const int index = SelectedAttachment();
    // A program or script is opened only when the user agrees.
    if (index >= 0) OpenWithShellChecked(GetAttachmentPath(FMessage.get(), index));
}

void TfraMessageFrame::popAttachments_SaveClick()
{
    const int index = SelectedAttachment();
    if (index < 0) return;
    const std::string source = GetAttachmentPath(FMessage.get(), index);
    cFileQuestion question;
    question.Caption = Text("Save attachment");
    question.NameFilters = {Text("All files (*.*)")};
    // FileNameOf drops any folder part of the stored name.
    question.SuggestedName = FileNameOf(GetAttachmentName(FMessage.get(), index));
    const QString target = AskFileName(this, question);
    // Empty when the dialog was cancelled.
    if (target.isEmpty()) return;
    // A failed copy is not reported; the chosen file is left as it was.
    CopyFileReplacing(PathText(source), target);
}

void TfraMessageFrame::popAttachments_OpenAttachsFolderClick()
{
    // Opens the downloads folder whatever is selected.
    OpenWithShellChecked(AppPaths().DownloadsDir);
}

void TfraMessageFrame::lstAttachmentsMouseDown(const QPoint&)
{
    // The menu appears only over a selection, since all its actions need one.
    if (!lstAttachments->selectedItems().isEmpty()) PopupAtCursor(popAttachments);
}
