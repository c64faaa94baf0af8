// The options dialog: what it shows on a first run, the prefixes that keep
// their trailing blank, numbers, margins and header lines refused with a
// message (nothing written then), "&Cancel" keeping only the page, the file
// read back after a restart, the panels and buttons; and, through the main
// window's "&Options" command, every open window taking the new values at
// once without a missing body being fetched.

#include "ui/MainWindowTestEnv.h"
#include "ui/ReadingArticles.h"

#include "compose/unitCompose.h"
#include "config/unitIniFile.h"
#include "support/FileNameAnswer.h"
#include "support/ModalAnswer.h"
#include "windows/unitOptions.h"
#include "windows/unitOptionsPanels.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFile>
#include <QFontDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>

using namespace mainwindowtest;

namespace {

// Reads the whole file, or yields the marker "<missing>" when it cannot be opened. A file that was
// never written therefore differs from one written empty, and the header checks depend on that
// difference.
QByteArray FileBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Truncates any earlier content before writing. If the open fails, QVERIFY returns from this
// helper only, so the calling test goes on and fails at its later comparison.
void WriteFile(const std::string& path, const QByteArray& bytes)
{
    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// Each slot gets a fresh test environment from init() and gives it back in cleanup(), so options
// written by one test do not leak into the next.
class OptionsTest : public QObject {
    Q_OBJECT

    template <typename T>
    static T* Child(const QObject* dialog, const char* name)
    {
        // findChild searches the whole widget tree by object name. A control that is not found
        // ends the run with its name, rather than leaving a null pointer to crash a later call.
        auto* child = dialog->findChild<T*>(Text(name));
        if (!child) qFatal("no control %s", name);
        return child;
    }
    static QLineEdit* Edit(const TfrmOptions& d, const char* name) { return Child<QLineEdit>(&d, name); }
    static QCheckBox* Check(const TfrmOptions& d, const char* name) { return Child<QCheckBox>(&d, name); }
    static void Click(const TfrmOptions& d, const char* button)
    {
        QTest::mouseClick(Child<QPushButton>(&d, button), Qt::LeftButton);
    }
    // The whole text of the open options file, so tests can search it for exact lines or compare
    // it verbatim before and after.
    static std::string Options() { return OptionsFile()->Text(); }
    // A data directory without an options file, as on a first run.
    void FreshDataDir()
    {
        // Removing and then recreating the directory leaves it empty, so nothing written by an
        // earlier step survives.
        Env.Data.Remove();
        QVERIFY(Env.Data.Create());
    }

private slots:
    void init() { Env.Init(); }
    void cleanup() { Env.Cleanup(); }

    void firstRunShowsTheDefaults()
    {
        FreshDataDir();
        // Confirms that no options file exists, so every value checked below comes from the
        // dialog's defaults and not from a file.
        QVERIFY(!QFile::exists(QString::fromStdString(AppPaths().OptionsFile)));
        // Empty hooks: this dialog needs none of the callbacks.
        TfrmOptions dialog({});
        QCOMPARE(dialog.windowTitle(), Text("Tidora options"));
        // No page index is stored yet, so the dialog opens on the first tab.
        QCOMPARE(Child<QTabWidget>(&dialog, "PageControl")->currentIndex(), 0);
        QCOMPARE(Edit(dialog, "edtReplyPrefix")->text(), Text("Re: "));
        QCOMPARE(Edit(dialog, "edtForwardPrefix")->text(), Text("Fw: "));
        QCOMPARE(Edit(dialog, "edtReplyLine")->text(), Text("$a wrote:"));
        QCOMPARE(Edit(dialog, "edtWrapColumn")->text(), Text("72"));
        QCOMPARE(Edit(dialog, "edtQuotedLinesLimit")->text(), Text("6"));
        QCOMPARE(Edit(dialog, "edtTopMargin")->text(), Text("1"));
        QCOMPARE(Edit(dialog, "edtRightMargin")->text(), Text("1"));
        // Each pair holds a check box's object name and its expected state; QVERIFY2 prints the
        // name of the box that differs.
        const std::pair<const char*, bool> boxes[] = {
            {"chkConvertToHTML", true},   {"chkAutoWrap", true},         {"chkLimitQuotedLines", false},
            {"chkFetchHeadersOnEnter", true}, {"chkFetchUnreadBody", true}, {"chkMarkGroupRead", false},
            {"chkUseCustomBrowser", false}, {"chkPrintingCustomFont", false},
            // The compose window's default is off; the dialog shows it on.
            {"chkInsertSignature", true}, {"chkInsertQuoted", true},     {"chkSpellCheck", true},
            {"chkAddAppID", true},
        };
        for (const auto& [name, checked] : boxes) QVERIFY2(Check(dialog, name)->isChecked() == checked, name);
        // The raw integers the colour panels hold, compared as numbers exactly as stored.
        const std::pair<const char*, int32_t> colours[] = {
            {"pnlSingleQuoteColor", 3827653}, {"pnlDoubleQuoteColor", 10485760},
            {"pnlLinkColor", 16711680},       {"pnlDateColor", 8421376},
            {"pnlSubjectColor", 0},           {"pnlHeaderColor", 15724527},
            {"pnlMessageBackgroundColor", -2147483643}, {"pnlSignatureColor", 4227200},
        };
        for (const auto& [name, value] : colours) QCOMPARE(Child<cColourPanel>(&dialog, name)->StoredValue(), value);
        // With no headers file on disk, the additional headers memo starts empty.
        QCOMPARE(Child<QPlainTextEdit>(&dialog, "memHeaders")->toPlainText(), QString());
    }

    // The edit shows the quotes after Apply; the file keeps the blank.
    void aPrefixEndingInABlankIsQuotedAndReadsBackWithIt()
    {
        TfrmOptions dialog({});
        // "Re: " ends in a blank and "Fwd:" does not; only the first one gets quoted.
        Edit(dialog, "edtReplyPrefix")->setText(Text("Re: "));
        Edit(dialog, "edtForwardPrefix")->setText(Text("Fwd:"));
        Click(dialog, "btnApply");
        // After Apply the edit holds the quoted form, including the quote characters.
        QCOMPARE(Edit(dialog, "edtReplyPrefix")->text(), Text("\"Re: \""));
        QCOMPARE(Edit(dialog, "edtForwardPrefix")->text(), Text("Fwd:"));
        // The file line carries the quotes and the CRLF ending, while Read() below returns the
        // text without them.
        QVERIFY(Options().find("ReplyPrefix=\"Re: \"\r\n") != std::string::npos);
        QVERIFY(Options().find("ForwardPrefix=Fwd:\r\n") != std::string::npos);
        QCOMPARE(OptionKeys::ReplyPrefix.Read(), std::string("Re: "));
        QCOMPARE(ReplyPrefixForCompose(), std::string("Re: "));
        // Applying again leaves the quoted text as it is.
        Click(dialog, "btnApply");
        QCOMPARE(OptionKeys::ReplyPrefix.Read(), std::string("Re: "));

        // A new dialog reads the file again and shows the prefix without quotes.
        TfrmOptions again({});
        QCOMPARE(Edit(again, "edtReplyPrefix")->text(), Text("Re: "));
    }

    // Each bad value is refused with a message that names it, the dialog
    // turns to the page that holds it, and neither file changes.
    void badNumbersMarginsAndHeaderLinesAreRefusedAndNothingIsWritten()
    {
        // One refused input: the control to type into, the text typed, the page the dialog must
        // turn to, and the exact message expected.
        struct Case {
            const char* Control;
            const char* Typed;
            int Page;
            const char* Message;
        };
        // The limits can be read from the messages: "5" is below the wrap minimum of 20, "0" is
        // below the quoted-lines minimum of 1, and "25" is above the margin maximum of 10. On the
        // last line, the header name "X Bad" contains a blank.
        const Case cases[] = {
            {"edtWrapColumn", "abc", 0,
             "The wrap width must be a whole number from 20 to 998 (characters per line); \"abc\" is not."},
            {"edtWrapColumn", "5", 0,
             "The wrap width must be a whole number from 20 to 998 (characters per line); \"5\" is not."},
            {"edtQuotedLinesLimit", "0", 0,
             "The quoted lines limit must be a whole number from 1 to 9999 (lines); \"0\" is not."},
            {"edtBottomMargin", "abc", 0,
             "The bottom margin must be a number of centimetres from 0 to 10; \"abc\" is not."},
            {"edtLeftMargin", "25", 0,
             "The left margin must be a number of centimetres from 0 to 10; \"25\" is not."},
            {"memHeaders", "X-Ok: 1\nX Bad: 2", 3,
             "Line 2 of the additional headers is refused: \"X Bad\" is not a valid header name.\n\"X Bad: 2\""},
        };
        // Gives the options file a non-default value and the headers file known bytes, so any
        // write caused by a refusal would show up as a change.
        OptionKeys::WrapColumnSize.Write(80);
        WriteFile(AppPaths().HeadersFile, "X-Old: 1\r\n");
        // Snapshot of the options file text, compared after every case.
        const std::string options = Options();
        for (const Case& c : cases) {
            // Counts messages before this case, so each case must add exactly one.
            const size_t shown = Env.Platform->Messages().size();
            TfrmOptions dialog({});
            // Starts every case on page 1, which no case expects, so the turn to the page holding
            // the bad value can be observed.
            Child<QTabWidget>(&dialog, "PageControl")->setCurrentIndex(1);
            // The headers memo is a QPlainTextEdit and the other controls are QLineEdits, so the
            // memo is looked for first.
            if (auto* memo = dialog.findChild<QPlainTextEdit*>(Text(c.Control))) memo->setPlainText(Text(c.Typed));
            else Edit(dialog, c.Control)->setText(Text(c.Typed));
            // The dialog is shown so that isVisible() can tell a refusal, which keeps it open,
            // from an accepted OK.
            dialog.show();
            Click(dialog, "btnOK");
            QVERIFY2(dialog.isVisible(), c.Typed);
            QCOMPARE(Env.Platform->Messages().size(), shown + 1);
            QCOMPARE(Env.Platform->Messages().back().Text, std::string(c.Message));
            QCOMPARE(Child<QTabWidget>(&dialog, "PageControl")->currentIndex(), c.Page);
            QCOMPARE(Options(), options);
            QCOMPARE(FileBytes(AppPaths().HeadersFile), QByteArray("X-Old: 1\r\n"));
            // Hidden before the next case; the dialog itself is destroyed when the loop body ends.
            dialog.hide();
        }
    }

    void emptyNumbersTakeTheDefaultAndGoodValuesAreWritten()
    {
        TfrmOptions dialog({});
        // An empty wrap column falls back to 72. The edit shows 72 and 72 is written, with no
        // message.
        Edit(dialog, "edtWrapColumn")->setText(Text(""));
        Edit(dialog, "edtQuotedLinesLimit")->setText(Text("12"));
        // Margins are stored as strings, so "2.5" reads back as the same text.
        Edit(dialog, "edtTopMargin")->setText(Text("2.5"));
        // The blank line and the trailing newline are dropped; each remaining header line is
        // written with CRLF.
        Child<QPlainTextEdit>(&dialog, "memHeaders")->setPlainText(Text("X-A: 1\n\nOrganization: Home\n"));
        Click(dialog, "btnApply");
        QVERIFY(Env.Platform->Messages().empty());
        QCOMPARE(Edit(dialog, "edtWrapColumn")->text(), Text("72"));
        QCOMPARE(OptionKeys::WrapColumnSize.Read(), 72);
        QCOMPARE(OptionKeys::QuotedLinesLimit.Read(), 12);
        QCOMPARE(OptionKeys::TopMargin.Read(), std::string("2.5"));
        QCOMPARE(FileBytes(AppPaths().HeadersFile), QByteArray("X-A: 1\r\nOrganization: Home\r\n"));

        // Clearing the memo writes an empty headers file rather than removing it, so FileBytes
        // returns no bytes instead of "<missing>".
        Child<QPlainTextEdit>(&dialog, "memHeaders")->clear();
        Click(dialog, "btnApply");
        QCOMPARE(FileBytes(AppPaths().HeadersFile), QByteArray());
    }

    void cancelWritesOnlyThePageIndex()
    {
        // Starts without an options file, so any key found afterwards must have been written by
        // Cancel.
        FreshDataDir();
        {
            TfrmOptions dialog({});
            Edit(dialog, "edtWrapColumn")->setText(Text("100"));
            Check(dialog, "chkConvertToHTML")->setChecked(false);
            Child<QPlainTextEdit>(&dialog, "memHeaders")->setPlainText(Text("X-A: 1"));
            Child<QTabWidget>(&dialog, "PageControl")->setCurrentIndex(2);
            dialog.show();
            Click(dialog, "btnCancel");
            QVERIFY(!dialog.isVisible());
        }
        // Exactly one section holding exactly one key; neither the wrap width nor the HTML box nor
        // the headers reached disk.
        QCOMPARE(OptionsFile()->ReadSections(), (cStringList{"Options"}));
        QCOMPARE(OptionsFile()->ReadSection("Options"), (cStringList{"LastSelectedPageIndex"}));
        QCOMPARE(OptionKeys::LastSelectedPageIndex.Read(), 2);
        QVERIFY(!QFile::exists(QString::fromStdString(AppPaths().HeadersFile)));
        TfrmOptions again({});
        // The page index kept by Cancel decides the tab a new dialog opens on.
        QCOMPARE(Child<QTabWidget>(&again, "PageControl")->currentIndex(), 2);
    }

    // A file written by hand in the options file's format is shown as it
    // stands, and OK without a change keeps each of its lines byte for byte,
    // font colours included (the font dialog does not choose them).
    void optionsSurviveARestartByteForByte()
    {
        // A hand-written file in the expected format: CRLF line ends, quoted prefix, a margin
        // written as "1.50", and a font section that includes a colour.
        const QByteArray written =
            "[Message]\r\nReplyPrefix=\"Re: \"\r\nForwardPrefix=AW:\r\nWrapColumnSize=64\r\n"
            "ReplyLine=$a wrote on $d:\r\nAutoWrapMessage=0\r\n"
            "[Options]\r\nConvertToHTML=0\r\nQuotedLinesLimit=9\r\nCustomBrowserPath=/usr/bin/www\r\n"
            "[Printing]\r\nTopMargin=1.50\r\n"
            "[Colours]\r\nSingleQuote=255\r\nMessageBackground=-2147483643\r\n"
            "[MsgFont]\r\nName=DejaVu Sans\r\nSize=11\r\nColour=255\r\nCharset=0\r\nBold=1\r\nItalic=0\r\n"
            "Underline=0\r\n";
        FreshDataDir();
        WriteFile(AppPaths().OptionsFile, written);
        // Closing and reopening makes the options file read these bytes from disk.
        CloseOptionsFile();
        OpenOptionsFile(AppPaths().OptionsFile);
        {
            TfrmOptions dialog({});
            QCOMPARE(Edit(dialog, "edtReplyPrefix")->text(), Text("Re: "));
            QCOMPARE(Edit(dialog, "edtForwardPrefix")->text(), Text("AW:"));
            QCOMPARE(Edit(dialog, "edtWrapColumn")->text(), Text("64"));
            QCOMPARE(Edit(dialog, "edtReplyLine")->text(), Text("$a wrote on $d:"));
            // The margin is shown as "1.50", exactly as written, and not as 1.5.
            QCOMPARE(Edit(dialog, "edtTopMargin")->text(), Text("1.50"));
            QVERIFY(!Check(dialog, "chkConvertToHTML")->isChecked());
            QCOMPARE(Child<cColourPanel>(&dialog, "pnlSingleQuoteColor")->StoredValue(), 255);
            QCOMPARE(Child<cFontPanel>(&dialog, "pnlMsgFont")->Stored().Name, std::string("DejaVu Sans"));
            QVERIFY(Child<cFontPanel>(&dialog, "pnlMsgFont")->font().bold());
            dialog.show();
            // OK with nothing changed; the dialog writes its values back over the file.
            Click(dialog, "btnOK");
            QVERIFY(!dialog.isVisible());
        }
        // Restart: the file is opened again from disk.
        CloseOptionsFile();
        OpenOptionsFile(AppPaths().OptionsFile);
        const QByteArray after = FileBytes(AppPaths().OptionsFile);
        // The file is split on '\n', so each piece keeps its '\r'. Every non-empty piece, with its
        // newline added back, must appear somewhere in the new file. The check ignores line order
        // and allows extra keys.
        for (const QByteArray& line : written.split('\n'))
            if (!line.isEmpty()) QVERIFY2(after.contains(line + '\n'), line.constData());
        QCOMPARE(OptionKeys::ReplyPrefix.Read(), std::string("Re: "));
        TfrmOptions again({});
        QCOMPARE(Edit(again, "edtReplyPrefix")->text(), Text("Re: "));
        QCOMPARE(Edit(again, "edtWrapColumn")->text(), Text("64"));
    }

    void panelsTakeAColourOrFontOnlyWhenConfirmed()
    {
        TfrmOptions dialog({});
        // Shown first so the panels can open their own modal dialogs from a click.
        dialog.show();
        auto* colour = Child<cColourPanel>(&dialog, "pnlSignatureColor");
        {
            // cModalAnswer acts on the next QColorDialog that opens; rejecting it must leave the
            // stored value as it was.
            const cModalAnswer<QColorDialog> answer([](QColorDialog* d) { d->reject(); });
            QTest::mouseClick(colour, Qt::LeftButton);
            QVERIFY(answer.Answered());
        }
        // 4227200 is the default shown by the first-run test, left unchanged by the rejected
        // dialog.
        QCOMPARE(colour->StoredValue(), 4227200);
        {
            const cModalAnswer<QColorDialog> answer([](QColorDialog* d) {
                d->setCurrentColor(QColor(0x11, 0x22, 0x33));
                d->accept();
            });
            QTest::mouseClick(colour, Qt::LeftButton);
            QVERIFY(answer.Answered());
        }
        // The colour chosen as red 0x11, green 0x22, blue 0x33 is stored as 0x332211, with red in
        // the low byte.
        QCOMPARE(colour->StoredValue(), 0x332211);

        auto* font = Child<cFontPanel>(&dialog, "pnlMainWndFont");
        cStoredFont stored = font->Stored();
        // Gives the font a colour before the font dialog opens; the dialog does not offer a
        // colour, so 255 must survive the choice.
        stored.Colour = 255;
        font->SetStored(stored);
        {
            const cModalAnswer<QFontDialog> answer([](QFontDialog* d) {
                QFont chosen(Text("DejaVu Serif"), 14);
                chosen.setItalic(true);
                d->setCurrentFont(chosen);
                d->accept();
            });
            QTest::mouseClick(font, Qt::LeftButton);
            QVERIFY(answer.Answered());
        }
        // Size and italic come from the font chosen in the dialog; the font panel also displays
        // the chosen size.
        QCOMPARE(font->Stored().Size, 14);
        QVERIFY(font->Stored().Italic);
        QCOMPARE(font->font().pointSize(), 14);
        Click(dialog, "btnOK");
        QCOMPARE(OptionKeys::SignatureColour.Read(), 0x332211);
        // The interface font panel is written to the "InterfaceFont" section, keeping colour 255
        // alongside the new size and italic.
        QCOMPARE(OptionsFile()->ReadInteger("InterfaceFont", "Size", 0), 14);
        QCOMPARE(OptionsFile()->ReadInteger("InterfaceFont", "Colour", 0), 255);
        QVERIFY(OptionsFile()->ReadBool("InterfaceFont", "Italic", false));
    }

    void signatureAndBrowserButtons()
    {
        QWidget* signatureParent = nullptr;
        cOptionsHooks hooks;
        // Records the parent the dialog passes to the hook, so the test can check which window the
        // signature editor belongs to.
        hooks.EditSignature = [&](QWidget* parent) { signatureParent = parent; };
        TfrmOptions dialog(hooks);
        QCOMPARE(Child<QPushButton>(&dialog, "btnEditSignature")->text(), Text("&Signature"));
        dialog.show();
        // The signature button is clicked with page 1 showing.
        Child<QTabWidget>(&dialog, "PageControl")->setCurrentIndex(1);
        Click(dialog, "btnEditSignature");
        QCOMPARE(signatureParent, &dialog);

        Child<QTabWidget>(&dialog, "PageControl")->setCurrentIndex(0);
        // Filled in by the scoped answer with the kind of file question the dialog asked.
        cFileQuestion asked;
        {
            // An empty answer stands for a cancelled file dialog; the browser path edit must stay
            // empty.
            const cScopedFileNameAnswer cancelled(QString(), &asked);
            Click(dialog, "btnPromptBrowserEXE");
        }
        QCOMPARE(Edit(dialog, "edtBrowserPath")->text(), QString());
        QCOMPARE(asked.Kind, cFileQuestion::OpenExisting);
        {
            // A chosen path goes straight into the browser path edit.
            const cScopedFileNameAnswer chosen(Text("/usr/bin/www-browser"));
            Click(dialog, "btnPromptBrowserEXE");
        }
        QCOMPARE(Edit(dialog, "edtBrowserPath")->text(), Text("/usr/bin/www-browser"));
    }

    void optionsCommandIsInTheFileMenuAndOnTheToolbar()
    {
        // Opens the main window, whose actions are looked up by object name.
        Env.Open();
        QAction* options = Env.Action("actOptions");
        QCOMPARE(options->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
        // The first menu of the menu bar holds the command.
        QVERIFY(Env.Main->menuBar()->actions().first()->menu()->actions().contains(options));
        // findChild returns the first toolbar found; it must carry the same action.
        QVERIFY(Env.Main->findChild<QToolBar*>()->actions().contains(options));
    }

    // OK with "ConvertToHTML" off shows the message on screen again at once
    // as plain text; the fonts reach the list and an open compose window.
    void okAppliesToEveryOpenWindowAtOnce()
    {
        Env.AddAccount("srv", 0);
        const std::string path = GroupStorePath("srv", "alt.test");
        // Two stored articles; the first one's body has a quote marker and a link, so HTML
        // rendering produces an href.
        Store(path, {{1, "links", true, "> quoted, see http://example.org/page"}, {2, "other", true, "other"}});
        Env.OpenActive();
        Env.SelectFolder(path);
        Env.Focus(2);
        Env.Focus(1);
        QVERIFY(Env.Frame()->Shown());
        // With the default ConvertToHTML on, the link is rendered as an anchor before the options
        // change.
        QVERIFY(Env.Frame()->Viewer()->toHtml().contains(Text("href=")));
        // A QPointer becomes null if the compose window is deleted, which the check after close
        // relies on.
        QPointer<TfrmCompose> compose = OpenComposeWindow(cmNew, nullptr);
        QVERIFY(compose);

        // Runs when the modal options dialog opens from the action. It turns HTML off, sets the
        // list font to 13 and the message font to 15, then clicks OK.
        const cModalAnswer<TfrmOptions> answer([](TfrmOptions* d) {
            Check(*d, "chkConvertToHTML")->setChecked(false);
            auto* list = Child<cFontPanel>(d, "pnlMainWndFont");
            cStoredFont font = list->Stored();
            font.Size = 13;
            list->SetStored(font);
            auto* msg = Child<cFontPanel>(d, "pnlMsgFont");
            font = msg->Stored();
            font.Size = 15;
            msg->SetStored(font);
            Click(*d, "btnOK");
        });
        Env.Action("actOptions")->trigger();
        QVERIFY(answer.Answered());
        QVERIFY(Env.Frame()->Shown());
        // The same body is shown again at once, now as plain text with no anchor.
        QVERIFY(Env.Frame()->Viewer()->toPlainText().contains(Text("> quoted, see http://example.org/page")));
        QVERIFY(!Env.Frame()->Viewer()->toHtml().contains(Text("href=")));
        QCOMPARE(Env.Messages()->font().pointSize(), 13);
        QCOMPARE(Env.Frame()->Viewer()->font().pointSize(), 17);  // plain text: two points larger
        QCOMPARE(compose->Editor()->font().pointSize(), 15);
        compose->close();
        // Closing may delete the window later, so the test waits for it to be either gone or
        // hidden.
        QTRY_VERIFY(compose.isNull() || !compose->isVisible());
    }

    // No server is set up: a fetch would be a task. The focused row has no
    // body and nothing is on screen; applying must not fetch it.
    void applyNeverFetchesAMissingBody()
    {
        // Turned off so that focusing a row without a body does not start a fetch by itself.
        OptionKeys::FetchUnreadBodyOnSelect.Write(false);
        Env.AddAccount("srv", 0);
        const std::string path = GroupStorePath("srv", "alt.test");
        // Row 2 is stored without a body, so nothing can be displayed for it.
        Store(path, {{1, "with body", true, "stored text"}, {2, "no body", false}});
        Env.OpenActive();
        Env.SelectFolder(path);
        Env.Focus(2);
        QVERIFY(!Env.Frame()->Shown());
        // No task is running before Apply, so any task found afterwards was started by
        // ApplyOptions().
        QVERIFY(!Env.Main->TasksRunning());

        // Called directly on the main window, without going through the dialog.
        Env.Main->ApplyOptions();
        QVERIFY(!Env.Main->TasksRunning());
        QVERIFY(!Env.Frame()->Shown());
        // The row is still unread, because applying did not open or fetch it.
        QCOMPARE(int(Env.Record(2)->Read), 0);
    }

private:
    cMainWindowEnv Env;
};

QTEST_MAIN(OptionsTest)
#include "options_test.moc"
