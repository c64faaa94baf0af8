#pragma once
// A data directory with one account ("srv", no server behind it), groups
// stored from short article tables, and the main window on it: the set-up
// of the tests of the message list commands. The articles have no bodies and
// selecting a row fetches nothing, so moving in the list changes no mark by
// itself.

#include "UiTaskWait.h"
#include "config/unitOptionKeys.h"
#include "config/unitSecretBox.h"
#include "model/unitAppPaths.h"
#include "store/unitInterfaceUtils.h"
#include "store/unitMailbox.h"
#include "support/RecordingPlatform.h"
#include "tasks/unitTasksProgress.h"
#include "ui/unitFolderTreeModel.h"
#include "ui/unitMain.h"
#include "ui/unitMessageListModel.h"
#include "ui/unitUiState.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTreeView>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

// Hand-overs from task threads are queued to the event loop, as the program does.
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
    std::string References;  // article numbers, blank-separated, oldest first
    std::string Subject;
    bool Read = true;
    bool FromMe = false;
    int32_t Size = 100;
};

inline std::string ArticleId(const std::string& number) { return "<" + number + "@example.org>"; }

// "1 2" -> "<1@example.org> <2@example.org>"
inline std::string ReferencesOf(const std::string& numbers)
{
    std::string refs, number;
    std::istringstream in(numbers);
    while (in >> number) refs += (refs.empty() ? "" : " ") + ArticleId(number);
    return refs;
}

inline void StoreArticles(const std::string& path, const std::vector<cArticle>& articles)
{
    QVERIFY(cMailbox::CreateEmptyMailbox(path));
    cMailbox store;
    QVERIFY(store.LoadFile(path));
    for (const cArticle& a : articles) {
        cMessageRef msg = cMessageRef::Adopt(NewMessage(false));
        msg->ArticleNumber = a.Number;
        msg->MessageID = ArticleId(std::to_string(a.Number));
        msg->References = ReferencesOf(a.References);
        msg->ThreadDepth = int32_t(std::count(a.References.begin(), a.References.end(), ' ') +
                                   (a.References.empty() ? 0 : 1));
        msg->ThreadPath = msg->References.empty() ? msg->MessageID : msg->References + " " + msg->MessageID;
        msg->Subject = a.Subject;
        msg->FromName = "Ann Archer";
        msg->Date = 46000 + a.Number * 0.01;  // later articles are newer
        msg->Read = a.Read ? 1 : 0;
        msg->FromMe = a.FromMe ? 1 : 0;
        msg->Size = a.Size;
        QVERIFY(store.AddMessage(msg.get()));
    }
}

// The records on disk; the store must not be open elsewhere.
inline cMessageList StoredRecords(const std::string& path)
{
    cMailbox store;
    cMessageList records;
    if (!store.LoadFile(path) || !store.GetArticlesList(records)) qFatal("cannot read %s", path.c_str());
    return records;
}

inline std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class cMainWindowFixture {
public:
    void Start()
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
        OptionKeys::FetchUnreadBodyOnSelect.Write(false);
        std::filesystem::create_directories(ServerDir("srv"));
        OpenServerSettings("srv")->SetServer("");
    }
    void Stop()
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

    std::string Group(const std::string& name) const { return GroupStorePath("srv", name); }
    void Open()
    {
        Main = new TfrmMain(nullptr);
        Main->show();
    }
    void CloseMain()
    {
        if (Main) Main->close();
        QTRY_VERIFY(Main.isNull());
    }
    // Enters the folder of a store path and sorts the list oldest first, so
    // tree order follows the article numbers.
    void Enter(const std::string& path)
    {
        Folders()->setCurrentIndex(FoldersModel()->IndexOf(Node(path)));
        QCOMPARE(CurrentNode(), Node(path));
        Messages()->sortByColumn(cMessageListModel::clnDateTime, Qt::AscendingOrder);
    }
    void EnterRoot() { Folders()->setCurrentIndex(Folders()->model()->index(0, 0)); }

    QTreeView* Folders() const { return Main->findChild<QTreeView*>(QStringLiteral("lstFolders")); }
    QTreeView* Messages() const { return Main->findChild<QTreeView*>(QStringLiteral("lstMsgs")); }
    cFolderTreeModel* FoldersModel() const { return static_cast<cFolderTreeModel*>(Folders()->model()); }
    cMessageListModel* Model() const { return static_cast<cMessageListModel*>(Messages()->model()); }
    cFolderNode* Node(const std::string& path) const { return FoldersModel()->Tree().FindFolderNode(path); }
    cFolderNode* CurrentNode() const { return FoldersModel()->NodeOf(Folders()->currentIndex()); }
    QString Counts() const { return Main->findChild<QLabel*>(QStringLiteral("StatusCountsPanel"))->text(); }

    // The row of an article, or an invalid index.
    QModelIndex Row(int32_t number) const
    {
        for (QModelIndex row = Model()->index(0, 0); row.isValid(); row = Model()->NextInTreeOrder(row))
            if (Model()->RowMessage(row)->ArticleNumber == number) return row;
        return {};
    }
    int32_t Number(const QModelIndex& row) const
    {
        const cMessage* msg = Model()->RowMessage(row);
        return msg ? msg->ArticleNumber : -1;
    }
    int32_t Focused() const { return Number(Messages()->currentIndex()); }
    void Focus(int32_t number) { FocusOnlyNode(Messages(), Row(number)); }
    bool Bold(int32_t number) const { return Row(number).data(Qt::FontRole).value<QFont>().bold(); }

    std::unique_ptr<cQtRecordingPlatform> Platform;
    std::unique_ptr<QTemporaryDir> Dir;
    QPointer<TfrmMain> Main;
};
