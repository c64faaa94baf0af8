// The tasks window as the user sees it: the queue running one task after
// another, the rows with their icons and the bold current row, the status,
// progress and coloured communications log, "&Stop after this task", the
// errors page with "&Save to file...", the size kept in "Options.ini", and
// the refusal to close while a task runs. The tasks are real cTask threads
// that report through the platform's hand-over and wait for the test's word
// before they end.

#include "support/QtRecordingPlatform.h"
#include "support/TestDataDir.h"
#include "support/UiTaskWait.h"
#include "config/unitOptionKeys.h"
#include "config/unitSecretBox.h"
#include "model/unitAppPaths.h"
#include "store/unitInterfaceUtils.h"
#include "support/FakeNntpServer.h"
#include "support/FileNameAnswer.h"
#include "tasks/unitTask.h"
#include "tasks/unitTaskThreads.h"
#include "tasks/unitTask_FetchGroups.h"
#include "uikit/unitIcons.h"
#include "windows/unitTasksProgress.h"

#include <QApplication>
#include <QBrush>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPalette>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QTreeView>

#include <atomic>
#include <filesystem>
#include <chrono>
#include <future>
#include <memory>
#include <vector>

namespace {

// A task that logs one line of each kind, sets status and progress, then
// waits until the test releases it, and fails when told to.
class cGateTask : public cTask {
public:
    // Fail is fixed at construction; when set, the task reports an error once released and returns
    // false, so the queue treats it as failed.
    cGateTask(std::string name, bool fail) : Name(std::move(name)), Fail(fail) {}

    std::string GetDescription() const override { return Name; }
    // Runs on the task's own thread, so each Set and Log call reaches the window only through the
    // platform's hand-over; the tests therefore wait with QTRY macros. The progress of 5 out of 10
    // is what the first test expects in place of the bar's initial maximum of 100.
    bool BeginOperations() override
    {
        SetState(tsRunning);
        Started = true;
        LogText("200 news.example ready\r\n", lkReceived);
        LogText("GROUP alt." + Name + "\r\n", lkSent);
        LogText("Working on " + Name, lkTask);
        SetStatus("Status of " + Name);
        SetProgressMax(10);
        SetProgress(5);
        // Waits for the test, or ends as an aborted task does: failed, no report.
        const std::future<void> gate = Gate.get_future();
        while (gate.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            if (AbortRequested()) return false;
        // The error is reported before Terminate so that it is on the errors page under this
        // task's server and name when the queue sees the task end.
        if (Fail) ReportError("Could not do " + Name);
        Terminate();
        return !Fail;
    }
    void Release()
    {
        // The exchange makes set_value happen at most once: cleanup releases every task, including
        // those a test already released, and a second set_value on the same promise would throw
        // std::future_error.
        if (!Released.exchange(true)) Gate.set_value();
    }

    // Atomic because the task thread sets it and the GUI thread reads it; tests read it to prove
    // that a later task never began.
    std::atomic<bool> Started{false};

private:
    std::string Name;
    bool Fail;
    // Guards Gate so that Release is idempotent.
    std::atomic<bool> Released{false};
    std::promise<void> Gate;
};

// Shorthand for building a QString from the test's Latin-1 literals.
QString Q(const char* text) { return QString::fromLatin1(text); }

// Looks up a widget by object name inside the current tasks window; it yields null both when no
// window exists and when no child has that name.
template <class T>
T* Child(const char* name)
{
    QWidget* window = TasksProgressWindow();
    return window ? window->findChild<T*>(Q(name)) : nullptr;
}

// QIcon has no content equality, so both icons are rendered at 16 by 16 and the resulting images
// are compared.
bool SameIcon(const QVariant& decoration, const QIcon& expected)
{
    return decoration.value<QIcon>().pixmap(16, 16).toImage() == expected.pixmap(16, 16).toImage();
}

// Reads the row's FontRole, which is how the window marks the current task's row in bold.
bool IsBold(const QModelIndex& index) { return index.data(Qt::FontRole).value<QFont>().bold(); }

// Returns an empty array when the file cannot be opened, so a comparison against the expected
// contents fails instead of crashing.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}

// Each slot queues gate tasks through Queue and steers them with Release; cleanup brings the
// queue, threads and window back to nothing between slots.
class TasksWindowTest : public QObject {
    Q_OBJECT
private slots:
    // The recording platform is installed first so that every later call can use it; the secret
    // key file lives in the test data directory. The notifier appends each change of the running
    // state, so a whole queue run should leave exactly {true, false}.
    void initTestCase()
    {
        SetPlatform(&Recorder);
        QVERIFY(Data.Create());
        SetSecretKeyFile(AppPaths().DataDir + "secret.key");
        InstallTasksProgressWindow();
        SetTasksRunningNotifier([this](bool running) { RunningFlags.push_back(running); });
    }

    // Ordering matters here: release, wait until the queue can close, join the threads, close the
    // window, then drop leftovers and this slot's tasks.
    void cleanup()
    {
        // Until no task is current, a task thread may still wait for a
        // hand-over, so only then can its thread be joined.
        for (auto& task : Tasks) task->Release();
        // QTRY_VERIFY spins the event loop, which delivers the pending hand-overs that let the
        // task threads finish.
        QTRY_VERIFY(!CurrentTaskQueue() || CurrentTaskQueue()->CanClose());
        FINISH_TASK_THREADS();
        if (QWidget* window = TasksProgressWindow()) window->close();
        // Closing destroys the window later, so the test polls until TasksProgressWindow returns
        // null.
        QTRY_VERIFY(!TasksProgressWindow());
        // Drops tasks still held by the queue, such as rows an error held back, so the next slot
        // starts with an empty queue.
        ClearLeftOverTasks();
        Tasks.clear();
        RunningFlags.clear();
    }

    void cleanupTestCase()
    {
        Data.Remove();
        SetSecretKeyFile("");
        SetPlatform(nullptr);
    }

    void threeTasksRunOneAfterAnotherAndTheWindowClosesAfterTheLast()
    {
        // All three are queued with show set, so the window is visible at once and the first task
        // starts.
        Queue({"A", "B", "C"});
        QPointer<QWidget> window = TasksProgressWindow();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), Q("Tasks progress"));
        QCOMPARE(Child<QLabel>("lblHeading")->text(), Q("Running tasks in queue..."));
        // These are the texts and the 100 maximum before the first task's status and progress
        // arrive.
        QCOMPARE(Child<QLabel>("lblStatus")->text(), Q("< no operation >"));
        QCOMPARE(Child<QProgressBar>("pb")->maximum(), 100);
        QCOMPARE(Child<QPushButton>("btnStop")->text(), Q("&Stop after this task"));
        QVERIFY(Child<QPushButton>("btnStop")->isDefault());
        QCOMPARE(Child<QPushButton>("btnSaveToFile")->text(), Q("&Save to file..."));
        QVERIFY(!Child<QPushButton>("btnSaveToFile")->isEnabled());
        QVERIFY(TasksRunning());
        // Exactly one true: the queue became running once, not once per task.
        QCOMPARE(RunningFlags, std::vector<bool>{true});

        QAbstractItemModel* rows = Child<QTreeView>("lstTasks")->model();
        QCOMPARE(rows->rowCount(), 3);
        QCOMPARE(rows->headerData(0, Qt::Horizontal).toString(), Q(" Server"));
        QCOMPARE(rows->headerData(1, Qt::Horizontal).toString(), Q(" Newsgroup"));
        QCOMPARE(rows->headerData(2, Qt::Horizontal).toString(), Q(" Task"));
        // The second row's server and newsgroup come from SetTaskInfo, and its Task column from
        // GetDescription.
        QCOMPARE(rows->index(1, 0).data().toString(), Q("news.example"));
        QCOMPARE(rows->index(1, 1).data().toString(), Q("alt.B"));
        QCOMPARE(rows->index(1, 2).data().toString(), Q("B"));

        // Polled because the status travels from the task thread through the hand-over.
        QTRY_COMPARE(Child<QLabel>("lblStatus")->text(), Q("Status of A"));
        QTRY_COMPARE(Child<QProgressBar>("pb")->value(), 5);
        QCOMPARE(Child<QProgressBar>("pb")->maximum(), 10);
        QVERIFY(SameIcon(rows->index(0, 0).data(Qt::DecorationRole), TaskStateIcon(tsRunning)));
        QVERIFY(SameIcon(rows->index(1, 0).data(Qt::DecorationRole), TaskStateIcon(tsQueued)));
        QVERIFY(IsBold(rows->index(0, 2)) && !IsBold(rows->index(1, 2)));
        // B has not started while A waits on its gate, which shows the queue runs one task at a
        // time.
        QVERIFY(!Tasks[1]->Started);

        Tasks[0]->Release();
        QTRY_VERIFY(Tasks[1]->Started);
        QTRY_VERIFY(SameIcon(rows->index(0, 0).data(Qt::DecorationRole), TaskStateIcon(tsFinished)));
        QTRY_VERIFY(IsBold(rows->index(1, 2)) && !IsBold(rows->index(0, 2)));
        QVERIFY(!Tasks[2]->Started);

        Tasks[1]->Release();
        QTRY_VERIFY(Tasks[2]->Started);
        Tasks[2]->Release();
        // The QPointer goes null once the window is destroyed, which happens after the last task
        // ends with no error.
        QTRY_VERIFY(!window);
        QVERIFY(!TasksRunning());
        QCOMPARE(RunningFlags, (std::vector<bool>{true, false}));
    }

    // Green received, blue sent, black own lines, without their line ends.
    void theCommunicationsLogIsColouredByKind()
    {
        Queue({"A"});
        auto* log = Child<QPlainTextEdit>("edtLog");
        // One block for each LogText call made by the task; the CRLF line ends do not make extra
        // blocks.
        QTRY_COMPARE(log->document()->blockCount(), 3);
        const struct { const char* Text; QColor Colour; } expected[] = {
            {"200 news.example ready", QColor(0, 0x80, 0)},
            {"GROUP alt.A", QColor(0, 0, 0xFF)},
            {"Working on A", QColor(0, 0, 0)},
        };
        QTextBlock block = log->document()->begin();
        for (const auto& line : expected) {
            QCOMPARE(block.text(), Q(line.Text));
            // Only the first fragment's colour is checked, as each line is written in a single
            // colour.
            QCOMPARE(block.begin().fragment().charFormat().foreground().color(), line.Colour);
            block = block.next();
        }
        QVERIFY(log->font().bold());
        QCOMPARE(log->lineWrapMode(), QPlainTextEdit::NoWrap);
        QVERIFY(log->isReadOnly());
    }

    void stopAfterThisTaskEndsTheQueueWhenTheRunningTaskEnds()
    {
        Queue({"A", "B", "C"});
        QPointer<QWidget> window = TasksProgressWindow();
        QTRY_VERIFY(Tasks[0]->Started);
        // "Stop after this task" disables itself but leaves the running task and the window alone.
        QTest::mouseClick(Child<QPushButton>("btnStop"), Qt::LeftButton);
        QVERIFY(!Child<QPushButton>("btnStop")->isEnabled());
        QVERIFY(window);  // the running task goes on

        Tasks[0]->Release();
        QTRY_VERIFY(!window);
        // The short wait gives a wrongly started task time to set Started before the check.
        QTest::qWait(50);
        QVERIFY(!Tasks[1]->Started && !Tasks[2]->Started);
        QCOMPARE(RunningFlags, (std::vector<bool>{true, false}));
    }

    void stopNowEndsTheRunningTaskAtOnceAndTheRestNeverRuns()
    {
        Queue({"A", "B"});
        QPointer<QWidget> window = TasksProgressWindow();
        QTRY_VERIFY(Tasks[0]->Started);
        // "Stop now" aborts the running task: AbortRequested becomes true and A returns without an
        // error report.
        auto* abort = Child<QPushButton>("btnAbort");
        QCOMPARE(abort->text(), Q("Stop &now"));
        QTest::mouseClick(abort, Qt::LeftButton);
        QVERIFY(!Child<QPushButton>("btnStop")->isEnabled());
        QTRY_VERIFY(!window);  // without the test ever releasing the task
        QTest::qWait(50);
        QVERIFY(!Tasks[1]->Started);
        // An abort is no error, so no message was recorded by the platform.
        QVERIFY(Recorder.Messages().empty());
    }

    void anErrorStopsTheQueueAndKeepsTheWindowOpenOnTheErrorsPage()
    {
        // Index 1 makes B the failing task; A succeeds and C should never run.
        Queue({"A", "B", "C"}, /*failing*/ 1);
        QPointer<QWidget> window = TasksProgressWindow();
        Tasks[0]->Release();
        QTRY_VERIFY(Tasks[1]->Started);
        Tasks[1]->Release();
        // Save to file becomes enabled only once the queue has stopped on the error.
        QTRY_VERIFY(Child<QPushButton>("btnSaveToFile")->isEnabled());
        QVERIFY(!Child<QPushButton>("btnStop")->isEnabled());
        QTest::qWait(50);
        QVERIFY(!Tasks[2]->Started);
        QVERIFY(window && window->isVisible());

        auto* pages = Child<QTabWidget>("pcPages");
        QCOMPARE(pages->currentWidget(), Child<QWidget>("tabErrors"));
        QCOMPARE(pages->tabText(pages->currentIndex()), Q("Errors"));
        const QString errors = Child<QPlainTextEdit>("edtErrors")->toPlainText();
        QVERIFY2(errors.startsWith(Q("The following error has occurred:\n")), qPrintable(errors));
        // The error entry names the server and the task, then leaves a blank line before the
        // task's own message.
        QVERIFY(errors.contains(Q("\nServer: news.example\n  Task: B\n\nCould not do B\n")));
        QAbstractItemModel* rows = Child<QTreeView>("lstTasks")->model();
        QVERIFY(SameIcon(rows->index(1, 0).data(Qt::DecorationRole), TaskStateIcon(tsFailed)));
        // After the failure no row is current, so no row is bold.
        QVERIFY(!IsBold(rows->index(1, 2)));

        // Dismissing the stopped queue is the user's close.
        window->close();
        QTRY_VERIFY(!window);
        // Closing the stopped queue also discards it.
        QVERIFY(!CurrentTaskQueue());
        QCOMPARE(RunningFlags, (std::vector<bool>{true, false}));
    }

    void saveToFileWritesTheTasksBothLogsAndTheClosingLine()
    {
        // A fails at once, so B is held back and never runs.
        Queue({"A", "B"}, /*failing*/ 0);
        Tasks[0]->Release();
        QTRY_VERIFY(Child<QPushButton>("btnSaveToFile")->isEnabled());

        // A file already exists at the path so that the save can be shown to replace it.
        const QString path = Data.Path() + Q("/saved.txt");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older file, replaced without a question");
        old.close();
        cFileQuestion asked;
        // For its lifetime this answers the window's file question with path and records what was
        // asked in asked.
        const cScopedFileNameAnswer answer(path, &asked);
        QTest::mouseClick(Child<QPushButton>("btnSaveToFile"), Qt::LeftButton);
        QCOMPARE(asked.Kind, cFileQuestion::Save);
        QCOMPARE(asked.NameFilters, QStringList({Q("Text files (*.txt)"), Q("All files (*)")}));
        QCOMPARE(asked.DefaultSuffix, Q("txt"));
        // No overwrite confirmation is asked for, which is why the older file is replaced
        // silently.
        QVERIFY(!asked.ConfirmOverwrite);

        // The two times are the clock's; everything else is fixed.
        QString saved = QString::fromUtf8(ReadFile(path));
        // The first pattern masks each error's Time line; the second, anchored at the end, masks
        // only the closing line's time.
        saved.replace(QRegularExpression(Q("  Time: [^\r]+\r\n")), Q("  Time: TIME\r\n"));
        saved.replace(QRegularExpression(Q("End of log file \\([^)\r]+\\)\r\n$")), Q("End of log file (TIME)\r\n"));
        // Rows are tab separated with a trailing tab and include B though it never ran; the
        // communications log holds only A's lines; every line ends in CRLF.
        QCOMPARE(saved, Q("Running tasks:\r\n"
                          "news.example\talt.A\tA\t\r\n"
                          "news.example\talt.B\tB\t\r\n"
                          "\r\n"
                          "Communications log:\r\n"
                          "200 news.example ready\r\n"
                          "GROUP alt.A\r\n"
                          "Working on A\r\n"
                          "\r\n"
                          "Errors log:\r\n"
                          "The following error has occurred:\r\n"
                          "  Time: TIME\r\n"
                          "Server: news.example\r\n"
                          "  Task: A\r\n"
                          "\r\n"
                          "Could not do A\r\n"
                          "*********** ---------------- ***********\r\n"
                          "\r\n"
                          "\r\n"
                          "End of log file (TIME)\r\n"));
        // Saving the file produced no message for the user.
        QVERIFY(Recorder.Messages().empty());
    }

    void closingIsRefusedWhileATaskRuns()
    {
        Queue({"A"});
        QPointer<QWidget> window = TasksProgressWindow();
        QTRY_VERIFY(Tasks[0]->Started);
        // close returns false because the window refuses while A runs, and the task keeps running.
        QVERIFY(!window->close());
        QVERIFY(window && window->isVisible());
        QVERIFY(TasksRunning());
        Tasks[0]->Release();
        QTRY_VERIFY(!window);
    }

    void theWindowSizeIsKeptInTheOptionsFile()
    {
        Queue({"A"});
        QPointer<QWidget> window = TasksProgressWindow();
        // The size is changed before the queue ends, and it is written to the options file when
        // the window closes.
        window->resize(611, 433);
        Tasks[0]->Release();
        QTRY_VERIFY(!window);
        QCOMPARE(OptionsFile()->ReadInteger("TasksWindow", "Width", 0), 611);
        QCOMPARE(OptionsFile()->ReadInteger("TasksWindow", "Height", 0), 433);
        // A's thread is joined and the gate task dropped so that the second queue starts from an
        // empty Tasks, where B is Tasks[0] for cleanup.
        FINISH_TASK_THREADS();
        Tasks.clear();

        Queue({"B"});
        // The new window takes the stored size as soon as it is created.
        QCOMPARE(TasksProgressWindow()->size(), QSize(611, 433));
    }

    // A real task against the server: its conversation in the log, the
    // server's refusal on the errors page.
    void aServerRefusalReachesTheLogAndTheErrorsPage()
    {
        // The fake server greets the client, expects LIST and answers with a 503 refusal.
        cFakeNntpServer server(cNntpScript()
                                   .serverSends("200 news.example ready\r\n")
                                   .expectClient("LIST\r\n")
                                   .serverSends("503 program fault\r\n"));
        // The server's directory is created before its settings are opened and written.
        std::filesystem::create_directories(ServerDir("srv"));
        auto settings = OpenServerSettings("srv");
        settings->SetServer("127.0.0.1");
        settings->SetPort(server.Port());
        settings->SetTimeout(5);
        auto task = std::make_shared<cTask_FetchGroups>();
        // The server name "srv" picks the settings written above; the true value shows the window.
        task->SetTaskInfo("srv", "(all groups)", true);
        task->AddToQueue();

        // Save to file enabled is the sign that the refusal ended the queue with an error.
        QTRY_VERIFY(Child<QPushButton>("btnSaveToFile")->isEnabled());
        // An empty problem report means the client sent exactly what the script expected.
        QCOMPARE(server.Problems(), std::string());
        QStringList log;
        // Each block becomes its text and its colour as a lowercase #rrggbb name, for example
        // "LIST #0000ff".
        for (QTextBlock b = Child<QPlainTextEdit>("edtLog")->document()->begin(); b.isValid(); b = b.next())
            log << b.text() + QLatin1Char(' ') + b.begin().fragment().charFormat().foreground().color().name();
        QVERIFY2(log.contains(Q("200 news.example ready #008000")), qPrintable(log.join(Q("|"))));
        QVERIFY(log.contains(Q("LIST #0000ff")));
        // The refusal is a received line and therefore green, like the greeting.
        QVERIFY(log.contains(Q("503 program fault #008000")));
        const QString errors = Child<QPlainTextEdit>("edtErrors")->toPlainText();
        QVERIFY2(errors.contains(Q("  Task: Fetch groups\n")) && errors.contains(Q("503 program fault")),
                 qPrintable(errors));
        QAbstractItemModel* rows = Child<QTreeView>("lstTasks")->model();
        QVERIFY(SameIcon(rows->index(0, 0).data(Qt::DecorationRole), TaskStateIcon(tsFailed)));
        // The fetch task is not in Tasks, so its thread is joined here.
        FINISH_TASK_THREADS();
    }

    // The rows an error held back say so, greyed; "Run the rest" runs them
    // (here a real groups fetch from the server) and the queue then ends as
    // usual.
    void runTheRestRunsTheRowsAnErrorHeldBack()
    {
        // This time the server answers LIST with two groups and the closing dot line.
        cFakeNntpServer server(cNntpScript()
                                   .serverSends("200 news.example ready\r\n")
                                   .expectClient("LIST\r\n")
                                   .serverSends("215 list follows\r\nalt.one 2 1 y\r\nalt.two 5 3 y\r\n.\r\n"));
        std::filesystem::create_directories(ServerDir("srv"));
        auto settings = OpenServerSettings("srv");
        settings->SetServer("127.0.0.1");
        settings->SetPort(server.Port());
        settings->SetTimeout(5);
        // A fails, which holds back B and the fetch task queued behind it.
        Queue({"A", "B"}, /*failing*/ 0);
        auto fetch = std::make_shared<cTask_FetchGroups>();
        fetch->SetTaskInfo("srv", "(all groups)", true);
        fetch->AddToQueue();
        QPointer<QWidget> window = TasksProgressWindow();
        auto* runRest = Child<QPushButton>("btnRunRest");
        // "Run the rest" stays disabled while the queue is still running.
        QVERIFY(runRest && !runRest->isEnabled());
        Tasks[0]->Release();
        QTRY_VERIFY(runRest->isEnabled());

        QAbstractItemModel* rows = Child<QTreeView>("lstTasks")->model();
        QCOMPARE(rows->headerData(3, Qt::Horizontal).toString(), Q(" Status"));
        // Held-back rows use the palette's disabled text colour, taken here from the application
        // palette.
        const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
        // Rows 1 and 2 are B and the fetch task, the ones the error held back.
        for (int row : {1, 2}) {
            QCOMPARE(rows->index(row, 3).data().toString(), Q("Not run"));
            QCOMPARE(rows->index(row, 2).data(Qt::ForegroundRole).value<QBrush>().color(), grey);
        }
        QCOMPARE(rows->index(0, 3).data().toString(), Q("Failed"));
        QCOMPARE(rows->index(2, 2).data().toString(), Q("Fetch groups: srv"));

        QTest::mouseClick(runRest, Qt::LeftButton);
        QTRY_VERIFY(Tasks[1]->Started);
        // Running the rest enables Stop again, disables Run the rest, and returns the fetch row to
        // Queued without the grey foreground.
        QVERIFY(Child<QPushButton>("btnStop")->isEnabled());
        QVERIFY(!runRest->isEnabled());
        QCOMPARE(rows->index(2, 3).data().toString(), Q("Queued"));
        QVERIFY(!rows->index(2, 2).data(Qt::ForegroundRole).isValid());
        Tasks[1]->Release();
        QTRY_VERIFY(!window);
        // The stored list holds only the group names, one per CRLF line, in the server's order.
        QCOMPARE(ReadFile(QString::fromStdString(GroupsListFile("srv"))), QByteArray("alt.one\r\nalt.two\r\n"));
        FINISH_TASK_THREADS();
    }

    // "Clear the rest" lets the held-back rows go: they are not run, and the
    // next queue does not show them.
    void clearTheRestDropsTheRowsAnErrorHeldBack()
    {
        // A fails, so B is held back and "Clear the rest" becomes available.
        Queue({"A", "B"}, /*failing*/ 0);
        Tasks[0]->Release();
        QTRY_VERIFY(Child<QPushButton>("btnClearRest")->isEnabled());
        QTest::mouseClick(Child<QPushButton>("btnClearRest"), Qt::LeftButton);
        QAbstractItemModel* rows = Child<QTreeView>("lstTasks")->model();
        // The cleared row stays visible with the "Cleared" status, and there is nothing left to
        // run.
        QCOMPARE(rows->index(1, 3).data().toString(), Q("Cleared"));
        QVERIFY(!Child<QPushButton>("btnRunRest")->isEnabled());
        TasksProgressWindow()->close();
        QTRY_VERIFY(!TasksProgressWindow());

        // Tasks is not cleared here, so C becomes Tasks[2] while Tasks[1] is still the cleared B.
        Queue({"C"});
        // The new queue shows only C, without the cleared B.
        QCOMPARE(Child<QTreeView>("lstTasks")->model()->rowCount(), 1);
        Tasks[2]->Release();
        QTRY_VERIFY(!TasksProgressWindow());
        // B never ran, not even after C's queue ended.
        QVERIFY(!Tasks[1]->Started);
    }

    // A task queued without its window shown runs hidden; its error brings
    // the window up.
    void anErrorShowsAHiddenWindow()
    {
        // No task fails here except A at index 0, and show is false, so the window exists but
        // stays hidden.
        Queue({"A"}, /*failing*/ 0, /*show*/ false);
        QPointer<QWidget> window = TasksProgressWindow();
        QVERIFY(window && !window->isVisible());
        Tasks[0]->Release();
        QTRY_VERIFY(window && window->isVisible());
    }

    void aHiddenWindowGoesWhenItsQueueEnds()
    {
        // A failing index of -1 matches no task, so the hidden queue simply ends.
        Queue({"A"}, /*failing*/ -1, /*show*/ false);
        QPointer<QWidget> window = TasksProgressWindow();
        Tasks[0]->Release();
        QTRY_VERIFY(!window);
        QVERIFY(!TasksRunning());
    }

private:
    // Each task fails only if its position equals failing, so -1 makes none fail. Tasks are kept
    // in queue order, which is why the tests can use Tasks[i], and every task gets server
    // "news.example" and group "alt." plus its name.
    void Queue(std::initializer_list<const char*> names, int failing = -1, bool show = true)
    {
        int index = 0;
        for (const char* name : names) {
            auto task = std::make_shared<cGateTask>(name, index++ == failing);
            task->SetTaskInfo("news.example", std::string("alt.") + name, show);
            Tasks.push_back(task);
            task->AddToQueue();
        }
    }

    // The recording platform records messages shown to the user; tests check that it stays empty.
    cQtRecordingPlatform Recorder;
    cTestDataDir Data;
    // Shared ownership keeps each gate task alive for Release in cleanup even after the queue has
    // finished with it.
    std::vector<std::shared_ptr<cGateTask>> Tasks;
    // One entry for each change of the running state reported by the notifier installed in
    // initTestCase.
    std::vector<bool> RunningFlags;
};

// Builds a QApplication and runs every private slot, with cleanup called after each one.
QTEST_MAIN(TasksWindowTest)
#include "tasks_window_test.moc"
