// Opening files and links with the desktop: when it cannot be done the user
// reads why in a message box (a file gone, no program for it, the desktop's
// opener failing with its own words), and nothing else happens.

#include "support/ModalAnswer.h"
#include "support/RecordingPlatform.h"
#include "uikit/unitOpenFile.h"
#include "uikit/unitPlatformQt.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }

void WriteFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (executable) file.setPermissions(file.permissions() | QFile::ExeOwner);
}
}

class OpenFileTest : public QObject {
    Q_OBJECT
private slots:
    void failuresSayWhy_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("isLink");
        QTest::addColumn<bool>("desktopTakesIt");
        QTest::addColumn<QString>("reason");  // empty: opened, nothing said
        QTest::newRow("file there") << "photo.jpg" << false << true << QString();
        QTest::newRow("file gone") << "gone.jpg" << false << true << "it is no longer there.";
        QTest::newRow("no program for the file")
            << "photo.jpg" << false << false << "no program on this computer is set up to open it.";
        QTest::newRow("link taken") << "https://example.org/" << true << true << QString();
        QTest::newRow("no program for the link")
            << "news:alt.test" << true << false << "no program on this computer is set up to open it.";
    }
    void failuresSayWhy()
    {
        QFETCH(QString, target);
        QFETCH(bool, isLink);
        QFETCH(bool, desktopTakesIt);
        QFETCH(QString, reason);
        cScopedRecordingPlatform scoped;
        cRecordingPlatform& platform = scoped.Platform;
        platform.OpenWorks = desktopTakesIt;
        QTemporaryDir dir;
        WriteFile(dir.filePath(QStringLiteral("photo.jpg")), "\xFF\xD8\xFF");
        const std::string path = isLink ? target.toStdString() : dir.filePath(target).toStdString();

        const bool opened = isLink ? OpenLinkReported(path) : OpenWithShellChecked(path);
        QCOMPARE(opened, reason.isEmpty());
        const auto shown = platform.Messages();
        if (reason.isEmpty()) {
            QVERIFY(shown.empty());
            QCOMPARE(platform.Opened, std::vector<std::string>{path});
            return;
        }
        QCOMPARE(shown.size(), size_t(1));
        const QString name = isLink ? target : target.section(QLatin1Char('/'), -1);
        QVERIFY2(Q(shown[0].Text).startsWith(QStringLiteral("Could not open \"") + name + QStringLiteral("\": ") + reason),
                 shown[0].Text.c_str());
        QCOMPARE(shown[0].Icon, MsgIcon::Warning);
        // A file that is gone is not handed to the desktop at all.
        QCOMPARE(platform.Opened.empty(), target == QStringLiteral("gone.jpg"));
    }

    // The desktop's opener runs and fails (here a stand-in "xdg-open" that
    // fails as the real one does for a type nothing handles): its reason
    // and its own words reach a message box.
    void theOpenersFailureReachesAMessageBox()
    {
        QTemporaryDir bin;
        WriteFile(bin.filePath(QStringLiteral("xdg-open")),
                  "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n", true);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ":" + oldPath);
        cQtPlatform desktop;
        SetPlatform(&desktop);
        QString said;
        const cModalAnswer<QMessageBox> answer([&](QMessageBox* box) {
            said = box->text();
            box->accept();
        });
        const bool started = OpenWithDesktop(bin.filePath(QStringLiteral("report.xyz")).toStdString());
        QTRY_VERIFY_WITH_TIMEOUT(answer.Answered(), 10000);
        SetPlatform(nullptr);
        qputenv("PATH", oldPath);
        QVERIFY(started);
        QVERIFY2(said.startsWith(QStringLiteral("Could not open \"report.xyz\": no program on this computer "
                                                "is set up to open it.")),
                 qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("xdg-open: no method available for opening")), qPrintable(said));
    }
};

QTEST_MAIN(OpenFileTest)
#include "open_file_test.moc"
