// Reading in the main window: a change of the focused row shows a stored
// message and marks it read once, or fetches a missing body (quietly, once)
// and shows it when it arrives; the fetch option, Space and the Z key; the
// binary view, which never shows and downloads complete series only; the
// zoom modes with Escape; and which message commands each state allows.

#include "MainWindowTestEnv.h"
#include "ReadingArticles.h"

#include "decode/UUCode.h"
#include "support/FakeNntpServer.h"
#include "support/FileBytes.h"
#include "windows/unitTasksProgress.h"

#include <QScrollBar>
#include <QSplitter>
#include <QTextBrowser>

#include <sstream>

using namespace mainwindowtest;

namespace {

const std::string Greeting = "200 news.example ready\r\n";

cNntpScript GroupSelected()
{
    return cNntpScript().serverSends(Greeting).expectClient("GROUP alt.test\r\n").serverSends(
        "211 3 1 9 alt.test\r\n");
}

// The reply to ARTICLE or BODY carrying text whose lines end in CR LF.
std::string Reply(const std::string& code, int number, const std::string& text)
{
    return code + " " + std::to_string(number) + " <" + std::to_string(number) + "@example.org>\r\n" +
           text + ".\r\n";
}

std::string Article(const std::string& subject, const std::string& body)
{
    return "Subject: " + subject + "\r\nFrom: Ann Archer <ann@example.org>\r\n\r\n" + body + "\r\n";
}

std::string UUEncoded(const std::string& name, const std::string& data)
{
    std::istringstream in(data);
    std::ostringstream out;
    TUUCode().EncodeStream(in, out, name);
    std::string lines;
    for (char c : out.str()) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return lines;
}

QStringList Names(const char* names) { return Text(names).split(QLatin1Char(' ')); }

}

class ViewingTest : public QObject {
    Q_OBJECT

private slots:
    void init() { Env.Init(); }
    void cleanup() { Env.Cleanup(); }

    void storedMessageIsShownAndMarkedReadOnce()
    {
        Env.AddAccount("srv", 0);
        const std::string path = GroupStorePath("srv", "alt.test");
        Store(path, {{2, "old news", true, "seen before"}, {1, "fresh news", false, "never seen"}});
        Env.OpenActive();
        Env.SelectFolder(path);
        // Entering shows the first row (the newest), already read.
        QCOMPARE(Env.Frame()->ShownMessage(), Env.Record(2));
        QCOMPARE(Env.Counts(), Text(" 2 messages, 1 unread (2 conversations)"));

        Env.Focus(1);
        QVERIFY(Env.Frame()->Shown());
        QCOMPARE(Env.Frame()->ShownMessage(), Env.Record(1));
        QVERIFY(Env.Frame()->Viewer()->toPlainText().contains(Text("never seen")));
        QCOMPARE(Env.Counts(), Text(" 2 messages, 0 unread (2 conversations)"));
        QCOMPARE(Env.Node(path)->Info.UnreadCount, 0);
        QVERIFY(!Env.Bold(1));
        for (const cMessageRef& record : StoredRecords(path)) QCOMPARE(int(record->Read), 1);

        // Back and forth again: nothing is counted twice.
        Env.Focus(2);
        Env.Focus(1);
        QCOMPARE(Env.Counts(), Text(" 2 messages, 0 unread (2 conversations)"));
        QCOMPARE(Env.Node(path)->Info.UnreadCount, 0);
        QVERIFY(Env.Platform->Messages().empty());
    }

    // One fake server takes one connection and expects one ARTICLE: a second
    // fetch of the same row would break its script.
    void missingBodyIsFetchedOnceQuietlyAndShownWhenItArrives()
    {
        InstallTasksProgressWindow();
        cFakeNntpServer server(GroupSelected().expectClient("ARTICLE 5\r\n").serverSends(
            Reply("220", 5, Article("question", "The answer is 42."))));
        const std::string path = FocusQuestionWithoutBody(server.Port());
        QVERIFY(Env.Main->TasksRunning());
        QVERIFY(!TasksProgressWindow()->isVisible());
        QVERIFY(!Env.Frame()->Shown());

        QTRY_VERIFY_WITH_TIMEOUT(Env.Frame()->Shown(), 10000);
        QCOMPARE(Env.Frame()->ShownMessage(), Env.Record(5));
        QVERIFY(Env.Frame()->Viewer()->toPlainText().contains(Text("The answer is 42.")));
        QCOMPARE(int(Env.Record(5)->Read), 1);
        QCOMPARE(Env.Counts(), Text(" 2 messages, 0 unread (2 conversations)"));
        FINISH_TASK_THREADS();
        QVERIFY(!TasksProgressWindow());
        // The fetched article and its read mark are both on disk.
        for (const cMessageRef& record : StoredRecords(path)) {
            QCOMPARE(int(record->Read), 1);
            QCOMPARE(int(record->HasBody), 1);
        }
        QCOMPARE(QString::fromStdString(server.Problems()), QString());
    }

    void withoutFetchOnSelectSpaceFetchesTheBody()
    {
        OptionKeys::FetchUnreadBodyOnSelect.Write(false);
        cFakeNntpServer server(GroupSelected().expectClient("ARTICLE 5\r\n").serverSends(
            Reply("220", 5, Article("question", "Fetched by Space."))));
        FocusQuestionWithoutBody(server.Port());
        QVERIFY(!Env.Frame()->Shown());
        QVERIFY(Env.Frame()->Viewer()->toPlainText().isEmpty());
        QVERIFY(!Env.Main->TasksRunning());

        QTest::keyClick(Env.Messages(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(Env.Frame()->Shown(), 10000);
        QVERIFY(Env.Frame()->Viewer()->toPlainText().contains(Text("Fetched by Space.")));
        FINISH_TASK_THREADS();
        QCOMPARE(QString::fromStdString(server.Problems()), QString());
    }

    // No server is set up: a fetch would fail and bring up the tasks window.
    void holdingZShowsAndFetchesNothing()
    {
        Env.AddAccount("srv", 0);
        const std::string path = GroupStorePath("srv", "alt.test");
        Store(path, {{3, "zebra", true, "more"}, {2, "not fetched", false}, {1, "stored", false, "text"}});
        Env.OpenActive();
        Env.SelectFolder(path);
        QVERIFY(Env.Frame()->Shown());

        QTest::keyPress(Env.Messages(), Qt::Key_Z);
        Env.Focus(2);
        Env.Focus(1);
        QVERIFY(!Env.Frame()->Shown());
        QVERIFY(Env.Frame()->Viewer()->toPlainText().isEmpty());
        QVERIFY(!Env.Main->TasksRunning());
        QCOMPARE(int(Env.Record(1)->Read), 0);
        QCOMPARE(Env.Node(path)->Info.UnreadCount, 2);
        QTest::keyRelease(Env.Messages(), Qt::Key_Z);
        // Z typed into the list does not search its rows for "zebra" either.
        QTest::keyClick(Env.Messages(), Qt::Key_Z);
        QCOMPARE(Env.Messages()->currentIndex(), Env.Row(1));

        Env.Focus(3);
        Env.Focus(1);
        QVERIFY(Env.Frame()->Shown());
        QCOMPARE(Env.Node(path)->Info.UnreadCount, 1);
    }

    // Rows, newest first: the incomplete series (30), a.bin (20), b.bin (10).
    void binaryViewShowsNothingAndDownloadsCompleteSeries()
    {
        const std::string a = UUEncoded("a.bin", "first file"), b = UUEncoded("b.bin", "second file");
        cFakeNntpServer server(GroupSelected()
                                   .expectClient("BODY 20\r\n").serverSends(Reply("222", 20, a))
                                   .expectClient("BODY 10\r\n").serverSends(Reply("222", 10, b))
                                   .expectClient("BODY 20\r\n").serverSends(Reply("222", 20, a))
                                   .expectClient("BODY 10\r\n").serverSends(Reply("222", 10, b)));
        Env.AddAccount("srv", server.Port());
        const std::string path = GroupStorePath("srv", "alt.test");
        Store(path, {{10, "b.bin (1/1)", false}, {20, "a.bin (1/1)", false}, {30, "c.bin (1/2)", false}});
        OpenServerSettings("srv")->SetBinaryView("alt.test", true);
        OptionsFile()->WriteBool("MainWnd", "ShowIncompleteBinaries", true);
        InstallTasksProgressWindow();
        Env.OpenActive();
        Env.SelectFolder(path);
        QCOMPARE(Env.Counts(), Text(" 3 binary serieses displayed"));
        Env.Focus(20);
        Env.Focus(10);
        QVERIFY(!Env.Frame()->Shown());
        QVERIFY(!Env.Main->TasksRunning());

        Env.Messages()->selectAll();
        Env.Action("actDownloadSelected")->trigger();
        QVERIFY(TasksProgressWindow()->isVisible());
        FINISH_TASK_THREADS();
        QTRY_VERIFY(!TasksProgressWindow());
        QCOMPARE(FileBytes(AppPaths().DownloadsDir + "a.bin"), std::string("first file"));
        QCOMPARE(FileBytes(AppPaths().DownloadsDir + "b.bin"), std::string("second file"));

        // Space downloads the same selection again, without the window.
        QTest::keyClick(Env.Messages(), Qt::Key_Space);
        QVERIFY(Env.Main->TasksRunning());
        QVERIFY(!TasksProgressWindow()->isVisible());
        FINISH_TASK_THREADS();
        QCOMPARE(FileBytes(AppPaths().DownloadsDir + "a (1).bin"), std::string("first file"));
        QCOMPARE(FileBytes(AppPaths().DownloadsDir + "b (1).bin"), std::string("second file"));
        QVERIFY(!Env.Frame()->Shown());
        QCOMPARE(QString::fromStdString(server.Problems()), QString());
    }

    void spaceScrollsAShownMessageInsteadOfMoving()
    {
        std::string longBody;
        for (int i = 1; i <= 400; ++i) longBody += "line " + std::to_string(i) + "\r\n";
        Env.AddAccount("srv", 0);
        const std::string path = GroupStorePath("srv", "alt.test");
        Store(path, {{1, "short", true, "short"}, {2, "long", true, longBody}});
        Env.OpenActive();
        Env.SelectFolder(path);
        Env.Focus(1);
        Env.Focus(2);
        QScrollBar* bar = Env.Frame()->Viewer()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 120);
        QCOMPARE(bar->value(), 0);
        QTest::keyClick(Env.Messages(), Qt::Key_Space);
        QCOMPARE(bar->value(), 60);
        QTest::keyClick(Env.Frame()->Viewer(), Qt::Key_Space);
        QCOMPARE(bar->value(), 120);
        QCOMPARE(Env.Messages()->currentIndex(), Env.Row(2));
    }

    void escapeUndoesTheMessagePaneZoomFirstThenTheListZoom()
    {
        Env.OpenActive();
        Env.Action("actZoomListAndBody")->trigger();
        Env.Action("actZoomMessagePane")->trigger();
        QVERIFY(!Env.Folders()->isVisible());
        QVERIFY(!Env.Messages()->isVisible());
        QVERIFY(Env.Frame()->Viewer()->hasFocus());

        QTest::keyClick(Env.Frame()->Viewer(), Qt::Key_Escape);
        QVERIFY(!Env.Action("actZoomMessagePane")->isChecked());
        QVERIFY(Env.Messages()->isVisible());
        QVERIFY(!Env.Folders()->isVisible());

        QTest::keyClick(Env.Frame()->Viewer(), Qt::Key_Escape);
        QVERIFY(!Env.Action("actZoomListAndBody")->isChecked());
        QVERIFY(Env.Folders()->isVisible());
        // The folder tree comes back at its old width.
        auto* splitter = Env.Main->findChild<QSplitter*>(Text("MainSplitter"));
        QCOMPARE(splitter->sizes().value(0), 170);
    }

    void messageCommandsFollowTheState_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QStringList>("enabled");
        QTest::newRow("root") << Text("root") << QStringList();
        QTest::newRow("draft, shown on entering")
            << Text("draft")
            << Names("actPrint actSaveMessage actMarkThreadRead actExpandThread actCollapseThread "
                     "actToggleRead actMessageProperties actReplyByEmail actSendNow actDeleteMessage");
        QTest::newRow("group, shown")
            << Text("shown")
            << Names("actPrint actSaveMessage actMarkThreadRead actExpandThread actCollapseThread "
                     "actToggleRead actMessageProperties actReplyByEmail");
        QTest::newRow("group, body missing")
            << Text("missing")
            << Names("actDownloadSelected actToggleRead actMessageProperties actReplyByEmail");
        QTest::newRow("binary view")
            << Text("binary")
            << Names("actDownloadSelected actMessageProperties actReplyByEmail actBinarySeriesDetails");
    }
    void messageCommandsFollowTheState()
    {
        QFETCH(QString, situation);
        QFETCH(QStringList, enabled);
        OptionKeys::FetchUnreadBodyOnSelect.Write(false);
        Env.AddAccount("srv", 0);
        Store(AppPaths().NewsDir + "Draft.mdx", {{0, "draft", true, "text"}});
        Store(GroupStorePath("srv", "alt.test"), {{1, "stored", true, "text"}, {2, "missing", true}});
        Store(GroupStorePath("srv", "alt.bin"), {{3, "x.bin (1/1)", true}});
        OpenServerSettings("srv")->SetBinaryView("alt.bin", true);
        Env.OpenActive();
        if (situation == Text("draft")) {
            Env.SelectFolder(AppPaths().NewsDir + "Draft.mdx");
        } else if (situation == Text("shown") || situation == Text("missing")) {
            Env.SelectFolder(GroupStorePath("srv", "alt.test"));
            Env.Focus(situation == Text("shown") ? 2 : 1);
            Env.Focus(situation == Text("shown") ? 1 : 2);
        } else if (situation == Text("binary")) {
            Env.SelectFolder(GroupStorePath("srv", "alt.bin"));
        }
        for (const QString& name : MessageCommands())
            QVERIFY2(Env.Action(name.toLatin1().constData())->isEnabled() == enabled.contains(name),
                     qPrintable(name));
    }

private:
    // alt.test on the server at port: a stored article 4 with its body, then
    // the focus on unread 5, whose body is not stored. Returns the store path.
    std::string FocusQuestionWithoutBody(int port)
    {
        Env.AddAccount("srv", port);
        const std::string path = GroupStorePath("srv", "alt.test");
        Store(path, {{4, "older", true, "old text"}, {5, "question", false}});
        Env.OpenActive();
        Env.SelectFolder(path);
        Env.Focus(4);
        Env.Focus(5);
        return path;
    }
    static QStringList MessageCommands()
    {
        return Names("actDownloadSelected actPrint actSaveMessage actMarkThreadRead actExpandThread "
                     "actCollapseThread actToggleRead actMessageProperties actReplyByEmail "
                     "actBinarySeriesDetails actSendNow actDeleteMessage");
    }

    cMainWindowEnv Env;
};

QTEST_MAIN(ViewingTest)
#include "viewing_test.moc"
