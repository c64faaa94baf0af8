// "Fetch older headers" in the window: in the Server menu after "&Fetch new
// headers" and on the newsgroup pop-up, enabled for a newsgroup only; it
// queues its task under its own name and the list on screen is built again
// with the older rows.

#include "MainWindowTestEnv.h"
#include "StoreWriter.h"

#include "support/FakeNntpServer.h"
#include "support/StoredRecords.h"
#include "windows/unitTasksProgress.h"

#include <QMenu>
#include <QMenuBar>

using namespace mainwindowtest;

namespace {

// A read, body-less header in a conversation of its own; the "held" subject tells stored rows from
// fetched ones, whose subjects start with "older".
cMessageRef Header(int32_t number)
{
    cMessageRef msg = cMessageRef::Adopt(NewMessage(false));
    msg->ArticleNumber = number;
    msg->MessageID = "<" + std::to_string(number) + "@example.org>";
    msg->ThreadPath = msg->MessageID;
    msg->Subject = "held " + std::to_string(number);
    msg->Read = 1;
    return msg;
}

// One overview line in XOVER field order: number, subject, from, date, message-id, empty
// references, bytes, lines, then CRLF.
std::string Overview(int number)
{
    return std::to_string(number) + "\tolder " + std::to_string(number) +
           "\tAnn <ann@example.org>\tFri, 2 Jan 2004 15:04:05 +0000\t<" + std::to_string(number) +
           "@example.org>\t\t1234\t20\r\n";
}

// The menu whose actions include one with the text given.
QMenu* MenuWith(QWidget* main, const QString& text)
{
    // Searches every QMenu under main, menu-bar menus and pop-ups alike; the first match in
    // findChildren order wins, and null comes back when none has the text.
    for (QMenu* menu : main->findChildren<QMenu*>())
        for (QAction* action : menu->actions())
            if (action->text() == text) return menu;
    return nullptr;
}

}  // namespace

class FetchOlderHeadersTest : public QObject {
    Q_OBJECT

private slots:
    void init() { Env.Init(); }
    void cleanup() { Env.Cleanup(); }

    void theCommandSitsInTheServerMenuAndTheGroupPopupForNewsgroupsOnly()
    {
        // Port 0: nothing here talks to a server; only the command's place and enabled state are
        // checked.
        Env.AddAccount("srv", 0);
        const std::string group = GroupStorePath("srv", "alt.test");
        // One stored header gives the group a store and so a node in the tree.
        WriteStore(group, std::vector<int32_t>{4}, Header);
        Env.Open();
        QAction* older = Env.Action("actFetchOlderHeaders");
        QCOMPARE(older->text(), Text("Fetch &older headers"));

        QMenu* server = MenuWith(Env.Main, Text("&Fetch new headers"));
        QVERIFY(server);
        QCOMPARE(server->title(), Text("&Server"));
        const QList<QAction*> items = server->actions();
        // The command sits right after "&Fetch new headers".
        QCOMPARE(items.indexOf(older), items.indexOf(Env.Action("actFetchHeaders")) + 1);
        // The newsgroup pop-up, found by its "&Mark all read" item.
        QMenu* popup = MenuWith(Env.Main, Text("&Mark all read"));
        QVERIFY(popup);
        QVERIFY(popup->actions().contains(older));

        // Just after opening, the current folder is the root.
        QVERIFY(!older->isEnabled());  // the root
        const QModelIndex root = Env.FoldersModel()->index(0, 0);
        // Selects the account's row, the group node's parent.
        Env.SelectFolderRow(Env.FoldersModel()->IndexOf(Env.Node(group)->Parent));
        QVERIFY(!older->isEnabled());  // the server
        // A local folder is no newsgroup either.
        Env.SelectFolder(AppPaths().NewsDir + "Sent.mdx");
        QVERIFY(!older->isEnabled());
        Env.SelectFolder(group);
        QVERIFY(older->isEnabled());
        // Going back to the root disables it again: the state follows each selection.
        Env.SelectFolderRow(root);
        QVERIFY(!older->isEnabled());
    }

    // The store holds 4 and 5, read; the account fetches two at a time.
    void theCommandQueuesItsTaskAndTheListIsBuiltAgainWithTheOlderRows()
    {
        // "211 5 1 5" gives count 5, low 1 and high 5. The lowest stored article is 4 and the
        // limit is 2, so the older fetch asks for the two just below it: 2-3, leaving 1 on the
        // server.
        cFakeNntpServer server(cNntpScript()
                                   .serverSends("200 news.example ready\r\n")
                                   .expectClient("GROUP alt.test\r\n")
                                   .serverSends("211 5 1 5 alt.test\r\n")
                                   .expectClient("XOVER 2-3\r\n")
                                   .serverSends("224 overview follows\r\n" + Overview(2) + Overview(3) + ".\r\n"));
        Env.AddAccount("srv", server.Port());
        const std::string group = GroupStorePath("srv", "alt.test");
        WriteStore(group, std::vector<int32_t>{4, 5}, Header);
        auto settings = OpenServerSettings("srv");
        // Already at the high mark, so the fetch has no newer articles to get; the test checks
        // this value is still 5 afterwards.
        settings->SetLastFetchedHeader("alt.test", 5);
        settings->SetDownloadLimit(2);
        // Installed so the queued task's name can be read from its list.
        InstallTasksProgressWindow();
        Env.OpenActive();
        Env.SelectFolder(group);
        // Only the two stored headers, both read.
        QCOMPARE(Env.Counts(), Text(" 2 messages, 0 unread (2 conversations)"));

        Env.Action("actFetchOlderHeaders")->trigger();
        QVERIFY(TasksProgressWindow() && TasksProgressWindow()->isVisible());
        auto* tasks = TasksProgressWindow()->findChild<QTreeView*>(Text("lstTasks"));
        // Column 2 of the first task row holds the task's name.
        QCOMPARE(tasks->model()->index(0, 2).data().toString(), Text("Fetch older headers: alt.test"));
        // Waits up to 10 s for the rebuilt list: 2 and 3 come in unread, 4 and 5 stay read.
        QTRY_COMPARE_WITH_TIMEOUT(Env.Counts(), Text(" 4 messages, 2 unread (4 conversations)"), 10000);
        FINISH_TASK_THREADS();
        QCOMPARE(Env.Record(2)->Subject, std::string("older 2"));
        // The fetched article 3 is unread (bold); the stored article 4 keeps its read state.
        QVERIFY(Env.Bold(3) && !Env.Bold(4));
        QCOMPARE(OpenServerSettings("srv")->LastFetchedHeader("alt.test"), int64_t{5});
        // 2 of the 3 older articles (1 to 3) were fetched; article 1 is the one left.
        QTRY_VERIFY(Env.Main->findChild<QLabel*>(Text("StatusTextPanel"))
                        ->text()
                        .contains(Text("2 of 3 older headers fetched; 1 older ones are still on the server "
                                       "(Fetch older headers gets them)")));
        // The client sent exactly the scripted commands.
        QCOMPARE(QString::fromStdString(server.Problems()), QString());
    }

private:
    cMainWindowEnv Env;
};

QTEST_MAIN(FetchOlderHeadersTest)
#include "fetch_older_headers_test.moc"
