// The commands on the messages of the current folder: deleting in a local
// folder, sending a saved article now (which moves it to "Sent"), Enter and
// a double click downloading a series, and the commands themselves: each
// toolbar command in a menu with a key, and each key naming one command.

#include "MainWindowTestEnv.h"
#include "ReadingArticles.h"

#include "decode/UUCode.h"
#include "support/FakeNntpServer.h"
#include "support/FileBytes.h"
#include "tasks/unitTask_PostMessage.h"
#include "windows/unitTasksProgress.h"

#include <QKeySequence>
#include <QMap>
#include <QMenuBar>
#include <QTextBrowser>
#include <QToolBar>

#include <sstream>

using namespace mainwindowtest;

namespace {

// A saved article of the user's, addressed to srv's alt.test.
void StoreOutgoing(const std::string& path, const std::string& subject, const std::string& body)
{
    QVERIFY(cMailbox::CreateEmptyMailbox(path));
    cMailbox store;
    QVERIFY(store.LoadFile(path));
    cMessageRef msg = cMessageRef::Adopt(NewMessage(true));
    msg->Subject = subject;
    msg->ServerName = "srv";
    msg->Newsgroups = "alt.test";
    msg->Read = 1;
    msg->HasBody = 1;
    *msg->Headers = {"From: Ann <ann@example.org>", "Subject: " + subject, "Newsgroups: alt.test"};
    *msg->Body = ListFromText(body);
    QVERIFY(store.AddMessage(msg.get()));
}

// What the client sends after the server's 340: the lines, then the dot.
std::string Wire(const cStringList& lines)
{
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out + ".\r\n";
}

// The lines of a uuencoded file, ended by CR LF.
std::string UUEncoded(const std::string& name, const std::string& data)
{
    std::istringstream in(data);
    std::ostringstream out;
    TUUCode().EncodeStream(in, out, name);
    std::string lines;
    for (char c : out.str()) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return lines;
}

// Whether a menu of the bar, or one of its submenus, holds the action.
bool InMenus(const QList<QAction*>& items, const QAction* wanted)
{
    for (const QAction* item : items)
        if (item == wanted || (item->menu() && InMenus(item->menu()->actions(), wanted))) return true;
    return false;
}

}

class MessageCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { Env.Init(); }
    void cleanup() { Env.Cleanup(); }

    void deleteInDraftErasesTheSelectedAndFocusesTheFirstLeft()
    {
        const std::string draft = AppPaths().NewsDir + "Draft.mdx";
        Store(draft, {{1, "first", true, "one"}, {2, "second", false, "two"}, {3, "third", true, "three"}});
        Env.OpenActive();
        Env.SelectFolder(draft);
        QCOMPARE(Env.Counts(), Text(" 3 messages, 1 unread (3 conversations)"));
        Env.Focus(1);
        Env.Focus(3);
        QVERIFY(Env.Frame()->Shown());
        Env.Messages()->selectionModel()->select(Env.Row(2), QItemSelectionModel::Select |
                                                                 QItemSelectionModel::Rows);
        Env.Action("actDeleteMessage")->trigger();

        QCOMPARE(Env.Counts(), Text(" 1 messages, 0 unread (1 conversations)"));
        QCOMPARE(Env.Node(draft)->Info.MessageCount, 1);
        const cMessageList left = StoredRecords(draft);
        QCOMPARE(left.size(), size_t(1));
        QCOMPARE(QString::fromStdString(left.front()->Subject), Text("first"));
        QCOMPARE(Env.Messages()->currentIndex(), Env.Row(1));
        QCOMPARE(Env.Frame()->ShownMessage(), Env.Record(1));

        // The last one gone, the viewer shows nothing.
        QTest::keyClick(Env.Messages(), Qt::Key_Delete);
        QCOMPARE(Env.MessagesModel()->rowCount(), 0);
        QVERIFY(StoredRecords(draft).empty());
        QVERIFY(!Env.Frame()->Shown());
        QVERIFY(Env.Frame()->Viewer()->toPlainText().isEmpty());
        QVERIFY(!Env.Action("actDeleteMessage")->isEnabled());
        QVERIFY(Env.Platform->Messages().empty());
    }

    void sendNowPostsTheArticleAndMovesItToSent()
    {
        const std::string unsent = LocalFolderPath("Unsent");
        StoreOutgoing(unsent, "Test post", "Hello,\r\n\r\nbye");
        const std::string article = Wire({"From: Ann <ann@example.org>", "Subject: Test post",
                                          "Newsgroups: alt.test", "", "Hello,", "", "bye", ""});
        cFakeNntpServer server(cNntpScript()
                                   .serverSends("200 news.example ready\r\n")
                                   .expectClient("POST\r\n")
                                   .serverSends("340 send article\r\n")
                                   .expectClient(article)
                                   .serverSends("240 article posted\r\n"));
        Env.AddAccount("srv", server.Port());
        InstallTasksProgressWindow();
        Env.OpenActive();
        Env.SelectFolder(unsent);
        QVERIFY(Env.Action("actSendNow")->isEnabled());
        Env.Action("actSendNow")->trigger();
        // The user's own command shows the tasks window.
        QVERIFY(TasksProgressWindow()->isVisible());
        FINISH_TASK_THREADS();

        QTRY_COMPARE(Env.Counts(), Text(" 0 messages, 0 unread (0 conversations)"));
        QVERIFY(StoredRecords(unsent).empty());
        QCOMPARE(StoredRecords(LocalFolderPath("Sent")).size(), size_t(1));
        QCOMPARE(Env.Node(LocalFolderPath("Sent"))->Info.MessageCount, 1);
        QCOMPARE(QString::fromStdString(server.Problems()), QString());
    }

    // In binary view a series opens by downloading it: Enter in the list
    // (not the zoom it is elsewhere) and a double click on its row.
    void enterAndDoubleClickOnASeriesDownloadIt()
    {
        const std::string file = UUEncoded("x.bin", "series bytes");
        const std::string reply = "222 3 <3@example.org>\r\n" + file + ".\r\n";
        cFakeNntpServer server(cNntpScript()
                                   .serverSends("200 news.example ready\r\n")
                                   .expectClient("GROUP alt.bin\r\n").serverSends("211 1 3 3 alt.bin\r\n")
                                   .expectClient("BODY 3\r\n").serverSends(reply)
                                   .expectClient("BODY 3\r\n").serverSends(reply));
        Env.AddAccount("srv", server.Port());
        const std::string path = GroupStorePath("srv", "alt.bin");
        Store(path, {{3, "x.bin (1/1)", false}});
        OpenServerSettings("srv")->SetBinaryView("alt.bin", true);
        InstallTasksProgressWindow();
        Env.OpenActive();
        Env.SelectFolder(path);
        Env.Focus(3);
        Env.Messages()->setFocus();

        QTest::keyClick(Env.Messages(), Qt::Key_Return);
        QVERIFY(!Env.Action("actZoomMessagePane")->isChecked());
        QVERIFY(Env.Main->TasksRunning());
        FINISH_TASK_THREADS();
        QTRY_VERIFY(!TasksProgressWindow());
        QCOMPARE(FileBytes(AppPaths().DownloadsDir + "x.bin"), std::string("series bytes"));

        const QRect row = Env.Messages()->visualRect(Env.Row(3));
        // A real double click: the first click, then the second as a double click.
        QTest::mouseClick(Env.Messages()->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(Env.Messages()->viewport(), Qt::LeftButton, {}, row.center());
        QVERIFY(Env.Main->TasksRunning());
        FINISH_TASK_THREADS();
        QTRY_VERIFY(!TasksProgressWindow());
        QCOMPARE(FileBytes(AppPaths().DownloadsDir + "x (1).bin"), std::string("series bytes"));
        QCOMPARE(QString::fromStdString(server.Problems()), QString());
    }

    // Every toolbar command is also in a menu with a key of its own; no key
    // names two commands, and the keys kept for the options and find
    // commands stay free.
    void everyKeyNamesOneCommand()
    {
        Env.OpenActive();
        const QToolBar* bar = Env.Main->findChild<QToolBar*>(Text("ToolBar"));
        QVERIFY(bar);
        for (const QAction* tool : bar->actions()) {
            if (tool->isSeparator()) continue;
            QVERIFY2(InMenus(Env.Main->menuBar()->actions(), tool), qPrintable(tool->objectName()));
            QVERIFY2(!tool->shortcut().isEmpty(), qPrintable(tool->objectName()));
        }
        QMap<QString, QString> owners;
        for (const QAction* action : Env.Main->findChildren<QAction*>()) {
            for (const QKeySequence& key : action->shortcuts()) {
                const QString text = key.toString();
                QVERIFY2(!owners.contains(text), qPrintable(text + Text(" is taken by ") + owners[text] +
                                                            Text(" and ") + action->objectName()));
                owners[text] = action->objectName();
            }
        }
        QCOMPARE(owners.value(Text("N")), Text("actNextUnread"));
        QCOMPARE(owners.value(Text("Alt+Return")), Text("actMessageProperties"));
        QCOMPARE(owners.value(Text("Return")), Text("actZoomMessagePane"));
        QCOMPARE(owners.value(Text("Ctrl+O")), Text("actOptions"));
        QCOMPARE(owners.value(Text("Ctrl+F")), Text("actFindMessage"));
    }

private:
    cMainWindowEnv Env;
};

QTEST_MAIN(MessageCommandsTest)
#include "message_commands_test.moc"
