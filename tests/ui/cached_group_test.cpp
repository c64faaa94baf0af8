// Entering a group shows what its store holds at once, whatever the server
// says; a fetch that fails says why once, on one line, and leaves the list.

#include "MainWindowTestEnv.h"
#include "ReadingArticles.h"

#include "support/FakeNntpServer.h"
#include "support/UnansweredPort.h"
#include "tasks/unitTaskQueue.h"

#include <QLabel>
#include <QStatusBar>

using namespace mainwindowtest;

namespace {

// Text counted in the task queue's errors log: the tests expect it exactly once after a failed
// fetch.
constexpr const char* ReportHeading = "The following error has occurred:";

// Counts overlapping hits too, since each search restarts one character after the last hit: "aaa"
// holds "aa" at 0 and at 1, so 2. An empty what matches at every position, giving text.size() + 1.
size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// Three header-only articles, each its own conversation through its own ThreadPath; 1 and 2
// unread, hence " 3 messages, 2 unread (3 conversations)".
std::vector<cArticle> CachedArticles()
{
    return {{1, "first", false}, {2, "second", false}, {3, "third", true}};
}

}  // namespace

class CachedGroupTest : public QObject {
    Q_OBJECT

private slots:
    // Entering the group must start a fetch here, so each test meets the server, or the closed
    // port, on selecting the folder.
    void init()
    {
        Env.Init();
        OptionKeys::FetchHeadersOnEnter.Write(true);
    }
    void cleanup()
    {
        DismissTaskQueue();
        Env.Cleanup();
    }

    // Offline, or the provider down: the cached articles are read all the same.
    void aRefusedConnectionLeavesTheCachedListShownAndSaysWhyOnce()
    {
        // An account whose port takes no connection, so the fetch started by entering the group
        // fails on connect.
        Env.AddAccount("srv", ClosedPort());
        Store(GroupStorePath("srv", "alt.test"), CachedArticles());
        Env.Open();
        Env.SelectFolder(GroupStorePath("srv", "alt.test"));
        // The cached list shows before the fetch's thread has ended.
        QCOMPARE(Env.Messages()->model()->rowCount(), 3);
        QCOMPARE(Env.Counts(), Text(" 3 messages, 2 unread (3 conversations)"));
        FINISH_TASK_THREADS();

        // After the failed fetch has ended, the list and its counts are still those of the store.
        QCOMPARE(Env.Messages()->model()->rowCount(), 3);
        QCOMPARE(Env.Counts(), Text(" 3 messages, 2 unread (3 conversations)"));
        const auto queue = CurrentTaskQueue();
        QVERIFY(queue);
        // One report for the one failure.
        QCOMPARE(Occurrences(queue->ErrorsLog(), ReportHeading), size_t(1));
        const QString status = StatusText();
        QVERIFY2(status.contains(Text("refused")), qPrintable(status));
        // The status names the reason and stays on one line.
        QVERIFY(!status.contains(QLatin1Char('\n')));
    }

    void aGroupTheServerNoLongerHasKeepsItsCachedList()
    {
        // Greeting, then a GROUP answered with 411; Problems() must come back empty, so the client
        // sent just that command.
        cFakeNntpServer server(cNntpScript()
                                   .serverSends("200 news.example ready\r\n")
                                   .expectClient("GROUP alt.test\r\n")
                                   .serverSends("411 No such group alt.test\r\n"));
        Env.AddAccount("srv", server.Port());
        Store(GroupStorePath("srv", "alt.test"), CachedArticles());
        Env.Open();
        Env.SelectFolder(GroupStorePath("srv", "alt.test"));
        FINISH_TASK_THREADS();
        QCOMPARE(Env.Messages()->model()->rowCount(), 3);
        QCOMPARE(Occurrences(CurrentTaskQueue()->ErrorsLog(), ReportHeading), size_t(1));
        QCOMPARE(StatusText(), Text(" 411 No such group alt.test (4)"));
        QCOMPARE(QString::fromStdString(server.Problems()), QString());
    }

    // Server replies that run over many lines (a reply read out of step)
    // once made the status bar hundreds of lines high.
    void aStatusOfManyLinesShowsAsOneAndLeavesTheWindowAlone()
    {
        // Only the window is needed: no account, no store.
        Env.Open();
        // Sizes taken before the long status, to compare with after it.
        const int barHeight = Env.Main->statusBar()->sizeHint().height();
        const QSize minimum = Env.Main->minimumSizeHint();
        std::string reply;
        // 300 lines of 320 characters each (4 + 9 + 300 + 7), each ending in CRLF: 96,000
        // characters, shaped like overview lines.
        for (int n = 0; n < 300; ++n)
            reply += std::to_string(3000 + n) + "\tSubject " + std::string(300, 'x') + "\tfrom\r\n";
        Env.Main->SetStatusText(reply);
        const QString shown = StatusText();
        // The text is cut after its start, keeps its tabs, drops every line break and ends in
        // "...", all under 220 characters.
        QVERIFY(shown.startsWith(Text(" 3000\tSubject xxx")));
        QVERIFY(shown.endsWith(Text("...")));
        QVERIFY(!shown.contains(QLatin1Char('\n')));
        QVERIFY(shown.size() < 220);
        // Neither the bar nor the window's minimum size grows with the text.
        QCOMPARE(Env.Main->statusBar()->sizeHint().height(), barHeight);
        QCOMPARE(Env.Main->minimumSizeHint(), minimum);
    }

private:
    // The main window's child label named StatusTextPanel, read as the status line.
    QString StatusText() const { return Env.Main->findChild<QLabel*>(Text("StatusTextPanel"))->text(); }

    // Qt Test calls init before and cleanup after each slot, so each test gets a fresh
    // environment.
    cMainWindowEnv Env;
};

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(CachedGroupTest)
#include "cached_group_test.moc"
