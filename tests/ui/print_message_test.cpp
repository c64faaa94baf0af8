// Printing an article to a PDF file: the header lines with the follow-up
// line, one line per attachment with its bare file name, the wrapped body;
// the margins read as locale numbers; a bad margin prints nothing.

#include "support/TestDataDir.h"

#include "config/unitOptionKeys.h"
#include "model/unitArticle.h"
#include "support/RecordingPlatform.h"
#include "ui/unitPrintMessage.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

QString Text(const char* s) { return QString::fromUtf8(s); }

// Every test starts from this one article with fixed headers and a single body line, then adds
// only what it checks: a follow-up group, attachment entries or a long body line.
cMessageRef Article()
{
    auto msg = cMessageRef::Adopt(NewMessage(true));
    msg->Subject = "Printing test";
    msg->From = "Ann Archer <ann@example.org>";
    msg->Date = 45658.5;  // 1 January 2025, noon
    msg->Newsgroups = "alt.test";
    msg->MessageID = "<print.1@example.org>";
    *msg->Body = {"First body line."};
    return msg;
}

// The long body line: words numbered so the wrapped pieces can be found.
std::string LongLine()
{
    // Sixty numbered words and then "lastword" make a line too long for one printed line, so it
    // must wrap. The numbering lets the test check word order once the pieces are joined again.
    std::string line;
    for (int i = 1; i <= 60; ++i) line += "word" + std::to_string(i) + " ";
    line += "lastword";
    return line;
}

}

class PrintMessageTest : public QObject {
    Q_OBJECT

private slots:
    // A fresh data directory and a fresh recording platform for each test keep written files and
    // shown messages from leaking into the next test.
    void init()
    {
        QVERIFY(Data.Create());
        Platform = std::make_unique<cScopedRecordingPlatform>();
    }
    void cleanup()
    {
        Data.Remove();
        Platform.reset();
    }

    void printsHeaderAttachmentAndWrappedBodyLines()
    {
        // The text checks read the PDF through pdftotext, so without it the test is skipped rather
        // than failed.
        if (PdfToText().isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed; PDF text not checked");
        auto msg = Article();
        msg->FollowupTo = "alt.followup";
        // The name and the content id are joined by FieldSeparator, but the printed attachment
        // line shows only "picture.png". The next entry is a path, and only its bare name
        // "data.bin" is printed.
        AddAttachmentEntry("picture.png" + std::string(1, FieldSeparator) + "cid:p1@example.org", msg.get());
        AddAttachmentEntry("/elsewhere/data.bin", msg.get());
        msg->Body->push_back(LongLine());
        const QStringList lines = PrintedText(*msg);
        // The follow-up group is printed as a "Reply-To" line after the Message-ID. Next comes one
        // "N of 2" line per attachment in the order added, and then the body.
        const QStringList expected{
            Text("Subject: Printing test"),
            Text("From: Ann Archer <ann@example.org>"),
            Text("Date: 1/1/2025 12:00:00 PM"),
            Text("Newsgroups: alt.test"),
            Text("Message-ID: <print.1@example.org>"),
            Text("Reply-To: alt.followup"),
            Text("Attachment 1 of 2: picture.png"),
            Text("Attachment 2 of 2: data.bin"),
            Text("First body line."),
        };
        // Only the leading lines are compared exactly, because where the long line breaks depends
        // on the page width.
        QCOMPARE(lines.mid(0, expected.size()), expected);
        // The long line goes on over further lines, its words in order.
        const QStringList rest = lines.mid(expected.size());
        QVERIFY2(rest.size() >= 2, qPrintable(rest.join(QLatin1Char('|'))));
        QVERIFY(rest.first().startsWith(Text("word1 word2 ")));
        QVERIFY(rest.last().endsWith(Text("lastword")));
        // Joining the pieces with spaces and simplifying must give back the original line, so
        // wrapping neither drops nor reorders words.
        QCOMPARE(rest.join(QLatin1Char(' ')).simplified(), QString::fromStdString(LongLine()));
    }

    void withoutAttachmentsTheBodyFollowsTheMessageId()
    {
        if (PdfToText().isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed; PDF text not checked");
        auto msg = Article();
        const QStringList lines = PrintedText(*msg);
        // Skipping the first four lines (Subject, From, Date, Newsgroups) shows that with no
        // follow-up and no attachments the body comes right after the Message-ID.
        QCOMPARE(lines.mid(4), QStringList({Text("Message-ID: <print.1@example.org>"), Text("First body line.")}));
    }

    void marginsAreLocaleNumbersInCentimetres_data()
    {
        QTest::addColumn<char>("separator");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QMarginsF>("expected");  // left, top, right, bottom in mm
        // Margins are written in centimetres and read back in millimetres. Here "2.5" gives a top
        // of 25 and "1" gives a left of 10. In the comma row " 0,75 " gives 7.5, so surrounding
        // spaces are accepted.
        QTest::newRow("dot") << '.' << Text("2.5") << Text("1") << QMarginsF(10, 25, 10, 10);
        QTest::newRow("comma locale") << ',' << Text("2,5") << Text(" 0,75 ") << QMarginsF(7.5, 25, 10, 10);
    }
    void marginsAreLocaleNumbersInCentimetres()
    {
        QFETCH(char, separator);
        QFETCH(QString, top);
        QFETCH(QString, left);
        QFETCH(QMarginsF, expected);
        // The print code reads the margin strings with this separator, so "2,5" parses only in the
        // comma row.
        Platform->Platform.LocaleFormats.DecimalSeparator = separator;
        OptionKeys::TopMargin.Write(top.toStdString());
        OptionKeys::LeftMargin.Write(left.toStdString());
        // RightMargin and BottomMargin stay unset: "1.00", read with a dot in any locale.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Data.Path() + Text("/margins.pdf"));
        auto msg = Article();
        QVERIFY(PrintMessageTo(*msg, printer));
        const QMarginsF margins = printer.pageLayout().margins(QPageLayout::Millimeter);
        // A tolerance of 0.01 mm allows for rounding in the conversion to page units.
        QVERIFY2(std::abs(margins.left() - expected.left()) < 0.01, qPrintable(QString::number(margins.left())));
        QVERIFY2(std::abs(margins.top() - expected.top()) < 0.01, qPrintable(QString::number(margins.top())));
        QVERIFY(std::abs(margins.right() - expected.right()) < 0.01);
        QVERIFY(std::abs(margins.bottom() - expected.bottom()) < 0.01);
        QVERIFY(Platform->Platform.Messages().empty());
    }

    void aMarginThatIsNoNumberPrintsNothing_data()
    {
        QTest::addColumn<QString>("margin");
        // Letters, a number with a unit after it, a negative value and an empty string must each
        // be refused.
        QTest::newRow("letters") << Text("abc");
        QTest::newRow("trailing text") << Text("2cm");
        QTest::newRow("negative") << Text("-1");
        QTest::newRow("empty") << QString();
    }
    void aMarginThatIsNoNumberPrintsNothing()
    {
        QFETCH(QString, margin);
        // Only the bottom margin is bad while the others keep their defaults, so the refusal comes
        // from this one value.
        OptionKeys::BottomMargin.Write(margin.toStdString());
        const QString pdf = Data.Path() + Text("/bad.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        auto msg = Article();
        // A refused margin makes PrintMessageTo return false before anything is written, so no PDF
        // file exists afterwards.
        QVERIFY(!PrintMessageTo(*msg, printer));
        QVERIFY(!QFile::exists(pdf));
        const auto shown = Platform->Platform.Messages();
        QCOMPARE(shown.size(), size_t(1));
        // The message must begin with the quoted bad value, which is why the position found is
        // compared with 0.
        QVERIFY2(shown[0].Text.find("'" + margin.toStdString() + "' is not a valid floating point value") == 0,
                 shown[0].Text.c_str());
        QCOMPARE(shown[0].Icon, MsgIcon::Error);
    }

private:
    // The PDF's text lines, blank ones dropped.
    static QString PdfToText() { return QStandardPaths::findExecutable(Text("pdftotext")); }

    // The PDF's text goes to standard output through the "-" argument. On failure a single
    // explanatory line is returned, so the comparison in the test shows the cause.
    QStringList PrintedText(const cMessage& msg)
    {
        const QString pdftotext = PdfToText();
        const QString pdf = Data.Path() + Text("/message.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        if (!PrintMessageTo(msg, printer)) return {Text("print failed")};
        QProcess process;
        process.start(pdftotext, {pdf, Text("-")});
        if (!process.waitForFinished(30000)) return {Text("pdftotext did not finish")};
        QStringList lines;
        for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty() && line != Text("\f")) lines << line.trimmed();
        return lines;
    }

    cTestDataDir Data;
    // The platform is held by pointer so that init can make a new one for each test and cleanup
    // can end it.
    std::unique_ptr<cScopedRecordingPlatform> Platform;
};

QTEST_MAIN(PrintMessageTest)
#include "print_message_test.moc"
