#pragma once
// The set-up every test of the main window shares: a fresh data directory
// with its options file, the recording platform that hands task work to the
// event loop, accounts, and the window with the controls the tests look at.

#include "support/QtRecordingPlatform.h"
#include "support/TestDataDir.h"
#include "support/UiTaskWait.h"
#include "config/unitOptionKeys.h"
#include "config/unitSecretBox.h"
#include "model/unitAppPaths.h"
#include "store/unitInterfaceUtils.h"
#include "support/TestAccounts.h"
#include "tasks/unitTaskListeners.h"
#include "ui/unitFolderTreeModel.h"
#include "ui/unitMain.h"
#include "ui/unitMessageFrame.h"
#include "ui/unitMessageListModel.h"

#include <QAction>
#include <QFont>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTreeView>

#include <memory>

namespace mainwindowtest {

inline QString Text(const char* s) { return QString::fromLatin1(s); }

class cMainWindowEnv {
public:
    // Entering a group fetches nothing: the accounts of most tests have no
    // server behind them.
    void Init()
    {
        Platform = std::make_unique<cQtRecordingPlatform>();
        SetPlatform(Platform.get());
        QVERIFY(Data.Create());
        SetSecretKeyFile(AppPaths().DataDir + "secret.key");
        OptionKeys::FetchHeadersOnEnter.Write(false);
    }
    void Cleanup()
    {
        CloseMain();
        FINISH_TASK_THREADS();
        SetTasksWindowFactory(nullptr);
        Data.Remove();
        SetSecretKeyFile("");
        SetPlatform(nullptr);
        Platform.reset();
    }

    // Shows the window and goes on at once.
    void Open()
    {
        Main = new TfrmMain(nullptr);
        Main->show();
    }
    // Shows the window and waits until it has the focus.
    void OpenActive()
    {
        Open();
        QVERIFY(QTest::qWaitForWindowActive(Main));
    }
    void CloseMain()
    {
        if (Main) Main->close();
        QTRY_VERIFY(Main.isNull());
    }
    void AddAccount(const std::string& account, int port) { AddTestAccount(account, port); }

    QTreeView* Folders() const { return Main->findChild<QTreeView*>(Text("lstFolders")); }
    QTreeView* Messages() const { return Main->findChild<QTreeView*>(Text("lstMsgs")); }
    cFolderTreeModel* FoldersModel() const { return static_cast<cFolderTreeModel*>(Folders()->model()); }
    cMessageListModel* MessagesModel() const { return static_cast<cMessageListModel*>(Messages()->model()); }
    TfraMessageFrame* Frame() const { return Main->findChild<TfraMessageFrame*>(); }
    QAction* Action(const char* name) const
    {
        auto* action = Main->findChild<QAction*>(Text(name));
        if (!action) qFatal("no action %s", name);
        return action;
    }
    QString Counts() const { return Main->findChild<QLabel*>(Text("StatusCountsPanel"))->text(); }
    cFolderNode* Node(const std::string& path) const { return FoldersModel()->Tree().FindFolderNode(path); }
    cFolderNode* CurrentNode() const { return FoldersModel()->NodeOf(Folders()->currentIndex()); }
    void SelectFolder(const std::string& path) { SelectFolderRow(FoldersModel()->IndexOf(Node(path))); }
    void SelectFolderRow(const QModelIndex& index)
    {
        QVERIFY(index.isValid());
        Folders()->setCurrentIndex(index);
    }

    // The row of an article, found in tree order; the article must be listed.
    QModelIndex Row(int32_t number) const
    {
        const cMessageListModel* model = MessagesModel();
        for (QModelIndex row = model->index(0, 0); row.isValid(); row = model->NextInTreeOrder(row))
            if (model->RowMessage(row)->ArticleNumber == number) return row;
        qFatal("no row for article %d", number);
    }
    cMessage* Record(int32_t number) const { return MessagesModel()->RowMessage(Row(number)); }
    // The row becomes the focused and selected one, as a click does.
    void Focus(int32_t number) { Messages()->setCurrentIndex(Row(number)); }
    bool Bold(int32_t number) const { return Row(number).data(Qt::FontRole).value<QFont>().bold(); }

    cTestDataDir Data;
    std::unique_ptr<cQtRecordingPlatform> Platform;
    QPointer<TfrmMain> Main;
};

}  // namespace mainwindowtest
