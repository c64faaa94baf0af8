// The compose window: reply and forward set-up with quoting, saving into
// "Draft" and going on with it, the close question, missing fields, the
// attachments panel, the signature, and sending through the post task.

#include "ComposeTestEnv.h"

#include "support/FakeNntpServer.h"
#include "model/unitAppPaths.h"

#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QUrl>

#include <fstream>

using namespace composetest;

namespace {

// An article as the message list holds it once shown.
cMessageRef SourceArticle(const std::string& subject, const std::string& followupTo, const cStringList& body)
{
    // ServerName "srv" ties the article to the account the environment set up; From and FromName
    // give the attribution line in replies.
    cMessageRef msg = cMessageRef::Adopt(NewMessage(true));
    msg->Subject = subject;
    msg->From = "Bob Smith <bob@example.com>";
    msg->FromName = "Bob Smith";
    // These are the groups a reply or forward falls back to when Followup-To names no usable
    // group.
    msg->Newsgroups = "alt.test,alt.misc";
    msg->FollowupTo = followupTo;
    msg->ServerName = "srv";
    msg->MessageID = "<b2@example.com>";
    msg->ThreadPath = "<a1@example.com> <b2@example.com>";
    *msg->Body = body;
    return msg;
}

// Files dropped from the file manager, handed to the window as Qt hands a
// drop to the widget under the mouse.
void DropFiles(QWidget* window, const QList<QUrl>& urls)
{
    // The mime data lives on the stack for the whole synchronous event() call.
    QMimeData mime;
    mime.setUrls(urls);
    // The drop goes straight to the window at (5, 5) with no drag-enter before it.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The cast reaches QObject::event, which is public, where QWidget::event is protected.
    static_cast<QObject*>(window)->event(&drop);
}

// The text colour the highlighter gave the whole line; empty for none.
QString LineColour(const QTextBlock& block)
{
    // A block's length counts its trailing separator, so a range over the whole text has length
    // block.length() - 1: for "> older" the block length is 8 and the range is 0..7.
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (range.start == 0 && range.length == block.length() - 1 && range.format.hasProperty(QTextFormat::ForegroundBrush))
            return range.format.foreground().color().name();
    return {};
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // Binary mode writes "\r\n" as given, so the CRLF handling of the reader is exercised.
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

class ComposeWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() { Env.Init(); }
    void cleanup() { Env.Cleanup(); }

    // Each row runs between its own init and cleanup, so an option written by one row does not
    // reach the next.
    void replyAndForwardSubjectsAndGroups_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("forwardPrefix");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("followupTo");
        QTest::addColumn<QString>("expectedSubject");
        QTest::addColumn<QString>("expectedGroups");
        QTest::newRow("reply gets Re:") << int(cmReply) << "" << "Hello" << "" << "Re: Hello" << "alt.test,alt.misc";
        // The existing prefix is matched in any case and kept as typed, so no second "Re:" is
        // added.
        QTest::newRow("reply keeps re: in any case") << int(cmReply) << "" << "rE: Hello" << "" << "rE: Hello"
                                                     << "alt.test,alt.misc";
        QTest::newRow("reply goes to Followup-To") << int(cmReply) << "" << "Hello" << "alt.answers"
                                                   << "Re: Hello" << "alt.answers";
        // A Followup-To of "poster", padded with spaces, names no group, so the article's own
        // groups stay.
        QTest::newRow("Followup-To poster names no group") << int(cmReply) << "" << "Hello" << " Poster "
                                                           << "Re: Hello" << "alt.test,alt.misc";
        QTest::newRow("forward gets FW:") << int(cmForward) << "" << "Hello" << "" << "FW: Hello" << "alt.test,alt.misc";
        // The option is written as the two quote characters, which must still give the default
        // "FW:".
        QTest::newRow("an empty forward prefix is FW:") << int(cmForward) << "\"\"" << "Hello" << ""
                                                        << "FW: Hello" << "alt.test,alt.misc";
        // With the stored prefix "Fwd: ", a subject already starting "fwd: " is left as it is.
        QTest::newRow("a stored forward prefix") << int(cmForward) << "Fwd: " << "fwd: Hello" << ""
                                                 << "fwd: Hello" << "alt.test,alt.misc";
    }
    void replyAndForwardSubjectsAndGroups()
    {
        QFETCH(int, mode);
        QFETCH(QString, forwardPrefix);
        QFETCH(QString, subject);
        QFETCH(QString, followupTo);
        // Rows with an empty prefix column leave the option unwritten.
        if (!forwardPrefix.isEmpty()) OptionKeys::ForwardPrefix.Write(forwardPrefix.toStdString());
        cMessageRef source = SourceArticle(subject.toStdString(), followupTo.toStdString(), {"text"});
        // The mode travels through the data table as an int and is cast back here.
        QPointer<TfrmCompose> window = OpenComposeWindow(eComposeMode(mode), source.get());
        QVERIFY(window);
        QTEST(cComposeEnv::Field(window, "edtSubject")->text(), "expectedSubject");
        QTEST(cComposeEnv::Field(window, "edtNewsgroups")->text(), "expectedGroups");
        QCOMPARE(cComposeEnv::Field(window, "edtIdentity")->text(), Text("Ann <ann@example.org>"));
        // The title is the subject followed by " (composing)".
        QCOMPARE(window->windowTitle(), cComposeEnv::Field(window, "edtSubject")->text() + Text(" (composing)"));
        // Nothing typed yet: closing asks nothing.
        QVERIFY(!window->Editor()->document()->isModified());
        QVERIFY(window->close());
        QVERIFY(Env.Platform->Messages().empty());
    }

    void replyQuotesUpToTheSignatureLine()
    {
        // The signature line "  --  " still counts with spaces around it; it and everything after
        // it are dropped.
        cMessageRef source = SourceArticle("Hello", "", {"First line", "", "> older", "  --  ", "Bob's sig"});
        QPointer<TfrmCompose> window = OpenComposeWindow(cmReply, source.get());
        QVERIFY(window);
        QCOMPARE(window->Editor()->toPlainText(),
                 Text("Bob Smith wrote:\n> \n> First line\n> \n> > older\n"));
        // Quoted lines show in the quote colours of their level.
        const QTextDocument* doc = window->Editor()->document();
        // Block 0 is the attribution and has no colour; block 2 is a first-level quote and block 4
        // a second-level one.
        QCOMPARE(LineColour(doc->findBlockByNumber(0)), QString());
        QCOMPARE(LineColour(doc->findBlockByNumber(2)), Text("#c5673a"));
        QCOMPARE(LineColour(doc->findBlockByNumber(4)), Text("#0000a0"));
        // The caret waits on the empty line after the quote.
        QVERIFY(window->Editor()->textCursor().atEnd());
        // The body ends in "\n", so block 5 is the empty line after the last quote, and it is also
        // the end of the text.
        QCOMPARE(window->Editor()->textCursor().blockNumber(), 5);
    }

    void signatureGoesBelowTheCaret()
    {
        // A CRLF file gives "\n"-separated lines below an empty line and the "-- " marker.
        WriteFile(AppPaths().SignatureFile, "Ann\r\nexample.org\r\n");
        OptionKeys::InsertSignature.Write(true);
        QPointer<TfrmCompose> window = OpenComposeWindow(cmNew, nullptr);
        QVERIFY(window);
        QCOMPARE(window->Editor()->toPlainText(), Text("\n-- \nAnn\nexample.org\n"));
        // The caret stays at 0, above the signature, and inserting it does not count as a change.
        QCOMPARE(window->Editor()->textCursor().position(), 0);
        QVERIFY(!window->Editor()->document()->isModified());

        // An empty signature file inserts nothing.
        WriteFile(AppPaths().SignatureFile, "");
        // The editor is cleared before the command, so anything left afterwards would come from
        // the empty file.
        window->Editor()->clear();
        cComposeEnv::Action(window, "actInsertSignature")->trigger();
        QCOMPARE(window->Editor()->toPlainText(), QString());
    }

    void savedDraftComesBackWithTheSameFields()
    {
        const std::string draft = LocalFolderPath("Draft");
        const QString attached = Env.Data.Path() + Text("/notes.txt");
        // Five bytes, hence "notes.txt (5 bytes)" once the draft is continued.
        WriteFile(attached.toStdString(), "12345");
        QPointer<TfrmCompose> window = OpenComposeWindow(cmNew, nullptr);
        QVERIFY(window);
        // The non-ASCII subject checks that it survives the store and read-back unchanged.
        cComposeEnv::Type(window, "Grüße aus Köln", "alt.test", "Hello all,\nsee the notes.");
        DropFiles(window, {QUrl::fromLocalFile(attached)});
        cComposeEnv::Action(window, "actSave")->trigger();
        // After the first save the window holds a stored record.
        QVERIFY(window->IsStored());
        QCOMPARE(StoredRecords(draft).size(), size_t(1));
        // A second save rewrites the same record.
        window->Editor()->insertPlainText(Text("\nBye"));
        // "Finish later" saves again and closes; the record count staying 1 shows it rewrote the
        // same record.
        cComposeEnv::Action(window, "actFinishLater")->trigger();
        QTRY_VERIFY(window.isNull());
        QCOMPARE(StoredRecords(draft).size(), size_t(1));
        QVERIFY(StoredRecords(LocalFolderPath("Unsent")).empty());

        cMessageRef stored = StoredArticle(draft);
        // Continuing takes both the full record and the folder it lives in.
        QPointer<TfrmCompose> again = ContinueEditing(stored.get(), draft);
        QVERIFY(again);
        QCOMPARE(cComposeEnv::Field(again, "edtSubject")->text(), Text("Grüße aus Köln"));
        QCOMPARE(cComposeEnv::Field(again, "edtNewsgroups")->text(), Text("alt.test"));
        QCOMPARE(cComposeEnv::Field(again, "edtIdentity")->text(), Text("Ann <ann@example.org>"));
        // The reopened body includes the text added before "Finish later".
        QCOMPARE(again->Editor()->toPlainText(), Text("Hello all,\nsee the notes.\nBye"));
        auto* attachments = again->findChild<QListWidget*>(Text("lstAttachments"));
        QCOMPARE(attachments->count(), 1);
        QCOMPARE(attachments->item(0)->text(), Text("notes.txt (5 bytes)"));
        // With one attachment restored, the panel is shown again.
        QVERIFY(attachments->parentWidget()->isVisibleTo(again));
        // The store is held while the window holds its record.
        QVERIFY(StoreHeldForEditing(draft));
        // "Send later" keeps a continued draft where it is.
        cComposeEnv::Action(again, "actSendLater")->trigger();
        QTRY_VERIFY(again.isNull());
        // Once the window is gone the hold on the store is released.
        QVERIFY(!StoreHeldForEditing(draft));
        QCOMPARE(StoredRecords(draft).size(), size_t(1));
        QVERIFY(StoredRecords(LocalFolderPath("Unsent")).empty());
        QVERIFY(Env.Platform->Messages().empty());
    }

    void closeQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<size_t>("drafts");
        // Yes saves one draft and closes, No closes with none, Cancel keeps the window and saves
        // nothing.
        QTest::newRow("Yes saves and closes") << int(MsgAnswer::Yes) << true << size_t(1);
        QTest::newRow("No closes without saving") << int(MsgAnswer::No) << true << size_t(0);
        QTest::newRow("Cancel keeps the window") << int(MsgAnswer::Cancel) << false << size_t(0);
    }
    void closeQuestion()
    {
        QFETCH(int, answer);
        QPointer<TfrmCompose> window = OpenComposeWindow(cmNew, nullptr);
        QVERIFY(window);
        cComposeEnv::Type(window, "Plans", "alt.test", "typed");
        // The platform answers from its queue, so the answer must be queued before the close asks.
        Env.Platform->QueueAnswer(MsgAnswer(answer));
        cComposeEnv::Action(window, "actClose")->trigger();
        // Closing deletes the window later; flushing deferred deletes here makes the QPointer go
        // null for the rows that close.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTEST(window.isNull(), "closes");
        QTEST(StoredRecords(LocalFolderPath("Draft")).size(), "drafts");
        const auto shown = Env.Platform->Messages();
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(QString::fromStdString(shown[0].Text),
                 Text("The message has been modified. Would you like to save changes?"));
        // The question's caption is the typed subject.
        QCOMPARE(QString::fromStdString(shown[0].Caption), Text("Plans"));
        QVERIFY(shown[0].Buttons == MsgButtons::YesNoCancel);
    }

    void missingFieldsStoreNothing()
    {
        QPointer<TfrmCompose> window = OpenComposeWindow(cmNew, nullptr);
        QVERIFY(window);
        // A groups field of spaces only counts as empty.
        cComposeEnv::Type(window, "No groups", "  ", "text");
        cComposeEnv::Action(window, "actSendLater")->trigger();
        // Send later is refused: the window stays open with no record and nothing in Unsent.
        QVERIFY(!window.isNull());
        QVERIFY(!window->IsStored());
        QVERIFY(window->Message() == nullptr);
        QVERIFY(StoredRecords(LocalFolderPath("Unsent")).empty());
        const auto shown = Env.Platform->Messages();
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(QString::fromStdString(shown[0].Text), Text("Both the newsgroups and identity fields must be filled out!"));
        QCOMPARE(QString::fromStdString(shown[0].Caption), Text("Missing fields"));
    }

    // A first save whose store cannot be opened keeps the window unstored,
    // with no record and no hold; the next save goes where it should.
    void aFailedFirstSaveHoldsNothing()
    {
        const std::string draft = LocalFolderPath("Draft");
        // With the Draft file removed, the first save cannot open its store.
        QVERIFY(QFile::remove(QString::fromStdString(draft)));
        QPointer<TfrmCompose> window = OpenComposeWindow(cmNew, nullptr);
        QVERIFY(window);
        cComposeEnv::Type(window, "Later", "alt.test", "text");
        QVERIFY(!window->SaveMessage(draft, false));
        QVERIFY(!window->IsStored());
        QVERIFY(window->Message() == nullptr);
        QVERIFY(!StoreHeldForEditing(draft));
        // The failed save leaves the document modified, so its text still counts as unsaved.
        QVERIFY(window->Editor()->document()->isModified());
        // The same window can then be saved into Unsent.
        QVERIFY(window->SaveMessage(LocalFolderPath("Unsent"), false));
        QCOMPARE(StoredRecords(LocalFolderPath("Unsent")).size(), size_t(1));
    }

    void noServerNoWindow()
    {
        // Removing the server's directory leaves no configured server.
        QVERIFY(QDir(QString::fromStdString(ServerDir("srv"))).removeRecursively());
        QVERIFY(OpenComposeWindow(cmNew, nullptr) == nullptr);
        const auto shown = Env.Platform->Messages();
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(QString::fromStdString(shown[0].Text), Text("You must configure a news server first!"));
        // A hidden compose window is allowed; a visible one is not.
        for (QWidget* w : QApplication::topLevelWidgets()) QVERIFY(!qobject_cast<TfrmCompose*>(w) || !w->isVisible());
    }

    void attachmentsPanelFollowsTheList()
    {
        QPointer<TfrmCompose> window = OpenComposeWindow(cmNew, nullptr);
        QVERIFY(window);
        auto* list = window->findChild<QListWidget*>(Text("lstAttachments"));
        // The panel is the list's parent, and it is shown only while the list has items.
        QWidget* panel = list->parentWidget();
        QVERIFY(!panel->isVisibleTo(window));
        // Paths of any length; a missing file counts 0 bytes.
        const QString deep = Env.Data.Path() + Text("/") + QString(1500, QLatin1Char('d')).replace(200, 1, QLatin1Char('/'));
        // The /tmp files are expected to show 0 bytes, the size of a missing file.
        DropFiles(window, {QUrl::fromLocalFile(Text("/tmp/one.bin")), QUrl::fromLocalFile(deep + Text("/two.bin")),
                           QUrl::fromLocalFile(Text("/tmp/three.bin"))});
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->item(0)->text(), Text("one.bin (0 bytes)"));
        // The tooltip holds the full path, however long.
        QCOMPARE(list->item(1)->toolTip(), deep + Text("/two.bin"));
        QCOMPARE(list->item(2)->text(), Text("three.bin (0 bytes)"));
        QVERIFY(panel->isVisibleTo(window));
        // Adding attachments marks the document modified.
        QVERIFY(window->Editor()->document()->isModified());
        // The middle item is removed, so "three.bin" moves up to index 1.
        list->item(1)->setSelected(true);
        cComposeEnv::Action(window, "actRemoveAttachment")->trigger();
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(1)->text(), Text("three.bin (0 bytes)"));
        QVERIFY(panel->isVisibleTo(window));
        // Removing every item hides the panel again.
        list->selectAll();
        cComposeEnv::Action(window, "actRemoveAttachment")->trigger();
        QCOMPARE(list->count(), 0);
        QVERIFY(!panel->isVisibleTo(window));
    }

    // No groups list to pick from (the offer to fetch one declined): the
    // field keeps its groups, without the trailing comma.
    void chooserWithoutAGroupsListKeepsTheGroups()
    {
        QPointer<TfrmCompose> window = OpenComposeWindow(cmNew, nullptr);
        QVERIFY(window);
        // The trailing comma is what the chooser drops when there is no list to pick from.
        cComposeEnv::Field(window, "edtNewsgroups")->setText(Text("alt.a,alt.b,"));
        // No declines the offer to fetch a groups list; exactly one question is recorded.
        Env.Platform->QueueAnswer(MsgAnswer::No);
        window->findChild<QToolButton*>(Text("btnChooseGroups"))->click();
        QCOMPARE(cComposeEnv::Field(window, "edtNewsgroups")->text(), Text("alt.a,alt.b"));
        QCOMPARE(Env.Platform->Messages().size(), size_t(1));
    }

    // The window's keys work while the body has the focus.
    void keysReachTheWindowFromTheBody()
    {
        QPointer<TfrmCompose> window = OpenComposeWindow(cmNew, nullptr);
        QVERIFY(window);
        // The window must be active for the key clicks on the editor to reach its shortcuts.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        cComposeEnv::Type(window, "Keys", "alt.test", "typed");
        // Ctrl+S saves into Draft and leaves the window open.
        QTest::keyClick(window->Editor(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(StoredRecords(LocalFolderPath("Draft")).size(), size_t(1));
        QVERIFY(!window.isNull());
        // Ctrl+L closes the window, which is deleted later, hence QTRY; its record stays in Draft.
        QTest::keyClick(window->Editor(), Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY(window.isNull());
        // A stored window stays in its folder.
        QCOMPARE(StoredRecords(LocalFolderPath("Draft")).size(), size_t(1));
        QVERIFY(StoredRecords(LocalFolderPath("Unsent")).empty());
    }

    void statusBarShowsTheCaret()
    {
        QPointer<TfrmCompose> window = OpenComposeWindow(cmNew, nullptr);
        QVERIFY(window);
        window->Editor()->setPlainText(Text("ab\ncdef"));
        QTextCursor caret = window->Editor()->textCursor();
        caret.setPosition(5);
        window->Editor()->setTextCursor(caret);
        QCOMPARE(window->findChild<QLabel*>(Text("StatusPanel"))->text(), Text("3:2, 2 lines, 10 chars"));
    }

    // The message font changed in the options while the window was open
    // stays as the options wrote it.
    void closingKeepsAFontChangedMeanwhile()
    {
        QPointer<TfrmCompose> window = OpenComposeWindow(cmNew, nullptr);
        QVERIFY(window);
        // The font options are written while the window is open.
        QVERIFY(OptionsFile()->WriteString("MsgFont", "Name", "Changed Font"));
        QVERIFY(OptionsFile()->WriteInteger("MsgFont", "Size", 17));
        // Closing must leave the name and size as they were written just before.
        QVERIFY(window->close());
        QCOMPARE(QString::fromStdString(OptionsFile()->ReadString("MsgFont", "Name", "")), Text("Changed Font"));
        QCOMPARE(OptionsFile()->ReadInteger("MsgFont", "Size", 0), 17);
    }

    void sendNowPostsAndTheArticleLandsInSent()
    {
        // The environment is rebuilt because the account must point at the fake server's port.
        Env.Cleanup();
        // The script expects POST, then headers starting with From, Subject and Newsgroups in that
        // order, and answers 240.
        cFakeNntpServer server(cNntpScript()
                                   .serverSends("200 news.example ready\r\n")
                                   .expectClient("POST\r\n")
                                   .serverSends("340 send article\r\n")
                                   .expectClient("From: Ann <ann@example.org>\r\nSubject: Test post\r\n"
                                                 "Newsgroups: alt.test\r\n")
                                   .serverSends("240 article posted\r\n")
                                   .stall(1000)
                                   .closeConnection());
        Env.Init(server.Port());
        QPointer<TfrmCompose> window = OpenComposeWindow(cmNew, nullptr);
        QVERIFY(window);
        cComposeEnv::Type(window, "Test post", "alt.test", "Hello there,\n\nbye");
        cComposeEnv::Action(window, "actSendNow")->trigger();
        // After sending, the window closes on its own.
        QTRY_VERIFY(window.isNull());
        // The post task's threads must finish before the folders are checked.
        FINISH_TASK_THREADS();
        // Unsent ends up empty once posting is done.
        QTRY_VERIFY(StoredRecords(LocalFolderPath("Unsent")).empty());
        const cMessageRef sent = StoredArticle(LocalFolderPath("Sent"));
        QCOMPARE(QString::fromStdString(sent->Subject), Text("Test post"));
        // The body is stored as separate lines, with the empty line kept.
        QCOMPARE(*sent->Body, (cStringList{"Hello there,", "", "bye"}));
        // An empty problem report from the server means the client followed the script.
        QCOMPARE(QString::fromStdString(server.Problems()), QString());
        QVERIFY(Env.Platform->Messages().empty());
    }

private:
    cComposeEnv Env;
};

QTEST_MAIN(ComposeWindowTest)
#include "compose_window_test.moc"
