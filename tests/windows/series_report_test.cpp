// The binary series report: one line per part with its status and a tick
// for each part found, boxes the user cannot change, the copy to clipboard,
// and the window size kept in the options file.

#include "support/DialogChecks.h"
#include "support/TestDataDir.h"

#include "model/unitArticle.h"
#include "windows/unitBinarySeriesReport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

namespace {

// Latin-1 conversion is enough for the ASCII texts these tests compare.
QString Q(const char* text) { return QString::fromLatin1(text); }

// A series of five parts whose parts 2 and 4 were never seen.
cMessageRef FivePartsTwoAndFourMissing()
{
    // Adopt takes the newly made message into the reference.
    cMessageRef msg = cMessageRef::Adopt(NewMessage(false));
    msg->Subject = "Harbour at dusk - \"dusk.jpg\" yEnc";
    // One entry per part: -1 marks a part never seen. Part 3's 0 is still counted as found, as the
    // loop below checks.
    msg->SeriesParts = {101, -1, 0, -1, 105};
    return msg;
}

// Clicks the check box of the list's row, where the style draws it.
void ClickBox(QListWidget* list, int row)
{
    // Builds the style option the view would use, so the style returns the rectangle of the check
    // indicator; a click at the row's centre would miss the box.
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualItemRect(list->item(row));
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    const QRect box =
        list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    // The click goes to the viewport, which receives the list's mouse events.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
}

}  // namespace

class SeriesReportTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(Data.Create()); }
    void cleanup() { Data.Remove(); }

    void listsEveryPartWithItsStatusAndTick()
    {
        const cMessageRef msg = FivePartsTwoAndFourMissing();
        TfrmBinarySeriesReport report(*msg);
        QCOMPARE(report.windowTitle(), Q("Binary series report"));
        QCOMPARE(report.findChild<QLabel*>(Q("Label1"))->text(),
                 Q("Part by part listing of a binary series:"));
        // The subject label carries a leading blank before the subject.
        QCOMPARE(report.findChild<QLabel*>(Q("lblSubject"))->text(),
                 Q(" Harbour at dusk - \"dusk.jpg\" yEnc"));
        QCOMPARE(report.findChild<QPushButton*>(Q("btnCopyToClipboard"))->text(),
                 Q("&Copy to clipboard"));

        const auto* list = report.findChild<QListWidget*>(Q("lstParts"));
        // Rows are numbered from 1 as "n/total", followed by "present" or "not found".
        const char* lines[] = {"1/5 present", "2/5 not found", "3/5 present", "4/5 not found",
                               "5/5 present"};
        QCOMPARE(list->count(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(list->item(i)->text(), Q(lines[i]));
            // Part 3's article number is 0: still an article, still ticked.
            const bool found = i % 2 == 0;
            QCOMPARE(list->item(i)->checkState(), found ? Qt::Checked : Qt::Unchecked);
        }
    }

    void aSeriesWithoutPartsListsNothing()
    {
        cMessageRef msg = cMessageRef::Adopt(NewMessage(false));
        msg->Subject = "empty";
        TfrmBinarySeriesReport report(*msg);
        QCOMPARE(report.findChild<QListWidget*>(Q("lstParts"))->count(), 0);
        // With no parts, the clipboard text is the subject line and its CRLF alone.
        QCOMPARE(report.ClipboardText(), Q("empty\r\n"));
    }

    // A subject is shown as written, and a long one does not widen the window.
    void subjectsAreShownAsPlainTextWithinTheWindow()
    {
        cMessageRef msg = cMessageRef::Adopt(NewMessage(false));
        // Markup characters and 2000 extra characters test both how the text is shown and the
        // window width.
        msg->Subject = "<b>Tom & Jerry</b> " + std::string(2000, 'x');
        msg->SeriesParts = {7};
        TfrmBinarySeriesReport report(*msg);
        report.show();
        QVERIFY(QTest::qWaitForWindowExposed(&report));
        // The window keeps its size of 475 by 353 despite the long subject.
        QCOMPARE(report.size(), QSize(475, 353));
        const auto* subject = report.findChild<QLabel*>(Q("lblSubject"));
        // Plain text format shows the tags literally instead of rendering bold.
        QCOMPARE(subject->textFormat(), Qt::PlainText);
        QVERIFY(report.ClipboardText().startsWith(Q("<b>Tom & Jerry</b> xxx")));
    }

    // The box flips (the list reports the change) and is put back at once.
    void clickingABoxDoesNotChangeIt()
    {
        const cMessageRef msg = FivePartsTwoAndFourMissing();
        TfrmBinarySeriesReport report(*msg);
        report.show();
        QVERIFY(QTest::qWaitForWindowExposed(&report));
        auto* list = report.findChild<QListWidget*>(Q("lstParts"));
        // Records every itemChanged signal the list emits.
        QSignalSpy changes(list, &QListWidget::itemChanged);

        ClickBox(list, 0);
        ClickBox(list, 1);
        // Each click may emit for the flip and again for the restore, so only a lower bound is
        // checked.
        QVERIFY(changes.count() >= 2);
        // Row 0 (found) stays checked and row 1 (missing) stays unchecked after the clicks.
        QCOMPARE(list->item(0)->checkState(), Qt::Checked);
        QCOMPARE(list->item(1)->checkState(), Qt::Unchecked);

        // The keyboard's space toggles a box too.
        list->setCurrentRow(3);
        // Space toggles the current row's box, which must also be put back.
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(list->item(3)->checkState(), Qt::Unchecked);
        list->setCurrentRow(4);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(list->item(4)->checkState(), Qt::Checked);
        QVERIFY(changes.count() >= 4);
    }

    void copyGivesTheSubjectAndEveryLineEachEndedByCrLf()
    {
        const cMessageRef msg = FivePartsTwoAndFourMissing();
        TfrmBinarySeriesReport report(*msg);
        // Cleared first, so the text compared below can only come from this click.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(report.findChild<QPushButton*>(Q("btnCopyToClipboard")), Qt::LeftButton);
        const QString expected = Q("Harbour at dusk - \"dusk.jpg\" yEnc\r\n"
                                   "1/5 present\r\n2/5 not found\r\n3/5 present\r\n"
                                   "4/5 not found\r\n5/5 present\r\n");
        // ClipboardText() and the system clipboard must agree.
        QCOMPARE(report.ClipboardText(), expected);
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    }

    void closeIsTheDefaultAndEndsTheWindow()
    {
        const cMessageRef msg = FivePartsTwoAndFourMissing();
        TfrmBinarySeriesReport report(*msg);
        // The shared check covers Close being the default button and ending the window.
        CheckCloseIsDefaultAndEnds(report);
    }

    void theSizeIsRestoredAndStoredButNotThePosition()
    {
        const cMessageRef msg = FivePartsTwoAndFourMissing();
        // A factory makes a new window for each step. The first size matches the default seen
        // above; the options key is "BinarySeriesReportWnd".
        CheckSizeKeptButNotPosition([&msg] { return std::make_unique<TfrmBinarySeriesReport>(*msg); },
                                    "BinarySeriesReportWnd", QSize(475, 353), QSize(612, 388));
    }

private:
    // A data directory made before each test and removed after it.
    cTestDataDir Data;
};

QTEST_MAIN(SeriesReportTest)
#include "series_report_test.moc"
