// The attachments panel under the body: one item per attached file, shown
// only while there is one; files come from the file dialog or are dropped
// from the file manager.

#include "compose/unitCompose.h"

#include "model/unitUtils.h"
#include "uikit/unitFileDialogs.h"
#include "uikit/unitQtStrings.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The panel's fixed height in pixels; the list inside wraps its items left to right within it.
const int PanelHeight = 44;
}

QWidget* TfrmCompose::CreateAttachmentsPanel()
{
    pnlAttachments = new QWidget;
    pnlAttachments->setObjectName(QStringLiteral("pnlAttachments"));
    pnlAttachments->setFixedHeight(PanelHeight);
    auto* layout = new QVBoxLayout(pnlAttachments);
    layout->setContentsMargins(0, 0, 0, 0);
    lstAttachments = new QListWidget;
    lstAttachments->setObjectName(QStringLiteral("lstAttachments"));
    lstAttachments->setViewMode(QListView::ListMode);
    lstAttachments->setFlow(QListView::LeftToRight);
    lstAttachments->setWrapping(true);
    lstAttachments->setIconSize(QSize(16, 16));
    lstAttachments->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstAttachments->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstAttachments->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right-click goes to ShowAttachmentsPopup, which opens the menu only while items are
    // selected.
    connect(lstAttachments, &QWidget::customContextMenuRequested, this, &TfrmCompose::ShowAttachmentsPopup);
    layout->addWidget(lstAttachments);
    // The panel stays hidden until AddAttachmentFile adds a file, and RemoveSelectedAttachments
    // hides it again once none is left.
    pnlAttachments->hide();
    popAttachments = new QMenu(this);
    popAttachments->setObjectName(QStringLiteral("popAttachments"));
    popAttachments->addAction(NewAction("actRemoveAttachment", "&Remove"));
    // actions().back() is the action that was just added, so each connect binds its own slot.
    connect(popAttachments->actions().back(), &QAction::triggered, this, &TfrmCompose::RemoveSelectedAttachments);
    popAttachments->addAction(NewAction("actAddAttachment", "&Add..."));
    connect(popAttachments->actions().back(), &QAction::triggered, this, &TfrmCompose::AskAttachment);
    return pnlAttachments;
}

// A missing file counts 0 bytes.
void TfrmCompose::AddAttachmentFile(const QString& path)
{
    // AttachmentPaths and the list rows stay parallel: row i shows path i, and
    // RemoveSelectedAttachments relies on this. Adding the same path twice gives two entries.
    AttachmentPaths.append(path);
    const QFileInfo file(path);
    // The caption is the file name followed by its size from FormatSize in brackets; the full path
    // goes into the tooltip.
    const QString caption = file.fileName() + QStringLiteral(" (") +
                            QString::fromStdString(FormatSize(file.exists() ? file.size() : 0)) +
                            QStringLiteral(")");
    auto* item = new QListWidgetItem(QFileIconProvider().icon(file), caption, lstAttachments);
    item->setToolTip(path);
    pnlAttachments->show();
    MarkModified();
}

void TfrmCompose::AskAttachment()
{
    cFileQuestion question;
    question.Kind = cFileQuestion::OpenExisting;
    question.NameFilters = {QStringLiteral("All files (*)")};
    const QString path = AskFileName(this, question);
    // An empty answer leaves the attachments as they are.
    if (!path.isEmpty()) AddAttachmentFile(path);
}

void TfrmCompose::RemoveSelectedAttachments()
{
    QList<int> rows;
    for (const QListWidgetItem* item : lstAttachments->selectedItems()) rows.append(lstAttachments->row(item));
    if (rows.isEmpty()) return;
    // Rows are removed from the highest down, so a removal does not shift the rows still to come.
    // For example, with rows 1 and 3 selected, row 3 goes first and then row 1, in both the list
    // and AttachmentPaths.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int row : rows) {
        delete lstAttachments->takeItem(row);
        AttachmentPaths.removeAt(row);
    }
    if (AttachmentPaths.isEmpty()) pnlAttachments->hide();
    MarkModified();
}

void TfrmCompose::ShowAttachmentsPopup(const QPoint&)
{
    // The menu opens at the mouse position and the given point is ignored. With nothing selected,
    // no menu shows.
    if (!lstAttachments->selectedItems().isEmpty()) popAttachments->popup(QCursor::pos());
}

void TfrmCompose::dragEnterEvent(QDragEnterEvent* event)
{
    // Any drag carrying URLs is accepted here; dropEvent skips the URLs that are not local files.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Each local file in the order the drop lists them; paths of any length.
void TfrmCompose::dropEvent(QDropEvent* event)
{
    bool any = false;
    for (const QUrl& url : event->mimeData()->urls()) {
        // Remote URLs are skipped, and the drop is accepted only when at least one local file was
        // added.
        if (!url.isLocalFile()) continue;
        AddAttachmentFile(url.toLocalFile());
        any = true;
    }
    if (any) event->acceptProposedAction();
}
