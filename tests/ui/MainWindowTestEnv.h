#pragma once
// The set-up the reading tests of the main window share: a fresh data
// directory with its options file, the recording platform that hands task
// work to the event loop, stores written straight to disk, accounts, and
// the window with the controls the tests look at.

#include "UiTaskWait.h"
#include "config/unitOptionKeys.h"
#include "config/unitSecretBox.h"
#include "model/unitAppPaths.h"
#include "store/unitInterfaceUtils.h"
#include "store/unitMailbox.h"
#include "store/unitMailboxFactory.h"
#include "support/RecordingPlatform.h"
#include "tasks/unitTaskListeners.h"
#include "ui/unitFolderTreeModel.h"
#include "ui/unitMain.h"
#include "ui/unitMessageFrame.h"
#include "ui/unitMessageListModel.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTest>
#include <QThread>
#include <QTreeView>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace mainwindowtest {

// The recording platform, with hand-overs from task threads queued to the
// event loop as the program does.
class cQtRecordingPlatform : public cRecordingPlatform {
public:
    void RunOnUiThread(const std::function<void()>& fn) override
    {
        if (QThread::currentThread() == qApp->thread()) fn();
        else QMetaObject::invokeMethod(qApp, fn, Qt::BlockingQueuedConnection);
    }
};

struct cArticle {
    int32_t Number;
    std::string Subject;
    bool Read = true;
    std::string Body = {};  // stored with the header when not empty
};

inline QString Text(const char* s) { return QString::fromLatin1(s); }

// Writes the articles into a new store pair; newer articles (higher numbers)
// get later dates, so they come first in the list's design sort.
inline void Store(const std::string& path, const std::vector<cArticle>& articles)
{
    QVERIFY(cMailbox::CreateEmptyMailbox(path));
    cMailbox store;
    QVERIFY(store.LoadFile(path));
    for (const cArticle& a : articles) {
        const bool withBody = !a.Body.empty();
        cMessageRef msg = cMessageRef::Adopt(NewMessage(withBody));
        msg->ArticleNumber = a.Number;
        msg->MessageID = "<" + std::to_string(a.Number) + "@example.org>";
        msg->ThreadPath = msg->MessageID;
        msg->Subject = a.Subject;
        msg->From = "Ann Archer <ann@example.org>";
        msg->FromName = "Ann Archer";
        msg->FromEmail = "ann@example.org";
        msg->Date = 46000 + a.Number * 0.013;
        msg->Read = a.Read ? 1 : 0;
        msg->Size = 1000;
        if (withBody) {
            msg->HasBody = 1;
            *msg->Headers = {"Subject: " + a.Subject, "From: " + msg->From};
            *msg->Body = ListFromText(a.Body);
        }
        QVERIFY(store.AddMessage(msg.get()));
    }
}

// The live records of a store, read through the registry (the window may
// hold the store open).
inline cMessageList StoredRecords(const std::string& path)
{
    cMessageList records;
    cMailboxHandle store;
    if (!GetMailboxForFile(path, store)) return records;
    store->GetArticlesList(records);
    DereferenceMailbox(store);
    return records;
}

class cMainWindowEnv {
public:
    void Init()
    {
        Dir = std::make_unique<QTemporaryDir>();
        QVERIFY(Dir->isValid());
        Platform = std::make_unique<cQtRecordingPlatform>();
        SetPlatform(Platform.get());
        SetAppPaths(Dir->path().toStdString());
        CreateDataDirectories(AppPaths());
        SetSecretKeyFile(AppPaths().DataDir + "secret.key");
        OpenOptionsFile(AppPaths().OptionsFile);
        OptionKeys::FetchHeadersOnEnter.Write(false);
    }
    void Cleanup()
    {
        CloseMain();
        FINISH_TASK_THREADS();
        SetTasksWindowFactory(nullptr);
        CloseOptionsFile();
        SetSecretKeyFile("");
        SetPlatform(nullptr);
        Platform.reset();
        Dir.reset();
    }

    void Open()
    {
        Main = new TfrmMain(nullptr);
        Main->show();
        QVERIFY(QTest::qWaitForWindowActive(Main));
    }
    void CloseMain()
    {
        if (Main) Main->close();
        QTRY_VERIFY(Main.isNull());
    }
    void AddAccount(const std::string& account, int port)
    {
        std::filesystem::create_directories(ServerDir(account));
        auto settings = OpenServerSettings(account);
        settings->SetServer(port ? "127.0.0.1" : "");
        settings->SetPort(port);
        settings->SetTimeout(5);
    }

    QTreeView* Folders() const { return Main->findChild<QTreeView*>(Text("lstFolders")); }
    QTreeView* Messages() const { return Main->findChild<QTreeView*>(Text("lstMsgs")); }
    cMessageListModel* MessagesModel() const { return static_cast<cMessageListModel*>(Messages()->model()); }
    TfraMessageFrame* Frame() const { return Main->findChild<TfraMessageFrame*>(); }
    cFolderTreeModel* FoldersModel() const { return static_cast<cFolderTreeModel*>(Folders()->model()); }
    QAction* Action(const char* name) const
    {
        auto* action = Main->findChild<QAction*>(Text(name));
        if (!action) qFatal("no action %s", name);
        return action;
    }
    QString Counts() const { return Main->findChild<QLabel*>(Text("StatusCountsPanel"))->text(); }
    cFolderNode* Node(const std::string& path) const { return FoldersModel()->Tree().FindFolderNode(path); }
    void SelectFolder(const std::string& path)
    {
        const QModelIndex index = FoldersModel()->IndexOf(Node(path));
        QVERIFY(index.isValid());
        Folders()->setCurrentIndex(index);
    }
    // The top-level row whose record has the article number.
    QModelIndex Row(int32_t number) const
    {
        for (int r = 0; r < MessagesModel()->rowCount(); ++r) {
            const QModelIndex index = MessagesModel()->index(r, 0);
            if (MessagesModel()->RowMessage(index)->ArticleNumber == number) return index;
        }
        qFatal("no row for article %d", number);
    }
    cMessage* Record(int32_t number) const { return MessagesModel()->RowMessage(Row(number)); }
    // The row becomes the focused one, as a click does.
    void Focus(int32_t number) { Messages()->setCurrentIndex(Row(number)); }

    std::unique_ptr<cQtRecordingPlatform> Platform;
    std::unique_ptr<QTemporaryDir> Dir;
    QPointer<TfrmMain> Main;
};

}  // namespace mainwindowtest
