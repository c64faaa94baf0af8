// The main window's commands that open compose windows: their keys and
// enabled states, a reply to the message on show, continuing a draft whose
// row then shows the change, a new article saved into the folder on
// screen, and quitting with a compose window whose text is not saved.

#include "ui/MainWindowTestEnv.h"
#include "ui/ReadingArticles.h"

#include "compose/unitCompose.h"
#include "tasks/unitTask_PostMessage.h"

#include <QApplication>
#include <QLineEdit>
#include <QTextEdit>

using namespace mainwindowtest;

namespace {

// Collects only the visible compose windows among the top-level widgets, so a window that has been
// closed but not yet deleted is not counted; the order of the list is not fixed, which is why the
// tests pick "the other one" rather than an index.
QList<TfrmCompose*> ComposeWindows()
{
    QList<TfrmCompose*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<TfrmCompose*>(w); window && window->isVisible()) windows << window;
    return windows;
}

// Unlike cComposeEnv::Field this returns nullptr when no child has that object name, and every
// caller dereferences the result directly.
QLineEdit* Field(TfrmCompose* window, const char* name) { return window->findChild<QLineEdit*>(Text(name)); }

}  // namespace

class ComposeCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        Env.Init();
        Env.AddAccount("srv", 0);
        auto settings = OpenServerSettings("srv");
        settings->SetName("Ann");
        settings->SetEmail("ann@example.org");
        // Each folder is created only where its file is missing, so this works whether or not the
        // environment already made it.
        for (const char* folder : {"Draft", "Unsent", "Sent"}) {
            const std::string path = LocalFolderPath(folder);
            if (!QFile::exists(QString::fromStdString(path))) QVERIFY(cMailbox::CreateEmptyMailbox(path));
        }
    }
    void cleanup()
    {
        // Clearing the modified flag first makes close() ask nothing, so no queued answer is
        // consumed and no message is recorded during teardown.
        for (TfrmCompose* window : ComposeWindows()) {
            window->Editor()->document()->setModified(false);
            window->close();
        }
        Env.Cleanup();
    }

    void replyAndForwardFollowTheMessageOnShow()
    {
        const std::string group = GroupStorePath("srv", "alt.test");
        Store(group, {{1, "first", true, "Hello,\nhow are you?\n-- \nAnn"}, {2, "second", true, "more"}});
        Env.OpenActive();
        // The four commands carry the keys P, R, F and Ctrl+E.
        QCOMPARE(Env.Action("actCompose")->shortcut(), QKeySequence(Qt::Key_P));
        QCOMPARE(Env.Action("actReplyMessage")->shortcut(), QKeySequence(Qt::Key_R));
        QCOMPARE(Env.Action("actForwardMessage")->shortcut(), QKeySequence(Qt::Key_F));
        QCOMPARE(Env.Action("actContinueEditing")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
        // Nothing on show: nothing to answer.
        QVERIFY(!Env.Action("actReplyMessage")->isEnabled());
        QVERIFY(!Env.Action("actForwardMessage")->isEnabled());
        // Selecting the group is enough to enable composing, before any article is shown.
        Env.SelectFolder(group);
        QVERIFY(Env.Action("actCompose")->isEnabled());
        // Showing article 1 is what enables reply and forward.
        Env.Focus(1);
        QVERIFY(Env.Frame()->Shown());
        QVERIFY(Env.Action("actReplyMessage")->isEnabled());
        QVERIFY(Env.Action("actForwardMessage")->isEnabled());
        // Continuing is for the user's own articles in local folders.
        QVERIFY(!Env.Action("actContinueEditing")->isEnabled());

        // Reply is triggered on article 1, the one on show, not on the second stored article.
        Env.Action("actReplyMessage")->trigger();
        QCOMPARE(ComposeWindows().size(), 1);
        TfrmCompose* reply = ComposeWindows().front();
        QCOMPARE(Field(reply, "edtSubject")->text(), Text("Re: first"));
        // Expected reply body: the attribution line, an empty quoted line, the quoted text, and
        // nothing from the signature marker on.
        QCOMPARE(reply->Editor()->toPlainText(), Text("Ann Archer wrote:\n> \n> Hello,\n> how are you?\n"));

        // A new article goes to the group on screen.
        Env.Action("actCompose")->trigger();
        QCOMPARE(ComposeWindows().size(), 2);
        // The new window is whichever of the two is not the reply, since the list order is not
        // fixed.
        TfrmCompose* fresh = ComposeWindows().first() == reply ? ComposeWindows().last() : ComposeWindows().first();
        // The groups come from the group on screen, and the subject starts empty.
        QCOMPARE(Field(fresh, "edtNewsgroups")->text(), Text("alt.test"));
        QCOMPARE(Field(fresh, "edtSubject")->text(), QString());
    }

    void continuedDraftShowsItsChangeInTheList()
    {
        const std::string draft = LocalFolderPath("Draft");
        Store(draft, {{1, "draft one", true, "first words"}});
        Env.OpenActive();
        Env.SelectFolder(draft);
        Env.Focus(1);
        // Here the focused article sits in the local Draft folder, so continuing is enabled.
        QVERIFY(Env.Action("actContinueEditing")->isEnabled());
        Env.Action("actContinueEditing")->trigger();
        QCOMPARE(ComposeWindows().size(), 1);
        TfrmCompose* window = ComposeWindows().front();
        QCOMPARE(window->Editor()->toPlainText(), Text("first words"));
        Field(window, "edtSubject")->setText(Text("draft one, better"));
        Field(window, "edtNewsgroups")->setText(Text("alt.test"));
        window->findChild<QAction*>(Text("actSave"))->trigger();

        // The list still has one row, updated in place with the new subject rather than a second
        // row for the saved copy.
        QCOMPARE(Env.MessagesModel()->rowCount(), 1);
        const QModelIndex row = Env.MessagesModel()->index(0, 0);
        QCOMPARE(QString::fromStdString(Env.MessagesModel()->RowMessage(row)->Subject), Text("draft one, better"));
        // The store agrees with the list: one record, carrying the new subject.
        const cMessageList stored = StoredRecords(draft);
        QCOMPARE(stored.size(), size_t(1));
        QCOMPARE(QString::fromStdString(stored.front()->Subject), Text("draft one, better"));
        QVERIFY(Env.Platform->Messages().empty());
    }

    void newArticleSavedIntoTheFolderOnScreenIsListed()
    {
        const std::string draft = LocalFolderPath("Draft");
        Env.OpenActive();
        Env.SelectFolder(draft);
        // The new window is opened while Draft is on screen, so its save lands in the folder being
        // listed.
        Env.Action("actCompose")->trigger();
        TfrmCompose* window = ComposeWindows().front();
        Field(window, "edtSubject")->setText(Text("fresh"));
        Field(window, "edtNewsgroups")->setText(Text("alt.test"));
        window->findChild<QAction*>(Text("actSave"))->trigger();
        QCOMPARE(Env.MessagesModel()->rowCount(), 1);
        // The status counts follow the new record at once.
        QCOMPARE(Env.Counts(), Text(" 1 messages, 0 unread (1 conversations)"));
        // Saved into a folder not on screen, its node counts it.
        window->findChild<QAction*>(Text("actSave"))->trigger();
        Env.Action("actCompose")->trigger();
        TfrmCompose* other = ComposeWindows().first() == window ? ComposeWindows().last() : ComposeWindows().first();
        Field(other, "edtSubject")->setText(Text("later"));
        Field(other, "edtNewsgroups")->setText(Text("alt.test"));
        // The count is taken before sending, so the check holds however many records Unsent
        // already had.
        const int unsentBefore = Env.Node(LocalFolderPath("Unsent"))->Info.MessageCount;
        other->findChild<QAction*>(Text("actSendLater"))->trigger();
        QCOMPARE(Env.Node(LocalFolderPath("Unsent"))->Info.MessageCount, unsentBefore + 1);
    }

    void quittingAsksEveryUnsavedComposeWindow()
    {
        Env.OpenActive();
        Env.Action("actCompose")->trigger();
        QPointer<TfrmCompose> window = ComposeWindows().front();
        // Inserting text marks the document modified, which is what makes quitting ask.
        window->Editor()->insertPlainText(Text("not saved yet"));

        // Answers are queued before the close that asks for them; Cancel must stop the main window
        // from closing and keep the compose window shown.
        Env.Platform->QueueAnswer(MsgAnswer::Cancel);
        QVERIFY(!Env.Main->close());
        QVERIFY(!Env.Main.isNull());
        QVERIFY(window && window->isVisible());
        // Exactly one question was asked for the one unsaved window.
        QCOMPARE(Env.Platform->Messages().size(), size_t(1));

        // No closes without saving, so Draft stays empty.
        Env.Platform->QueueAnswer(MsgAnswer::No);
        Env.CloseMain();
        // QTRY is needed because the compose window is deleted later, not inside CloseMain.
        QTRY_VERIFY(window.isNull());
        QCOMPARE(Env.Platform->Messages().size(), size_t(2));
        QVERIFY(StoredRecords(LocalFolderPath("Draft")).empty());
    }

private:
    cMainWindowEnv Env;
};

QTEST_MAIN(ComposeCommandsTest)
#include "compose_commands_test.moc"
