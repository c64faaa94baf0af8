// The message properties window: its captions and values, the size text,
// the date in the locale's short formats, the header lines (none for a
// record never loaded), the title kept centred, and the size kept in the
// options file.

#include "support/DialogChecks.h"
#include "support/TestDataDir.h"

#include "model/unitArticle.h"
#include "model/unitDateFormat.h"
#include "support/RecordingPlatform.h"
#include "windows/unitMessageProperties.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

QString Q(const char* text) { return QString::fromLatin1(text); }

// Header lines are filled only when withLists is true; otherwise the record stands for one never
// loaded. The time is 14:07:31, so a short time format without seconds shows "14:07".
cMessageRef StoredMessage(int32_t size, bool withLists)
{
    cMessageRef msg = cMessageRef::Adopt(NewMessage(withLists));
    msg->Subject = "Re: tide tables";
    msg->From = "Ann Example <ann@example.com>";
    msg->MessageID = "<tide.42@example.com>";
    msg->Size = size;
    cDateTimeParts parts;
    parts.Year = 2024, parts.Month = 3, parts.Day = 5, parts.Hour = 14, parts.Minute = 7;
    parts.Second = 31;
    TryEncodeDateTime(parts, msg->Date);
    if (withLists)
        *msg->Headers = {"Path: news.example.com!not-for-mail",
                         "From: Ann Example <ann@example.com>",
                         "Subject: Re: tide tables with a header line long enough to need a "
                         "horizontal scroll bar rather than a wrap"};
    return msg;
}

QString Value(const QDialog& window, const char* name)
{
    return window.findChild<QLineEdit*>(Q(name))->text();
}

// Left edge of a child in the window's coordinates.
int LeftInWindow(const QDialog& window, const char* name)
{
    // mapTo gives the child's origin in window coordinates across any nested layouts between them.
    const auto* child = window.findChild<QWidget*>(Q(name));
    return child->mapTo(&window, QPoint(0, 0)).x();
}

}  // namespace

class MessagePropertiesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(Data.Create()); }
    void cleanup() { Data.Remove(); }

    // The locale's short formats are set to "dd.MM.yyyy" and "HH:mm", so the date must read
    // "05.03.2024 14:07". Captions are found as every bold label except the title, and each
    // expected caption must be among them.
    void showsTheFieldsOfTheMessage()
    {
        cScopedRecordingPlatform recorder;
        recorder.Platform.LocaleFormats.ShortDateFormat = "dd.MM.yyyy";
        recorder.Platform.LocaleFormats.ShortTimeFormat = "HH:mm";
        const cMessageRef msg = StoredMessage(1000, true);
        TfrmMessageProperties window(*msg);

        QCOMPARE(window.windowTitle(), Q("Message properties"));
        const auto* title = window.findChild<QLabel*>(Q("lblTitle"));
        QCOMPARE(title->text(), Q("Message properties"));
        QVERIFY(title->font().bold());
        QVERIFY(title->font().pointSizeF() > window.font().pointSizeF());
        QVERIFY(!window.findChild<QLabel*>(Q("imgIcon"))->pixmap().isNull());

        QStringList captions;
        for (const QLabel* label : window.findChildren<QLabel*>())
            if (label->font().bold() && label != title) captions << label->text();
        for (const char* caption : {"Subject", "From", "Date&Time", "Msg-ID", "Size", "Headers"})
            QVERIFY2(captions.contains(Q(caption)), caption);

        QCOMPARE(Value(window, "edtSubject"), Q("Re: tide tables"));
        QCOMPARE(Value(window, "edtFrom"), Q("Ann Example <ann@example.com>"));
        QCOMPARE(Value(window, "edtDateTime"), Q("05.03.2024 14:07"));
        QCOMPARE(Value(window, "edtMessageID"), Q("<tide.42@example.com>"));
        QCOMPARE(Value(window, "edtSize"), Q("1000 bytes"));
        for (const QLineEdit* edit : window.findChildren<QLineEdit*>()) QVERIFY(edit->isReadOnly());

        const auto* headers = window.findChild<QPlainTextEdit*>(Q("edtHeaders"));
        // Three header lines give three parts when split on newlines, and NoWrap keeps the long
        // subject line on one line.
        QCOMPARE(headers->toPlainText().split(QLatin1Char('\n')).size(), 3);
        QVERIFY(headers->toPlainText().startsWith(Q("Path: news.example.com!not-for-mail\n")));
        QVERIFY(headers->isReadOnly());
        QCOMPARE(headers->lineWrapMode(), QPlainTextEdit::NoWrap);
    }

    // 1000 stays in bytes. 2048 / 1024 gives "2.00 KB" and 3 × 1048576 gives "3.00 MB", each with
    // two decimals.
    void sizesAreWrittenInBytesKilobytesAndMegabytes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("1000") << 1000 << Q("1000 bytes");
        QTest::newRow("2048") << 2048 << Q("2.00 KB");
        QTest::newRow("3 MB") << 3 * 1048576 << Q("3.00 MB");
    }
    void sizesAreWrittenInBytesKilobytesAndMegabytes()
    {
        QFETCH(int, size);
        QFETCH(QString, text);
        cScopedRecordingPlatform recorder;
        const cMessageRef msg = StoredMessage(size, false);
        TfrmMessageProperties window(*msg);
        QCOMPARE(Value(window, "edtSize"), text);
    }

    // With no header lines the headers box is empty, while the other fields are still filled.
    void aRecordNeverLoadedShowsNoHeaderLines()
    {
        cScopedRecordingPlatform recorder;
        const cMessageRef msg = StoredMessage(1000, false);
        TfrmMessageProperties window(*msg);
        QVERIFY(window.findChild<QPlainTextEdit*>(Q("edtHeaders"))->toPlainText().isEmpty());
        QCOMPARE(Value(window, "edtSubject"), Q("Re: tide tables"));
    }

    // The icon is 32 wide with a 6-pixel gap before the title, and the pair is centred. For
    // example, at width 900 with a 200-wide title, the icon starts at (900 − 32 − 200) / 2 = 334
    // and the title at 372. The title's width is measured once and must not change as the window
    // widens to 900 and narrows again to 520.
    void iconAndTitleStayCentredWhenTheWindowWidens()
    {
        cScopedRecordingPlatform recorder;
        const cMessageRef msg = StoredMessage(1000, true);
        TfrmMessageProperties window(*msg);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int titleWidth = window.findChild<QLabel*>(Q("lblTitle"))->width();
        for (int width : {438, 900, 520}) {
            window.resize(width, 410);
            QTRY_COMPARE(window.width(), width);
            const int iconLeft = LeftInWindow(window, "imgIcon");
            QCOMPARE(iconLeft, (width - 32 - titleWidth) / 2);
            QCOMPARE(LeftInWindow(window, "lblTitle"), iconLeft + 32 + 6);
        }
    }

    void closeIsTheDefaultAndEndsTheWindow()
    {
        cScopedRecordingPlatform recorder;
        const cMessageRef msg = StoredMessage(1000, true);
        TfrmMessageProperties window(*msg);
        CheckCloseIsDefaultAndEnds(window);
    }

    // The factory makes a new window each time the shared check needs one. It passes the option
    // key "MessagePropertiesWnd" and two sizes, 438×410 and 640×480.
    void theSizeIsRestoredAndStoredButNotThePosition()
    {
        cScopedRecordingPlatform recorder;
        const cMessageRef msg = StoredMessage(1000, true);
        CheckSizeKeptButNotPosition([&msg] { return std::make_unique<TfrmMessageProperties>(*msg); },
                                    "MessagePropertiesWnd", QSize(438, 410), QSize(640, 480));
    }

private:
    cTestDataDir Data;
};

QTEST_MAIN(MessagePropertiesTest)
#include "message_properties_test.moc"
