// The first start as a new user meets it: an empty data directory shows
// a welcome in the message pane, whose one button leads through the server
// properties and the groups list fetched from the server to a subscribed
// group, without any other command.

#include "MainWindowTestEnv.h"

#include "support/FakeNntpServer.h"
#include "support/ModalAnswer.h"
#include "tasks/unitConnections.h"
#include "ui/unitWelcomePane.h"
#include "windows/unitServerProperties.h"
#include "windows/unitSubscribedGroups.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>

using namespace mainwindowtest;

namespace {

TfraWelcomePane* Pane(TfrmMain* main) { return main->findChild<TfraWelcomePane*>(); }

void FillNewAccount(TfrmServerProperties* dialog, int port)
{
    auto edit = [dialog](const char* name) { return dialog->findChild<QLineEdit*>(Text(name)); };
    if (!edit("edtServerName")->text().isEmpty()) return;  // answered already
    edit("edtServerName")->setText(Text("home"));
    edit("edtAddress")->setText(Text("127.0.0.1"));
    edit("edtPort")->setText(QString::number(port));
    edit("edtEmail")->setText(Text("me@example.org"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(Text("btnOK")), Qt::LeftButton);
}

// Double-clicks the group on "All groups", as the user picks it, and confirms.
void PickGroup(TfrmSubscribedGroups* dialog, const QString& group)
{
    auto* list = dialog->findChild<QListView*>(Text("lstAllGroups"));
    const QModelIndexList found = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, group);
    QCOMPARE(found.size(), 1);
    const QPoint at = list->visualRect(found.front()).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(dialog->Chosen(), cStringList{group.toStdString()});
    QTest::mouseClick(dialog->findChild<QPushButton*>(Text("btnOK")), Qt::LeftButton);
}

}  // namespace

class FirstStartTest : public QObject {
    Q_OBJECT

private slots:
    void init() { Env.Init(); }
    void cleanup() { Env.Cleanup(); }

    void welcomeLeadsFromAnEmptyDataDirectoryToASubscribedGroup()
    {
        cFakeNntpServer server(cNntpScript()
                                   .serverSends("200 news.example ready\r\n")
                                   .expectClient("LIST\r\n")
                                   .serverSends("215 list follows\r\n"
                                                "alt.test 10 1 y\r\n"
                                                "comp.lang.c 20 1 y\r\n.\r\n"));
        Env.Open();
        QVERIFY(Pane(Env.Main)->WelcomeShown());
        auto* button = Env.Main->findChild<QPushButton*>(Text("btnAddServer"));
        QVERIFY(button && button->isVisible());

        // One question on the way: fetching the groups list the new account lacks.
        Env.Platform->QueueAnswer(MsgAnswer::Yes);
        const int port = server.Port();
        const cModalAnswer<TfrmServerProperties> properties(
            [port](TfrmServerProperties* dialog) { FillNewAccount(dialog, port); });
        const cModalAnswer<TfrmSubscribedGroups> subscriptions(
            [](TfrmSubscribedGroups* dialog) { PickGroup(dialog, Text("comp.lang.c")); });
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(properties.Answered());
        QVERIFY(!Pane(Env.Main)->WelcomeShown());
        QTRY_VERIFY_WITH_TIMEOUT(subscriptions.Answered(), 10000);

        const cFolderNode* group = Env.Node(GroupStorePath("home", "comp.lang.c"));
        QVERIFY(group && group->Parent == Env.Node(ServerDir("home")));
        QVERIFY(!Env.Node(GroupStorePath("home", "alt.test")));
        QCOMPARE(Env.Platform->Messages().size(), size_t(1));
        FINISH_TASK_THREADS();
        ReleaseMainFormConnection("home");
        QCOMPARE(QString::fromStdString(server.Problems()), QString());

        // The welcome comes back with the last account gone.
        Env.SelectFolder(ServerDir("home"));
        Env.Platform->QueueAnswer(MsgAnswer::Yes);
        Env.Action("actDeleteServer")->trigger();
        QVERIFY(Pane(Env.Main)->WelcomeShown());
    }

    // An account made from the Server menu takes the welcome away too; a
    // cancelled one leaves it.
    void welcomeFollowsAccountsAddedFromTheServerMenu()
    {
        Env.Open();
        const cModalAnswer<TfrmServerProperties> cancel([](TfrmServerProperties* dialog) { dialog->reject(); });
        QTest::mouseClick(Env.Main->findChild<QPushButton*>(Text("btnAddServer")), Qt::LeftButton);
        QVERIFY(cancel.Answered());
        QVERIFY(Pane(Env.Main)->WelcomeShown());

        Env.Platform->QueueAnswer(MsgAnswer::No);  // no groups list now
        const cModalAnswer<TfrmServerProperties> fill(
            [](TfrmServerProperties* dialog) { FillNewAccount(dialog, 119); });
        Env.Action("actAddServer")->trigger();
        QVERIFY(fill.Answered());
        QVERIFY(!Pane(Env.Main)->WelcomeShown());
        QVERIFY(Env.Frame()->isVisibleTo(Env.Main));
    }

private:
    cMainWindowEnv Env;
};

QTEST_MAIN(FirstStartTest)
#include "first_start_test.moc"
