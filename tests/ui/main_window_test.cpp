// The main window as the user meets it: start on an empty data directory,
// moving between folders (title, binary view button, counts), entering a
// group with and without the automatic header fetch, the binary view, the
// unread filter, the server commands, compaction and the state kept in
// "Options.ini" from one start to the next.

#include "config/unitOptionKeys.h"
#include "config/unitSecretBox.h"
#include "model/unitAppPaths.h"
#include "model/unitUtils.h"
#include "store/unitInterfaceUtils.h"
#include "store/unitMailbox.h"
#include "support/FakeNntpServer.h"
#include "support/RecordingPlatform->h"
#include "tasks/unitConnections.h"
#include "tasks/unitTaskThreads.h"
#include "ui/unitFolderTreeModel.h"
#include "ui/unitMain.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTreeView>

#include <filesystem>

namespace {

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
    std::string Id;
    std::string References;  // blank-separated, oldest first
    std::string Subject;
    bool Read = true;
    int32_t Size = 100;
};

void Store(const std::string& path, const std::vector<cArticle>& articles)
{
    QVERIFY(cMailbox::CreateEmptyMailbox(path));
    cMailbox store;
    QVERIFY(store.LoadFile(path));
    for (const cArticle& a : articles) {
        cMessageRef msg = cMessageRef::Adopt(NewMessage(false));
        msg->ArticleNumber = a.Number;
        msg->MessageID = a.Id;
        msg->References = a.References;
        msg->ThreadDepth = a.References.empty()
                               ? 0
                               : int32_t(std::count(a.References.begin(), a.References.end(), ' ') + 1);
        msg->ThreadPath = a.References.empty() ? a.Id : a.References + " " + a.Id;
        msg->Subject = a.Subject;
        msg->FromName = "Ann";
        msg->Read = a.Read ? 1 : 0;
        msg->Size = a.Size;
        QVERIFY(store.AddMessage(msg.get()));
    }
}

QString Text(const char* s) { return QString::fromLatin1(s); }

}

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init()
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
    void cleanup()
    {
        CloseMain();
        WaitForTaskThreads();
        CloseOptionsFile();
        SetSecretKeyFile("");
        SetPlatform(nullptr);
        Platform.reset();
        Dir.reset();
    }

    void emptyDataDirectoryShowsTheRootWithCommandsOff()
    {
        Open();
        QCOMPARE(Main->windowTitle(), Text("Halbrek Tidora"));
        QCOMPARE(Folders()->model()->rowCount(Folders()->model()->index(0, 0)), 3);
        QVERIFY(!Action("actFetchHeaders")->isEnabled());
        QVERIFY(!Action("tbBinaryView")->isEnabled());
        QVERIFY(!Action("actUnsubscribe")->isEnabled());
        QVERIFY(!Action("actDownloadGroupsList")->isEnabled());
        QCOMPARE(Counts(), QString());
        QCOMPARE(Messages()->model()->rowCount(), 0);
    }

    void localFolderShowsItsMessagesThreadedAtOnce()
    {
        Store(AppPaths().NewsDir + "Draft.mdx",
              {{0, "<a>", "", "first"}, {0, "<b>", "<a>", "Re: first", false}, {0, "<c>", "", "other"}});
        Open();
        Select(Node(AppPaths().NewsDir + "Draft.mdx"));
        QCOMPARE(Main->windowTitle(), Text("Tidora - [Draft]"));
        QVERIFY(!Action("tbBinaryView")->isEnabled());
        QVERIFY(!Action("tbBinaryView")->isChecked());
        QCOMPARE(Counts(), Text(" 3 messages, 1 unread (2 conversations)"));
        QCOMPARE(Node(AppPaths().NewsDir + "Draft.mdx")->Info.UnreadCount, 1);
        // The filter hides nothing in a local folder.
        Action("actOnlyUnread")->trigger();
        QCOMPARE(Messages()->model()->rowCount(), 2);
    }

    void emptyFolderCountsZeroEverywhere()
    {
        Open();
        Select(Node(AppPaths().NewsDir + "Sent.mdx"));
        QCOMPARE(Counts(), Text(" 0 messages, 0 unread (0 conversations)"));
    }

    void groupWithoutFetchOnEnterShowsStoredMessagesAndFiltersUnread()
    {
        AddAccount("srv", 0);
        Store(GroupStorePath("srv", "alt.test"),
              {{1, "<a>", "", "read thread"}, {2, "<b>", "<a>", "Re: read thread"},
               {3, "<c>", "", "new thread"}, {4, "<d>", "<c>", "Re: new thread", false}});
        Open();
        Select(Node(GroupStorePath("srv", "alt.test")));
        QCOMPARE(Main->windowTitle(), Text("Tidora - [alt.test]"));
        QVERIFY(Action("tbBinaryView")->isEnabled());
        QVERIFY(Action("actFetchHeaders")->isEnabled());
        QCOMPARE(Counts(), Text(" 4 messages, 1 unread (2 conversations)"));
        Action("actOnlyUnread")->trigger();
        QCOMPARE(Counts(), Text(" 4 messages, 1 unread (1 conversations)"));
        QCOMPARE(Messages()->model()->index(0, 0).data().toString(), Text("new thread"));
    }

    void binaryViewJoinsPartsAndShowsIncompleteOnRequest()
    {
        AddAccount("srv", 0);
        Store(GroupStorePath("srv", "alt.bin"),
              {{10, "<1>", "", "pic.jpg (1/3)", true, 100}, {11, "<2>", "", "pic.jpg (2/3)", true, 200},
               {12, "<3>", "", "pic.jpg (2/3)", true, 200}, {13, "<4>", "", "pic.jpg (3/3)", true, 300},
               {14, "<5>", "", "song.mp3 (1/2)", true, 50}, {15, "<6>", "", "plain talk"}});
        OpenServerSettings("srv")->SetBinaryView("alt.bin", true);
        Open();
        Select(Node(GroupStorePath("srv", "alt.bin")));
        QVERIFY(Action("tbBinaryView")->isChecked());
        QCOMPARE(Counts(), Text(" 1 binary serieses displayed"));
        const QModelIndex series = Messages()->model()->index(0, 0);
        QCOMPARE(series.data().toString(), Text("pic.jpg (1/3)"));
        // The repeated second part is counted once.
        QCOMPARE(Messages()->model()->index(0, 3).data().toString(), QString::fromStdString(FormatSize(600)));
        QVERIFY(!series.data(Qt::FontRole).value<QFont>().bold());

        Action("actShowIncomplete")->trigger();
        QCOMPARE(Counts(), Text(" 2 binary serieses displayed"));

        // Back to threads: the choice is kept per group.
        Action("tbBinaryView")->trigger();
        QVERIFY(!OpenServerSettings("srv")->BinaryView("alt.bin"));
        QCOMPARE(Counts(), Text(" 6 messages, 0 unread (6 conversations)"));
    }

    void enteringAGroupWithFetchOnEnterFillsTheListWhenTheFetchEnds()
    {
        OptionKeys::FetchHeadersOnEnter.Write(true);
        cFakeNntpServer server(cNntpScript()
                                   .serverSends("200 news.example ready\r\n")
                                   .expectClient("GROUP alt.test\r\n")
                                   .serverSends("211 2 1 2 alt.test\r\n")
                                   .expectClient("XOVER 1-2\r\n")
                                   .serverSends("224 overview follows\r\n" + Overview(1, "hello", "") +
                                                Overview(2, "Re: hello", "<1@example.org>") + ".\r\n"));
        AddAccount("srv", server.Port());
        Store(GroupStorePath("srv", "alt.test"), {});
        Open();
        Select(Node(GroupStorePath("srv", "alt.test")));
        QCOMPARE(Messages()->model()->rowCount(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(Counts(), Text(" 2 messages, 2 unread (1 conversations)"), 10000);
        WaitForTaskThreads();
        QCOMPARE(ConnectionRegistry().Count(), 1);  // kept for the next task on this server
        // Leaving the server lets the idle connection go.
        Select(Folders()->model()->index(0, 0));
        QCOMPARE(ConnectionRegistry().Count(), 0);
        QCOMPARE(QString::fromStdString(server.Problems()), QString());
    }

    void unsubscribeMovesTheStoreToTheTrashAndForgetsTheGroup()
    {
        AddAccount("srv", 0);
        Store(GroupStorePath("srv", "alt.test"), {{1, "<a>", "", "x"}});
        OpenServerSettings("srv")->SetBinaryView("alt.test", true);
        Open();
        cFolderNode* server = Node(ServerDir("srv"));
        Select(Node(GroupStorePath("srv", "alt.test")));
        Action("actUnsubscribe")->trigger();
        QCOMPARE(FoldersModel()->NodeOf(Folders()->currentIndex()), server);
        QVERIFY(server->Children.empty());
        QCOMPARE(Platform->Trashed, std::vector<std::string>({GroupStorePath("srv", "alt.test"),
                                                             BodyFileName(GroupStorePath("srv", "alt.test"))}));
        QVERIFY(!OpenServerSettings("srv")->Ini().SectionExists("alt.test"));
    }

    void deleteServerAsksFirst()
    {
        AddAccount("srv", 0);
        Open();
        Select(Node(ServerDir("srv")));
        Platform->QueueAnswer(MsgAnswer::No);
        Action("actDeleteServer")->trigger();
        QVERIFY(Node(ServerDir("srv")));
        QVERIFY(Platform->Trashed.empty());
        QCOMPARE(Platform->Messages().back().Text, std::string("Are you certain you wish to remove this server?"));
        QCOMPARE(Platform->Messages().back().Caption, std::string("srv"));

        Platform->QueueAnswer(MsgAnswer::Yes);
        Action("actDeleteServer")->trigger();
        QVERIFY(!Node(ServerDir("srv")));
        QCOMPARE(Folders()->currentIndex(), Folders()->model()->index(0, 0));
        QCOMPARE(Platform->Trashed, std::vector<std::string>({AppPaths().NewsDir + "srv"}));
    }

    void compactAllWalksEveryStoreAndEndsOnTheRoot()
    {
        AddAccount("srv", 0);
        Store(GroupStorePath("srv", "alt.test"), {{1, "<a>", "", "x"}});
        Open();
        Select(Node(GroupStorePath("srv", "alt.test")));
        Action("actCompactAll")->trigger();
        QCOMPARE(Folders()->currentIndex(), Folders()->model()->index(0, 0));
        QCOMPARE(Main->findChild<QLabel*>(Text("StatusTextPanel"))->text(), Text(" Compaction done!"));
        QVERIFY(Platform->Messages().empty());
    }

    void stateSurvivesARestart()
    {
        Open();
        Main->resize(900, 640);
        Action("actOnlyUnread")->trigger();
        Action("actStatusBar")->trigger();
        Messages()->header()->moveSection(3, 0);
        Messages()->sortByColumn(0, Qt::AscendingOrder);
        CloseMain();

        Open();
        QCOMPARE(Main->size(), QSize(900, 640));
        QVERIFY(Action("actOnlyUnread")->isChecked());
        QVERIFY(!Action("actStatusBar")->isChecked());
        QCOMPARE(Messages()->header()->logicalIndex(0), 3);
        QCOMPARE(Messages()->header()->sortIndicatorSection(), 0);
        QCOMPARE(Messages()->header()->sortIndicatorOrder(), Qt::AscendingOrder);
        const auto ini = OptionsFile();
        QCOMPARE(QString::fromStdString(ini->ReadString("MessageListColumns", "Column0_Name", "")),
                 Text("clnSize"));
    }

private:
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
    void AddAccount(const std::string& account, int port)
    {
        std::filesystem::create_directories(ServerDir(account));
        auto settings = OpenServerSettings(account);
        settings->SetServer(port ? "127.0.0.1" : "");
        settings->SetPort(port);
        settings->SetTimeout(5);
    }
    static std::string Overview(int number, const std::string& subject, const std::string& refs)
    {
        return std::to_string(number) + "\t" + subject + "\tAnn <ann@example.org>\t" +
               "Fri, 2 Jan 2004 15:04:05 +0000\t<" + std::to_string(number) + "@example.org>\t" +
               refs + "\t1234\t20\r\n";
    }
    QTreeView* Folders() const { return Main->findChild<QTreeView*>(Text("lstFolders")); }
    QTreeView* Messages() const { return Main->findChild<QTreeView*>(Text("lstMsgs")); }
    cFolderTreeModel* FoldersModel() const { return static_cast<cFolderTreeModel*>(Folders()->model()); }
    QAction* Action(const char* name) const
    {
        auto* action = Main->findChild<QAction*>(Text(name));
        if (!action) qFatal("no action %s", name);
        return action;
    }
    QString Counts() const { return Main->findChild<QLabel*>(Text("StatusCountsPanel"))->text(); }
    cFolderNode* Node(const std::string& path) const { return FoldersModel()->Tree().FindFolderNode(path); }
    void Select(cFolderNode* node) { Select(FoldersModel()->IndexOf(node)); }
    void Select(const QModelIndex& index)
    {
        QVERIFY(index.isValid());
        Folders()->setCurrentIndex(index);
    }

    std::unique_ptr<cQtRecordingPlatform> Platform;
    std::unique_ptr<QTemporaryDir> Dir;
    QPointer<TfrmMain> Main;
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
