// One program per data directory, between real processes: this test program
// runs itself again as the later start (--start DIR LINK...). A later start
// hands its links to the first and ends; one on another data directory runs
// on its own; a socket left by a killed program is taken over; a first
// program that never answers holds a later start no longer than its bound.

#include "ui/unitSingleInstance.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

const QString StartOption = QStringLiteral("--start");
// The later start gives up after this; the test waits a little longer.
constexpr int StartBoundMs = 2000;

// The child's side: Start, then the outcome as the exit code. With
// --listen-forever, a first start stays listening (to be killed).
int RunStart(const QStringList& args)
{
    cSingleInstance instance(args.value(0).toStdString());
    const bool stay = args.value(1) == QStringLiteral("--listen-forever");
    const eInstanceStart outcome = instance.Start(args.mid(stay ? 2 : 1), StartBoundMs);
    if (stay && outcome == eInstanceStart::First) {
        std::puts("listening");
        std::fflush(stdout);
        return QCoreApplication::exec();
    }
    return int(outcome);
}

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir Runtime;

    // Runs a later start and waits for its end while this process serves
    // events; -1 when it crashed or outlived the bound.
    static int LaterStart(const QStringList& args)
    {
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(), QStringList{StartOption} + args);
        const QDeadlineTimer deadline(StartBoundMs + 8000);
        while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) QTest::qWait(10);
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(2000);
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

private slots:
    void initTestCase()
    {
        // The sockets go to a runtime directory of the test's own.
        QVERIFY(Runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", Runtime.path().toUtf8());
    }

    void aLaterStartHandsItsLinksToTheFirstAndEnds()
    {
        cSingleInstance first("/data/one/");
        QCOMPARE(first.Start({}), eInstanceStart::First);
        QVERIFY(first.SocketPath().startsWith(Runtime.path() + QStringLiteral("/")));
        // Only the user may connect.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFileInfo(first.SocketPath()).permissions() & others, QFileDevice::Permissions());

        QSignalSpy received(&first, &cSingleInstance::LinksReceived);
        const QStringList links{QStringLiteral("news:alt.test"), QString::fromUtf8("nntp://h\xC3\xA9/x"),
                                QStringLiteral("news:a1@example.org")};
        QCOMPARE(LaterStart(QStringList{QStringLiteral("/data/one/")} + links), int(eInstanceStart::HandedOver));
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toStringList(), links);
        // A start without links asks for the window.
        QCOMPARE(LaterStart({QStringLiteral("/data/one/")}), int(eInstanceStart::HandedOver));
        QTRY_COMPARE(received.count(), 2);
        QCOMPARE(received.at(1).at(0).toStringList(), QStringList());
    }

    void anotherDataDirectoryRunsOnItsOwn()
    {
        cSingleInstance first("/data/one/");
        QCOMPARE(first.Start({}), eInstanceStart::First);
        QSignalSpy received(&first, &cSingleInstance::LinksReceived);
        QCOMPARE(LaterStart({QStringLiteral("/data/two/"), QStringLiteral("news:alt.test")}),
                 int(eInstanceStart::First));
        QCOMPARE(received.count(), 0);
        QVERIFY(cSingleInstance("/data/two/").SocketPath() != first.SocketPath());
    }

    void oneDirectoryByAnotherPathIsTheSameDirectory()
    {
        QTemporaryDir data;
        const QString real = data.path() + QStringLiteral("/real");
        QVERIFY(QDir().mkpath(real));
        QVERIFY(QFile::link(real, data.path() + QStringLiteral("/link")));
        const QString socket = cSingleInstance((real + QStringLiteral("/")).toStdString()).SocketPath();
        for (const char* other : {"/link/", "/link", "/real/../real/", "/./real"})
            QCOMPARE(cSingleInstance((data.path() + QString::fromLatin1(other)).toStdString()).SocketPath(), socket);
    }

    void aSocketLeftByAKilledProgramIsTakenOver()
    {
        QProcess killed;
        killed.start(QCoreApplication::applicationFilePath(),
                     {StartOption, QStringLiteral("/data/three/"), QStringLiteral("--listen-forever")});
        QVERIFY(killed.waitForReadyRead(StartBoundMs + 8000));
        QCOMPARE(killed.readLine(), QByteArray("listening\n"));
        killed.kill();
        QVERIFY(killed.waitForFinished(5000));
        cSingleInstance next("/data/three/");
        QVERIFY(QFileInfo::exists(next.SocketPath()));  // left behind
        QCOMPARE(next.Start({}, StartBoundMs), eInstanceStart::First);
    }

    void aFirstThatNeverAnswersHoldsALaterStartOnlyForItsBound()
    {
        // A program that listens and takes connections, but never answers.
        const QString path = cSingleInstance("/data/four/").SocketPath();
        QLocalServer::removeServer(path);
        QLocalServer mute;
        QVERIFY(mute.listen(path));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(LaterStart({QStringLiteral("/data/four/"), QStringLiteral("news:alt.test")}),
                 int(eInstanceStart::NoAnswer));
        QVERIFY(clock.elapsed() < StartBoundMs + 5000);
    }
};

int main(int argc, char* argv[])
{
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == StartOption) {
        QCoreApplication app(argc, argv);
        return RunStart(app.arguments().mid(2));
    }
    QApplication app(argc, argv);
    SingleInstanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "single_instance_test.moc"
