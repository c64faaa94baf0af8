// The main window's find command and quick filter: the find window gets
// the rows of the list and a way back to them, is told when the list is
// built again and goes at every folder change; the filter box above the
// list narrows its rows as the user types.

#include "ui/unitMain.h"

#include "ui/unitFolderTreeModel.h"
#include "ui/unitMessageListModel.h"
#include "ui/unitQuickFilterBox.h"
#include "uikit/unitIcons.h"
#include "uikit/unitUiState.h"
#include "windows/unitFindMessage.h"

#include <QAction>
#include <QSignalBlocker>
#include <QTreeView>
#include <QVBoxLayout>

void TfrmMain::CreateFindActions()
{
    actFindMessage = NewAction("actFindMessage", "&Find message", Qt::CTRL | Qt::Key_F);
    actFindMessage->setToolTip(QStringLiteral("Find message"));
    actFindMessage->setIcon(CommandIcon(ciFind));
    actFindMessage->setEnabled(false);
    addAction(actFindMessage);
    connect(actFindMessage, &QAction::triggered, this, &TfrmMain::ShowFindWindow);
}

QWidget* TfrmMain::WithQuickFilter(QTreeView* list)
{
    edtQuickFilter = new TQuickFilterBox;
    connect(edtQuickFilter, &QLineEdit::textChanged, this, &TfrmMain::ApplyQuickFilter);
    connect(edtQuickFilter, &QLineEdit::returnPressed, this, [this] { lstMsgs->setFocus(); });
    connect(MsgsModel, &QAbstractItemModel::modelReset, this, [this] {
        if (FindWindow) FindWindow->MessageListChanged();
    });
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("pnlMessageList"));
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(edtQuickFilter);
    layout->addWidget(list, 1);
    return pane;
}

// A matching reply keeps its conversation's first row, which the user opens
// as ever. The focused article stays focused while it passes the filter; it
// is already shown, so the change goes by without the row change.
void TfrmMain::ApplyQuickFilter(const QString& text)
{
    const cMessageRef focused = cMessageRef::Share(FocusedMessage());
    MsgsModel->SetQuickFilter(text.toStdString());
    const QModelIndex row = focused ? MsgsModel->FindMessageRow(focused.get()) : QModelIndex();
    if (row.isValid()) {
        const QSignalBlocker quiet(lstMsgs->selectionModel());
        FocusOnlyNode(lstMsgs, row);
        lstMsgs->scrollTo(row);
    }
    lstMsgs->viewport()->update();
    UpdateStatusCounts();
    UpdateMessageCommands();
}

void TfrmMain::ShowFindWindow()
{
    const cFolderNode* folder = CurrentFolder();
    if (!folder || !actFindMessage->isEnabled()) return;
    if (!FindWindow) FindWindow = new TfrmFindMessage(FindSource(*folder), this);
    FindWindow->show();
    FindWindow->raise();
    FindWindow->activateWindow();
}

cFindSource TfrmMain::FindSource(const cFolderNode& folder)
{
    cFindSource source;
    source.Path = folder.Info.Path;
    if (folder.Info.Kind == fkNewsgroup) source.GroupName = folder.Info.Name;
    source.ForEachRow = [this](const std::function<void(cMessage&)>& visit) {
        for (QModelIndex row = MsgsModel->index(0, 0); row.isValid(); row = MsgsModel->NextInTreeOrder(row))
            MsgsModel->VisitRowMessage(row, visit);
    };
    source.ShowRow = [this](const cMessage* msg) { return ShowMessageRow(msg); };
    source.Store = [this] { return CurrentStore; };
    return source;
}

bool TfrmMain::ShowMessageRow(const cMessage* msg)
{
    const QModelIndex row = MsgsModel->FindMessageRow(msg);
    if (!row.isValid()) return false;
    lstMsgs->scrollTo(row);
    FocusOnlyNode(lstMsgs, row);
    show();
    raise();
    activateWindow();
    return true;
}

// A new folder: the find window goes (it searched the old one) and the
// filter starts empty.
void TfrmMain::FolderChangedForFind()
{
    if (FindWindow) {
        TfrmFindMessage* window = FindWindow;
        FindWindow = nullptr;
        window->close();
    }
    const QSignalBlocker quiet(edtQuickFilter);
    edtQuickFilter->clear();
    MsgsModel->SetQuickFilter({});
}
