// Unread counts in the folder tree: read from each group's index at start
// (a damaged one counts the records before the damage), raised by the
// headers a fetch stores for a group that is not on screen, and kept true
// by the read marks, without the stores being read again.

#include "MessageListFixture.h"

#include "support/FakeNntpServer.h"
#include "tasks/unitConnections.h"
#include "tasks/unitTask_FetchHeaders.h"

#include <fstream>

namespace {

std::string Overview(int number)
{
    return std::to_string(number) + "\tNews\tAnn <ann@example.org>\tFri, 2 Jan 2004 15:04:05 +0000\t<" +
           std::to_string(number) + "@example.org>\t\t1234\t20\r\n";
}

}  // namespace

class UnreadCountsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { F.Start(); }
    void cleanup() { F.Stop(); }

    void countsComeFromTheIndexesAndFollowFetchesAndMarks()
    {
        cFakeNntpServer server(cNntpScript()
                                   .serverSends("200 news.example ready\r\n")
                                   .expectClient("GROUP comp.lang.c\r\n")
                                   .serverSends("211 4 1 4 comp.lang.c\r\n")
                                   .expectClient("XOVER 3-4\r\n")
                                   .serverSends("224 overview follows\r\n" + Overview(3) + Overview(4) + ".\r\n"));
        F.AddAccount("srv", server.Port());
        StoreArticles(F.Group("alt.test"), {{1, "", "a", false}, {2, "1", "b"}, {3, "", "c", false}, {4, "", "d", false}});
        StoreArticles(F.Group("comp.lang.c"), {{1, "", "a"}, {2, "", "b"}});
        OpenServerSettings("srv")->SetLastFetchedHeader("comp.lang.c", 2);
        // Two unread records, then a record cut short by a crash.
        StoreArticles(F.Group("misc.cut"), {{1, "", "a", false}, {2, "", "b", false}, {3, "", "c", false}});
        std::filesystem::resize_file(F.Group("misc.cut"), std::filesystem::file_size(F.Group("misc.cut")) - 3);
        F.Open();
        // The counts arrive from a thread of their own.
        QTRY_COMPARE_WITH_TIMEOUT(Captions(), Texts({"alt.test (3)*", "comp.lang.c", "misc.cut (2)*"}), 10000);

        // New headers for a group that is not on screen.
        F.Enter(F.Group("alt.test"));
        auto task = std::make_shared<cTask_FetchHeaders>();
        task->SetTaskInfo("srv", "comp.lang.c", false);
        task->AddToQueue();
        QTRY_COMPARE_WITH_TIMEOUT(Captions().value(1), QStringLiteral("comp.lang.c (2)*"), 10000);
        FINISH_TASK_THREADS();
        ReleaseMainFormConnection("srv");
        QCOMPARE(QString::fromStdString(server.Problems()), QString());

        // Marks on the group on screen: read, unread again, all read.
        F.FocusOnly(3);
        F.Main->ToggleRead();
        QCOMPARE(Captions().value(0), QStringLiteral("alt.test (2)*"));
        F.Main->ToggleRead();
        QCOMPARE(Captions().value(0), QStringLiteral("alt.test (3)*"));
        F.Action("actMarkGroupRead")->trigger();
        QCOMPARE(Captions(), Texts({"alt.test", "comp.lang.c (2)*", "misc.cut (2)*"}));
    }

private:
    static QStringList Texts(std::initializer_list<const char*> texts)
    {
        QStringList list;
        for (const char* t : texts) list << QString::fromLatin1(t);
        return list;
    }

    // The account's rows as shown, "*" after a bold one.
    QStringList Captions() const
    {
        const QModelIndex account = F.FoldersModel()->IndexOf(F.Node(ServerDir("srv")));
        QStringList rows;
        for (int r = 0; r < F.FoldersModel()->rowCount(account); ++r) {
            const QModelIndex row = F.FoldersModel()->index(r, 0, account);
            const bool bold = row.data(Qt::FontRole).value<QFont>().bold();
            rows << row.data().toString() + (bold ? QStringLiteral("*") : QString());
        }
        return rows;
    }

    cMainWindowFixture F;
};

QTEST_MAIN(UnreadCountsTest)
#include "unread_counts_test.moc"
