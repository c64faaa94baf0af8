// The about box: its texts, the version, the fixed size, the link that
// opens the home page, and "&Close".

#include "support/ModalAnswer.h"
#include "support/RecordingPlatform.h"
#include "windows/unitAbout.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

class AboutTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheProductTheVersionAndTheHomePage()
    {
        // The recording platform is active for this scope, so the click on the home page is
        // recorded in Platform.Opened and checked there.
        cScopedRecordingPlatform recorder;
        TfrmAbout about;
        const auto text = [&](const char* name) {
            return about.findChild<QLabel*>(QString::fromLatin1(name))->text();
        };
        QCOMPARE(about.windowTitle(), QStringLiteral("About..."));
        QCOMPARE(text("lblTitle"), QStringLiteral("Halbrek Tidora"));
        QVERIFY(about.findChild<QLabel*>(QStringLiteral("lblTitle"))->font().bold());
        QCOMPARE(text("lblSubtitle"), QStringLiteral("Newsreader for the masses"));
        QVERIFY(about.findChild<QLabel*>(QStringLiteral("lblSubtitle"))->font().italic());
        // The version is formatted with the locale's decimal separator; the recording platform's
        // own formats give a point, the next test sets a comma.
        QCOMPARE(text("lblVersion"), QStringLiteral("Version 1.26"));
        QCOMPARE(text("lblHomePage"), QString::fromLatin1(HomePageAddress));
        QVERIFY(!about.findChild<QLabel*>(QStringLiteral("imgIcon"))->pixmap().isNull());
        // Fixed size, at least the design size.
        QCOMPARE(about.minimumSize(), about.maximumSize());
        // The box may be larger than 282 x 146 but not smaller; the equal minimum and maximum
        // above keep it fixed.
        QVERIFY(about.width() >= 282 && about.height() >= 146);

        // The box is shown before the click so the label can receive the mouse event.
        about.show();
        // A click on the label, not a separate button, opens HomePageAddress through the platform.
        QTest::mouseClick(about.findChild<QLabel*>(QStringLiteral("lblHomePage")), Qt::LeftButton);
        QCOMPARE(recorder.Platform.Opened, std::vector<std::string>{HomePageAddress});
    }

    void theVersionUsesTheSystemDecimalSeparator()
    {
        cScopedRecordingPlatform recorder;
        // The separator is set before TfrmAbout is built, because the version label already has
        // its text right after construction.
        recorder.Platform.LocaleFormats.DecimalSeparator = ',';
        TfrmAbout about;
        QCOMPARE(about.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(),
                 QStringLiteral("Version 1,26"));
    }

    void closeEndsTheModalBox()
    {
        cScopedRecordingPlatform recorder;
        TfrmAbout about;
        auto* close = about.findChild<QPushButton*>(QStringLiteral("btnClose"));
        QCOMPARE(close->text(), QStringLiteral("&Close"));
        QVERIFY(close->isDefault());
        // cModalAnswer runs its callback once a modal TfrmAbout is up, so exec() below does not
        // block: the callback clicks Close.
        const cModalAnswer<TfrmAbout> answer([close](TfrmAbout*) { QTest::mouseClick(close, Qt::LeftButton); });
        // exec() returning Accepted shows that Close accepts the box rather than rejecting it.
        QCOMPARE(about.exec(), int(QDialog::Accepted));
        QVERIFY(answer.Answered());
    }
};

QTEST_MAIN(AboutTest)
#include "about_test.moc"
