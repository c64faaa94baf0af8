// The message viewer pane as the user meets it: the header strip, the body
// (wrapped once and converted, or plain), the attachments strip with sizes,
// images from the downloads folder only, which links reach the system, the
// pop-up's enabled items, scrolling, saving, the attachment commands (open,
// save as, the downloads folder) and the reference it holds.

#include "support/TestDataDir.h"

#include "config/unitOptionKeys.h"
#include "model/unitAppPaths.h"
#include "support/FileBytes.h"
#include "support/FileNameAnswer.h"
#include "support/RecordingPlatform.h"
#include "ui/unitMessageFrame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolTip>

#include <fstream>
#include <memory>

namespace {

// Wraps UTF-8 literals as QString, so expected texts and object names compare directly with what
// the widgets hold.
QString Text(const char* s) { return QString::fromUtf8(s); }

// Fills a file with the given number of 'x' bytes, so the attachments strip has a known size to
// report. The stream is a temporary, so the file is closed before the function returns.
void WriteFile(const std::string& path, size_t bytes)
{
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// Builds a plain-text article whose subject holds ':', '?' and '/', which the save test expects to
// be dropped from the suggested file name. The returned reference is the test's own hold, counted
// once in RefCount.
cMessageRef PlainMessage(const cStringList& body)
{
    auto msg = cMessageRef::Adopt(NewMessage(true));
    msg->Subject = "Re: what? a/b";
    msg->From = "Ann Archer <ann@example.org>";
    msg->Date = 45658.5;  // 1 January 2025, noon
    msg->HasBody = 1;
    *msg->Headers = {"From: Ann Archer <ann@example.org>", "Subject: Re: what? a/b"};
    *msg->Body = body;
    return msg;
}

// Turns the plain article into an HTML one: IsHTML is set and the whole markup becomes the single
// HtmlBody line, while Body stays empty.
cMessageRef HtmlMessage(const std::string& html)
{
    auto msg = PlainMessage({});
    msg->IsHTML = 1;
    *msg->HtmlBody = {html};
    return msg;
}

// Writes the bytes in binary mode, so NUL, CR and LF reach the disk exactly as given.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Collects the list's captions in row order, so names and sizes can be checked in one comparison.
QStringList Captions(const QListWidget* list)
{
    QStringList captions;
    for (int i = 0; i < list->count(); ++i) captions << list->item(i)->text();
    return captions;
}

}

class MessageFrameTest : public QObject {
    Q_OBJECT

private slots:
    // Each test starts from a fresh data folder, a recording platform that captures opened links
    // and message boxes, and a new frame that has read the options once.
    void init()
    {
        QVERIFY(Data.Create());
        Platform = std::make_unique<cScopedRecordingPlatform>();
        Frame = std::make_unique<TfraMessageFrame>();
        Frame->ApplySettings();
    }
    // The frame is destroyed before the data folder and the recording platform it was built
    // against are taken away.
    void cleanup()
    {
        Frame.reset();
        Data.Remove();
        Platform.reset();
    }

    void headerStripShowsSubjectSenderAndDate()
    {
        auto msg = PlainMessage({"hello"});
        Show(msg.get());
        QCOMPARE(Child<QLabel>("lblSubject")->text(), Text("Re: what? a/b"));
        QCOMPARE(Child<QLabel>("lblFrom")->text(), Text("Ann Archer <ann@example.org>"));
        QCOMPARE(Child<QLabel>("lblDateTime")->text(), Text("1/1/2025 12:00:00 PM"));
        // Clicking the sender label hands a mailto link to the platform rather than showing
        // anything in the frame.
        QTest::mouseClick(Child<QLabel>("lblFrom"), Qt::LeftButton);
        // The address alone: a display name or parameters never reach the mail client.
        QCOMPARE(Opened(), std::vector<std::string>{"mailto:ann@example.org"});
    }

    // A subject longer than the pane ends in "..." inside the strip and is
    // told in full as a tooltip; one that fits has no tooltip.
    void longSubjectEndsWithinTheStrip()
    {
        // A narrow pane, shown so the labels get a real geometry, leaves the long subject no room
        // to fit.
        Frame->resize(320, 400);
        Frame->show();
        auto msg = PlainMessage({"hello"});
        msg->Subject = std::string(20, 'W') + " and a subject that goes on well past the edge of the pane";
        Show(msg.get());
        auto* subject = Child<QLabel>("lblSubject");
        // The label's right edge stays inside the frame, so the subject is shortened within the
        // strip rather than cut off at the pane's edge.
        QVERIFY(subject->geometry().right() < Frame->width());
        QCOMPARE(TipOver(subject), Text(msg->Subject.c_str()));
        // Showing a fitting subject afterwards must drop the earlier tooltip, not keep the long
        // one.
        msg->Subject = "short";
        Show(msg.get());
        QCOMPARE(TipOver(subject), QString());
    }

    // The body reads in the desktop's font, the one of the lists, unless a
    // message font is stored.
    void bodyUsesTheDesktopFontUnlessOneIsStored()
    {
        // With no message font stored, the viewer's size follows the application font.
        QCOMPARE(Viewer()->font().pointSize(), QApplication::font().pointSize());
        // Only the size is written, with no name, yet the family expected below is a fixed one, so
        // storing any part of the font switches the viewer to the stored-font path.
        OptionsFile()->WriteInteger("MsgFont", "Size", 15);
        // Options take effect only when ApplySettings runs, so it is called again after writing.
        Frame->ApplySettings();
        QCOMPARE(Viewer()->font().pointSize(), 15);
        QCOMPARE(Viewer()->font().family(), Text("MS Sans Serif"));
    }

    void attachmentsStripShowsNamesAndSizesOnlyWhenThereAreAttachments()
    {
        const std::string downloads = AppPaths().DownloadsDir;
        // 2048 bytes is expected as "2.00 KB", that is 2048 / 1024 with two decimals, while 10
        // bytes stays in bytes.
        WriteFile(downloads + "photo.jpg", 2048);
        WriteFile(downloads + "small.txt", 10);
        auto msg = PlainMessage({"see attached"});
        AddAttachmentEntry("photo.jpg", msg.get());
        // An entry may carry a content id after FieldSeparator; the caption shows only the file
        // name before it.
        AddAttachmentEntry("small.txt" + std::string(1, FieldSeparator) + "cid:part2@example.org", msg.get());
        // No file is written for deleted.zip, so the entry stays in the list with a size of 0
        // bytes instead of being dropped.
        AddAttachmentEntry("deleted.zip", msg.get());
        Show(msg.get());
        auto* list = Child<QListWidget>("lstAttachments");
        QVERIFY(Child<QWidget>("pnlAttachments")->isVisibleTo(Frame.get()));
        QCOMPARE(Captions(list), QStringList({Text("photo.jpg (2.00 KB)"), Text("small.txt (10 bytes)"),
                                              Text("deleted.zip (0 bytes)")}));
        QVERIFY(!list->item(0)->icon().isNull());

        // A message without attachments: no panel and no splitter handle.
        auto plain = PlainMessage({"nothing attached"});
        // Showing a message without attachments right after one with them checks that the strip is
        // emptied and hidden, not left over.
        Show(plain.get());
        QVERIFY(!Child<QWidget>("pnlAttachments")->isVisibleTo(Frame.get()));
        // Handle 1 is the one between the body and the attachments panel; hiding only the panel
        // would leave it visible.
        QVERIFY(!Child<QSplitter>("AttachPaneSplitter")->handle(1)->isVisibleTo(Frame.get()));
        QCOMPARE(list->count(), 0);
    }

    void imagesComeFromTheDownloadsFolderOnly()
    {
        const std::string downloads = AppPaths().DownloadsDir;
        // One 4×3 picture is saved under two names in the downloads folder and once in the data
        // folder beside it.
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(QString::fromStdString(downloads + "part1.png")));
        QVERIFY(image.save(QString::fromStdString(downloads + "plain.png")));
        // Beside the downloads folder: never reachable from an article.
        QVERIFY(image.save(QString::fromStdString(AppPaths().DataDir + "outside.png")));
        // The HTML asks for the picture by content id, which the frame has to map through the
        // attachment entry to part1.png.
        auto msg = HtmlMessage("<html><body><img src=\"cid:part1@example.org\"></body></html>");
        AddAttachmentEntry("part1.png" + std::string(1, FieldSeparator) + "cid:part1@example.org", msg.get());
        AddAttachmentEntry("escape.png" + std::string(1, FieldSeparator) + "cid:escape@example.org", msg.get());
        (*msg->Attachments)[1] = "../outside.png" + std::string(1, FieldSeparator) + "cid:escape@example.org";
        Show(msg.get());
        // A content id resolves through the entry, while a bare file name such as plain.png is
        // looked up in the downloads folder.
        QCOMPARE(ImageSize("cid:part1@example.org"), QSize(4, 3));
        QCOMPARE(ImageSize("plain.png"), QSize(4, 3));
        const char* refused[] = {
            "http://example.org/track.png", "cid:escape@example.org", "../outside.png",
            "file:///etc/hostname", "cid:unknown@example.org",
        };
        // ImageSize returns an invalid size when the document holds no resource: a remote address,
        // a content id whose entry leaves the folder, a relative escape, a file URL and an
        // unlisted content id all give none.
        for (const char* source : refused) QVERIFY2(!ImageSize(source).isValid(), source);
        const std::string absolute = AppPaths().DataDir + "outside.png";
        // An absolute path to a picture that exists is refused as well.
        QVERIFY(!ImageSize(absolute.c_str()).isValid());

        // The next message's part of the same content id is its own picture.
        QVERIFY(QImage(2, 2, QImage::Format_RGB32).save(QString::fromStdString(downloads + "next.png")));
        auto next = HtmlMessage("<html><body><img src=\"cid:part1@example.org\"></body></html>");
        AddAttachmentEntry("next.png" + std::string(1, FieldSeparator) + "cid:part1@example.org", next.get());
        Show(next.get());
        // The same content id now gives 2×2, so the picture resolved for the earlier message is
        // not reused.
        QCOMPARE(ImageSize("cid:part1@example.org"), QSize(2, 2));
    }

    // The shared record is never changed by being shown.
    void plainBodyIsShownWrappedAndConvertedWithoutChangingTheRecord()
    {
        // A run of 100 letters is longer than the wrap width; the quoted line carries a URL to
        // check link conversion.
        const cStringList body{std::string(100, 'w'), "> quoted, see http://example.org/page"};
        auto msg = PlainMessage(body);
        Show(msg.get());
        QVERIFY(Viewer()->toHtml().contains(Text("href=\"http://example.org/page\"")));
        const QStringList shown = Viewer()->toPlainText().split(QLatin1Char('\n'));
        // The wrap breaks after 71 characters with a hyphen, and the rest follows on the next
        // line: 71 + 29 = 100.
        QCOMPARE(shown.value(0), QString(71, QLatin1Char('w')) + QLatin1Char('-'));
        QCOMPARE(shown.value(1).trimmed(), QString(29, QLatin1Char('w')));
        // The record is compared after the first and again after a second show, so wrapping worked
        // on a copy and nothing is wrapped twice.
        QCOMPARE(*msg->Body, body);
        Show(msg.get());
        QCOMPARE(*msg->Body, body);
    }

    void aLongBodyArrivesInPiecesWithoutGapsOrLostColours()
    {
        // "--" opens the signature; 4000 more lines make the body large enough for the frame to
        // load it in pieces.
        cStringList body{"intro", "--"};
        for (int i = 0; i < 4000; ++i) body.push_back("signature line " + std::to_string(i) + " of the sender");
        auto msg = PlainMessage(body);
        Show(msg.get());
        // Right after DisplayMessage the frame is still loading, so the rest of the text arrives
        // through later events; the wait allows up to 60 seconds.
        QVERIFY(Frame->Loading());
        QTRY_VERIFY_WITH_TIMEOUT(!Frame->Loading(), 60000);
        QStringList expected;
        for (const std::string& line : body) expected << QString::fromStdString(line);
        const QString shown = Viewer()->toPlainText(), wanted = expected.join(QLatin1Char('\n')) + QLatin1Char('\n');
        // Finds the first character where the texts differ, so a failure prints 40 characters on
        // either side of it.
        int at = 0;
        while (at < shown.size() && at < wanted.size() && shown[at] == wanted[at]) ++at;
        QVERIFY2(shown == wanted, qPrintable(shown.mid(std::max(0, at - 40), 80) + QStringLiteral(" <> ") + wanted.mid(std::max(0, at - 40), 80)));
        // The signature colour opened at the top still holds at the end.
        const QTextBlock last = Viewer()->document()->lastBlock();
        QVERIFY(last.begin() != last.end());
        // The last block's first fragment still carries the signature colour, so each later piece
        // continued the format opened by "--".
        QCOMPARE(last.begin().fragment().charFormat().foreground().color(), QColor(0x80, 0x80, 0x40));
        // More than one block shows the lines stayed separate paragraphs rather than one joined
        // run.
        QVERIFY(Viewer()->document()->blockCount() > 1);
    }

    void withoutConversionTheBodyIsPlainTextTwoPointsLarger()
    {
        // An 11-point font is stored; with conversion off the viewer and its document both use 13,
        // two more.
        OptionsFile()->WriteString("MsgFont", "Name", "DejaVu Sans");
        OptionsFile()->WriteInteger("MsgFont", "Size", 11);
        OptionKeys::ConvertToHTML.Write(false);
        Frame->ApplySettings();
        auto msg = PlainMessage({"> <b>not bold</b> http://example.org"});
        Show(msg.get());
        QCOMPARE(Viewer()->font().pointSize(), 13);
        QCOMPARE(Viewer()->document()->defaultFont().pointSize(), 13);
        // Markup, the quote mark and the URL stay literal: no bold, no link, and the text only
        // ends in a line break.
        QCOMPARE(Viewer()->toPlainText(), Text("> <b>not bold</b> http://example.org\n"));
        QVERIFY(!Viewer()->toHtml().contains(Text("href=")));
    }

    void popUpItemsFollowTheShownMessageAndTheSelection()
    {
        // The pop-up's items are refreshed when it is about to show, so the lambda emits
        // aboutToShow before reading each state.
        auto* menu = Child<QMenu>("popBody");
        const char* items[] = {"popBody_CopyToClipboard", "popBody_LaunchAsLink", "popBody_Save",
                               "popBody_Print", "popBody_Properties"};
        auto enabled = [&] {
            emit menu->aboutToShow();
            QList<bool> states;
            for (const char* name : items) states << Child<QAction>(name)->isEnabled();
            return states;
        };
        // States come in the order of items: copy, launch as link, save, print, properties.
        QCOMPARE(enabled(), QList<bool>({false, false, false, false, false}));
        auto msg = PlainMessage({"some text"});
        Show(msg.get());
        // With a message but no selection, only copy and launch as link stay off, the two that act
        // on selected text.
        QCOMPARE(enabled(), QList<bool>({false, false, true, true, true}));
        Viewer()->selectAll();
        QCOMPARE(enabled(), QList<bool>({true, true, true, true, true}));
        // ClearView(false) brings every item back to the empty state.
        Frame->ClearView(false);
        QCOMPARE(enabled(), QList<bool>({false, false, false, false, false}));
    }

    void ctrlCCopiesTheSelection()
    {
        auto msg = PlainMessage({"copy me"});
        Show(msg.get());
        // The clipboard is seeded first, so a Ctrl+C without a selection can be seen to leave it
        // untouched.
        QApplication::clipboard()->setText(Text("before"));
        QTest::keyClick(Viewer(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), Text("before"));
        Viewer()->selectAll();
        QTest::keyClick(Viewer(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text().trimmed(), Text("copy me"));
    }

    // Each row pairs a link with whether the platform should receive it: http, https, ftp, mailto
    // and news pass, everything else is held back.
    void onlyWebMailAndNewsLinksReachTheSystem_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        const std::pair<const char*, bool> cases[] = {
            {"http://example.org/a?b=c", true},  {"https://example.org/", true},
            {"ftp://ftp.example.org/pub", true}, {"mailto:ann@example.org", true},
            {"news:alt.test", true},             {"file:///etc/passwd", false},
            {"javascript:alert(1)", false},      {"smb://host/share", false},
            {"page.html", false},
        };
        // The link itself names the row in the test output.
        for (const auto& [link, opened] : cases) QTest::newRow(link) << Text(link) << opened;
    }
    void onlyWebMailAndNewsLinksReachTheSystem()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        auto msg = HtmlMessage("<a href=\"" + link.toStdString() + "\">x</a>");
        Show(msg.get());
        // The signal the browser sends on a click is emitted directly, with no layout or mouse
        // needed.
        emit Viewer()->anchorClicked(QUrl(link));
        QCOMPARE(Opened(), opened ? std::vector<std::string>{link.toStdString()} : std::vector<std::string>{});
        // The viewer's source stays empty, so the browser never navigated to the link itself.
        QVERIFY(Viewer()->source().isEmpty());
    }

    void launchAsHyperlinkOpensOnlyWhatALinkClickWould()
    {
        // The body holds a mailto with an attach parameter and a bare program path, both
        // selectable as text.
        auto msg = PlainMessage({"see mailto:ann@example.org?attach=/home/ann/.ssh/id_rsa and /usr/bin/xterm"});
        Show(msg.get());
        QTextCursor cursor(Viewer()->document());
        const QString text = Viewer()->toPlainText();
        // Selects the exact substring found in the shown text and triggers launch as link on that
        // selection.
        auto launch = [&](const QString& part) {
            const qsizetype at = text.indexOf(part);
            QVERIFY(at >= 0);
            cursor.setPosition(int(at));
            cursor.setPosition(int(at + part.size()), QTextCursor::KeepAnchor);
            Viewer()->setTextCursor(cursor);
            Child<QAction>("popBody_LaunchAsLink")->trigger();
        };
        launch(Text("/usr/bin/xterm"));
        // A bare path is not a link, so nothing reaches the platform.
        QVERIFY(Opened().empty());
        launch(Text("mailto:ann@example.org?attach=/home/ann/.ssh/id_rsa"));
        // Only the address is opened: the attach parameter is dropped, as for the sender label.
        QCOMPARE(Opened(), std::vector<std::string>{"mailto:ann@example.org"});
    }

    void scrollByMovesTheBodyDown()
    {
        // The frame is shown and events processed so the 300 lines get laid out and the scroll bar
        // a range.
        Frame->show();
        cStringList body;
        for (int i = 0; i < 300; ++i) body.push_back("line " + std::to_string(i));
        auto msg = PlainMessage(body);
        Show(msg.get());
        QCoreApplication::processEvents();
        QScrollBar* bar = Viewer()->verticalScrollBar();
        // A maximum above 120 keeps the two steps of 60 from being clamped.
        QVERIFY(bar->maximum() > 120);
        // ScrollBy moves from the current position, so two calls of 60 end at 120.
        Frame->ScrollBy(60);
        QCOMPARE(bar->value(), 60);
        Frame->ScrollBy(60);
        QCOMPARE(bar->value(), 120);
    }

    void holdsOneReferenceWhileShownAndSavesItsState()
    {
        auto msg = PlainMessage({"text"});
        Show(msg.get());
        // Two counts: the test's reference and the one the frame holds while the message is shown.
        QCOMPARE(msg->RefCount.load(), 2);
        QVERIFY(Frame->Shown());
        QCOMPARE(Frame->ShownMessage(), msg.get());
        Frame->ClearView(false);
        QCOMPARE(msg->RefCount.load(), 1);
        QVERIFY(!Frame->Shown());
        QCOMPARE(Child<QLabel>("lblSubject")->text(), Text("(No message selected)"));
        QVERIFY(Viewer()->toPlainText().isEmpty());

        Show(msg.get());
        Frame->SaveState();
        // After SaveState the count is back to 1, so saving the state also lets go of the shown
        // message.
        QCOMPARE(msg->RefCount.load(), 1);
        QVERIFY(OptionsFile()->ValueExists("MsgViewerFrame", "AttachPaneHeight"));
        // The attachments pane height is written under MsgViewerFrame and is at least 46.
        QVERIFY(OptionsFile()->ReadInteger("MsgViewerFrame", "AttachPaneHeight", 0) >= 46);
    }

    void savesTheMessageUnderASanitizedSubject()
    {
        auto msg = PlainMessage({"body line"});
        Show(msg.get());
        const QString target = Data.Path() + Text("/saved.txt");
        // Records what the save dialog was asked; the answer object supplies target as the chosen
        // file and goes out of scope before the checks.
        cFileQuestion asked;
        {
            const cScopedFileNameAnswer answer(target, &asked);
            Frame->SaveMessageToDisk();
        }
        // ':', '?' and '/' are removed from the subject: "Re: what? a/b" becomes "Re what ab".
        QCOMPARE(asked.SuggestedName, Text("Re what ab"));
        QCOMPARE(asked.DefaultSuffix, Text("txt"));
        QCOMPARE(asked.NameFilters, QStringList({Text("Text files (*.txt)"), Text("All files (*.*)")}));
        QVERIFY(Platform->Platform.Messages().empty());
        const std::string saved = FileBytes(target.toStdString());
        // The file holds the headers, a blank line and the body, each line ended by CR LF.
        QCOMPARE(QByteArray::fromStdString(saved), QByteArray("From: Ann Archer <ann@example.org>\r\nSubject: Re: what? a/b\r\n\r\n"
                                    "body line\r\n"));
    }

    void openAndDoubleClickOpenTheSelectedAttachment()
    {
        const std::string downloads = AppPaths().DownloadsDir;
        // A file outside the downloads folder, named in its entry by a full path.
        const std::string elsewhere = Data.Path().toStdString() + "/elsewhere.pdf";
        WriteFile(downloads + "photo.jpg", 10);
        WriteFile(elsewhere, 10);
        auto msg = PlainMessage({"see attached"});
        AddAttachmentEntry("photo.jpg", msg.get());
        AddAttachmentEntry(elsewhere, msg.get());
        Frame->show();
        Show(msg.get());
        auto* list = Child<QListWidget>("lstAttachments");
        QAction* open = Child<QAction>("popAttachments_Open");

        // Nothing selected: nothing to open.
        open->trigger();
        QVERIFY(Opened().empty());

        // An entry with a folder opens where it lies, one without in the downloads folder.
        list->setCurrentRow(1);
        open->trigger();
        QCOMPARE(Opened(), std::vector<std::string>{elsewhere});
        // The first row's centre, in the list viewport's coordinates the mouse events use.
        const QPoint first = list->visualItemRect(list->item(0)).center();
        // A double click starts with a click, which selects the item.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first);
        QCOMPARE(Opened(), (std::vector<std::string>{elsewhere, downloads + "photo.jpg"}));

        // Opens the downloads folder itself, which is recorded as the last opened path.
        Child<QAction>("popAttachments_OpenAttachsFolder")->trigger();
        QCOMPARE(Opened().back(), downloads);
    }

    void openAsksBeforeAnAttachmentThatWouldRun()
    {
        // A script with a shebang counts as a file that would run, so opening it asks first.
        WriteBytes(AppPaths().DownloadsDir + "run.sh", "#!/bin/sh\necho hello\n");
        auto msg = PlainMessage({"see attached"});
        AddAttachmentEntry("run.sh", msg.get());
        Show(msg.get());
        Child<QListWidget>("lstAttachments")->setCurrentRow(0);
        QAction* open = Child<QAction>("popAttachments_Open");

        // The answer is queued before the trigger; with No nothing is opened and exactly one
        // question was shown.
        Platform->Platform.QueueAnswer(MsgAnswer::No);
        open->trigger();
        QVERIFY(Opened().empty());
        const auto asked = Platform->Platform.Messages();
        QCOMPARE(asked.size(), size_t(1));
        // The question starts with the quoted file name.
        QVERIFY2(asked[0].Text.find("\"run.sh\" is a script") == 0, asked[0].Text.c_str());
        // Asked again and answered Yes, the script is opened from the downloads folder.
        Platform->Platform.QueueAnswer(MsgAnswer::Yes);
        open->trigger();
        QCOMPARE(Opened(), std::vector<std::string>{AppPaths().DownloadsDir + "run.sh"});
    }

    void rightButtonShowsTheAttachmentsPopUpOnlyOverASelection()
    {
        WriteFile(AppPaths().DownloadsDir + "photo.jpg", 10);
        auto msg = PlainMessage({"see attached"});
        AddAttachmentEntry("photo.jpg", msg.get());
        Frame->show();
        Show(msg.get());
        auto* list = Child<QListWidget>("lstAttachments");
        auto* menu = Child<QMenu>("popAttachments");
        // Sends a context-menu event at the first row to the viewport, as a right click there
        // would.
        auto rightClick = [&] {
            const QPoint at = list->visualItemRect(list->item(0)).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(list->viewport(), &event);
        };
        // With no selection the pop-up stays hidden, even over an item.
        list->clearSelection();
        rightClick();
        QVERIFY(!menu->isVisible());
        list->setCurrentRow(0);
        rightClick();
        QVERIFY(menu->isVisible());
        // Open is the menu's default item.
        QCOMPARE(menu->defaultAction(), Child<QAction>("popAttachments_Open"));
        // Hidden so the pop-up does not stay open into the next test.
        menu->hide();
    }

    void saveAsCopiesTheAttachmentOverAnExistingFile()
    {
        // Binary content: a NUL, CR and LF in odd orders, a high byte; copied as it is.
        const std::string bytes("MZ\0\r\n\n\r\xff tail", 12);
        WriteBytes(AppPaths().DownloadsDir + "setup.bin", bytes);
        auto msg = PlainMessage({"see attached"});
        AddAttachmentEntry("setup.bin" + std::string(1, FieldSeparator) + "cid:bin@example.org", msg.get());
        Show(msg.get());
        Child<QListWidget>("lstAttachments")->setCurrentRow(0);
        const QString target = Data.Path() + Text("/copy.bin");
        // The target exists and is longer than the new content, so any leftover tail would show in
        // the comparison below.
        WriteBytes(target.toStdString(), "an older and longer file that must be replaced whole");

        cFileQuestion asked;
        {
            const cScopedFileNameAnswer answer(target, &asked);
            Child<QAction>("popAttachments_Save")->trigger();
        }
        QCOMPARE(asked.SuggestedName, Text("setup.bin"));
        // Saving over an existing file asks first (the dialog asks).
        QVERIFY(asked.ConfirmOverwrite);
        QCOMPARE(QByteArray::fromStdString(FileBytes(target.toStdString())), QByteArray::fromStdString(bytes));
        // The source in the downloads folder is left unchanged by the copy.
        QCOMPARE(QByteArray::fromStdString(FileBytes(AppPaths().DownloadsDir + "setup.bin")),
                 QByteArray::fromStdString(bytes));
        QVERIFY(Platform->Platform.Messages().empty());
        // Only copy.bin matches, so no temporary or backup file is left beside it.
        QCOMPARE(QDir(Data.Path()).entryList({Text("copy.bin*")}, QDir::Files | QDir::Hidden),
                 QStringList{Text("copy.bin")});
    }

    void aFailedSaveReportsNothingAndLeavesTheTargetAsItWas_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("sourceDeleted");
        // The folder does not exist, so the copy cannot be written.
        QTest::newRow("folder missing") << Text("/no such folder/copy.bin") << false;
        // A file stands where the folder should be.
        QTest::newRow("parent is a file") << Text("/plain.txt/copy.bin") << false;
        // The attachment's file is never written, so there is nothing to copy, and the existing
        // target must keep its bytes.
        QTest::newRow("attachment deleted, target kept") << Text("/kept.bin") << true;
    }
    void aFailedSaveReportsNothingAndLeavesTheTargetAsItWas()
    {
        QFETCH(QString, target);
        QFETCH(bool, sourceDeleted);
        // Rows give paths inside the data folder, which is only known at run time.
        target.prepend(Data.Path());
        const std::string downloads = AppPaths().DownloadsDir;
        if (!sourceDeleted) WriteBytes(downloads + "setup.bin", "new bytes");
        const std::string kept = "the user's own file";
        WriteBytes(Data.Path().toStdString() + "/plain.txt", kept);
        WriteBytes(Data.Path().toStdString() + "/kept.bin", kept);
        // Listed before saving, hidden entries included, so any file created or left behind shows
        // as a difference.
        const QStringList before = QDir(Data.Path()).entryList(QDir::AllEntries | QDir::Hidden);
        auto msg = PlainMessage({"see attached"});
        AddAttachmentEntry("setup.bin", msg.get());
        Show(msg.get());
        Child<QListWidget>("lstAttachments")->setCurrentRow(0);

        {
            // No question recorder is passed; only the chosen path matters here.
            const cScopedFileNameAnswer answer(target);
            Child<QAction>("popAttachments_Save")->trigger();
        }
        // A failure shows the user no message box.
        QVERIFY(Platform->Platform.Messages().empty());
        QCOMPARE(FileBytes(Data.Path().toStdString() + "/plain.txt"), kept);
        QCOMPARE(FileBytes(Data.Path().toStdString() + "/kept.bin"), kept);
        QCOMPARE(QDir(Data.Path()).entryList(QDir::AllEntries | QDir::Hidden), before);
    }

private:
    // Returns the tooltip that hovering over the widget's centre would show, or an empty string if
    // none appears.
    static QString TipOver(QWidget* widget)
    {
        QToolTip::hideText();
        // The last tooltip goes away after a short delay.
        QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000);
        const QPoint at = widget->rect().center();
        // Sends the tooltip help event directly, as Qt does for a hover.
        QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
    template <typename T>
    T* Child(const char* name) const
    {
        // qFatal ends the run at once on a wrong object name, instead of failing later on a null
        // pointer.
        T* child = Frame->findChild<T*>(Text(name));
        if (!child) qFatal("no child %s", name);
        return child;
    }
    QTextBrowser* Viewer() const { return Frame->Viewer(); }
    // A copy of the links and paths the platform was asked to open, in order.
    std::vector<std::string> Opened() const { return Platform->Platform.Opened; }

    // Clears the view before each display, so every test shows its message from the same empty
    // state.
    void Show(cMessage* msg)
    {
        Frame->ClearView(true);
        Frame->DisplayMessage(msg);
    }

    // Returns the size of the picture the viewer's document holds for a source, or an invalid size
    // if it holds none.
    QSize ImageSize(const char* source) const
    {
        const QVariant image =
            Viewer()->document()->resource(QTextDocument::ImageResource, QUrl(Text(source)));
        // Once laid out, the document keeps the decoded picture instead of the bytes.
        if (image.typeId() == QMetaType::QImage) return image.value<QImage>().size();
        if (image.typeId() == QMetaType::QPixmap) return image.value<QPixmap>().size();
        // Bytes not yet decoded are decoded here to find the size.
        if (image.typeId() == QMetaType::QByteArray) return QImage::fromData(image.toByteArray()).size();
        return {};
    }

    // Built before the frame in init and removed after it in cleanup.
    cTestDataDir Data;
    std::unique_ptr<cScopedRecordingPlatform> Platform;
    std::unique_ptr<TfraMessageFrame> Frame;
};

QTEST_MAIN(MessageFrameTest)
#include "message_frame_test.moc"
