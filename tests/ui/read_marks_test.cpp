// Read marks of the message list: toggling a mixed selection, a
// conversation, the whole group, the group marked read when the user leaves
// it or closes the program, and series rows of the binary view, whose
// stored records must keep their own texts.

#include "MessageListFixture.h"

#include "support/FileBytes.h"

#include <QItemSelectionModel>

#include <fstream>

namespace {

// Tree order, oldest first: 1 [2 [3] 4] 5 [6] 7.
const std::vector<cArticle> Threads = {
    {1, "", "Alpha", false},
    {2, "1", "Re: Alpha", false},
    {3, "1 2", "Re: Alpha"},
    {4, "1", "Re: Alpha", false},
    {5, "", "Beta", false},
    {6, "5", "Re: Beta", false},
    {7, "", "Gamma"},
};

std::vector<int32_t> ReadOnDisk(const std::string& path)
{
    std::vector<int32_t> read;
    for (const cMessageRef& msg : StoredRecords(path))
        if (msg->Read == 1) read.push_back(msg->ArticleNumber);
    return read;
}

}  // namespace

class ReadMarksTest : public QObject {
    Q_OBJECT

private slots:
    void init() { F.Start(); }
    void cleanup() { F.Stop(); }

    void toggleGivesTheSelectionTheOppositeOfTheFocusedMark()
    {
        StoreArticles(F.Group("alt.test"), Threads);
        F.Open();
        F.Enter(F.Group("alt.test"));
        QCOMPARE(F.Counts(), QStringLiteral(" 7 messages, 5 unread (3 conversations)"));
        // Read 3 and 7 with unread 2; the focused row 3 is read.
        F.FocusOnly(3);
        for (int32_t other : {2, 7})
            F.Messages()->selectionModel()->select(F.Row(other), QItemSelectionModel::Select |
                                                                     QItemSelectionModel::Rows);
        F.Main->ToggleRead();
        QCOMPARE(F.Counts(), QStringLiteral(" 7 messages, 7 unread (3 conversations)"));
        QCOMPARE(F.CurrentNode()->Info.UnreadCount, 7);
        for (int32_t n : {2, 3, 7}) QVERIFY(F.Bold(n));
        // Now the focused row is unread: all three become read.
        F.Main->ToggleRead();
        QCOMPARE(F.Counts(), QStringLiteral(" 7 messages, 4 unread (3 conversations)"));
        for (int32_t n : {2, 3, 7}) QVERIFY(!F.Bold(n));
        QVERIFY(F.Bold(1));
        F.EnterRoot();
        QCOMPARE(ReadOnDisk(F.Group("alt.test")), (std::vector<int32_t>{2, 3, 7}));
    }

    void markThreadReadStopsAtTheNextConversation()
    {
        StoreArticles(F.Group("alt.test"), Threads);
        F.Open();
        F.Enter(F.Group("alt.test"));
        F.FocusOnly(2);
        F.Main->MarkThreadRead();
        QCOMPARE(F.Counts(), QStringLiteral(" 7 messages, 2 unread (3 conversations)"));
        for (int32_t n : {1, 2, 4}) QVERIFY(!F.Bold(n));
        QVERIFY(F.Bold(5));
        QVERIFY(F.Bold(6));
        F.EnterRoot();
        QCOMPARE(ReadOnDisk(F.Group("alt.test")), (std::vector<int32_t>{1, 2, 3, 4, 7}));
    }

    void markAllReadMarksEveryRowAndClearsTheFolderCount()
    {
        StoreArticles(F.Group("alt.test"), Threads);
        StoreArticles(F.Group("alt.empty"), {});
        F.Open();
        F.Enter(F.Group("alt.test"));
        cFolderNode* node = F.CurrentNode();
        F.Main->MarkAllRead(node);
        QCOMPARE(node->Info.UnreadCount, 0);
        QCOMPARE(F.Counts(), QStringLiteral(" 7 messages, 0 unread (3 conversations)"));
        for (int32_t n = 1; n <= 7; ++n) QVERIFY(!F.Bold(n));
        // With no rows nothing happens, not even to the count.
        F.Enter(F.Group("alt.empty"));
        F.CurrentNode()->Info.UnreadCount = 5;
        F.Main->MarkAllRead(F.CurrentNode());
        QCOMPARE(F.CurrentNode()->Info.UnreadCount, 5);
        QCOMPARE(ReadOnDisk(F.Group("alt.test")), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    }

    void markAllReadStopsAtARecordThatIsNotTheArticlesOwn()
    {
        StoreArticles(F.Group("alt.test"), Threads);
        F.Open();
        F.Enter(F.Group("alt.test"));
        // Another program changed the fourth record's article number.
        const int32_t fourth = F.MessagesModel()->RowMessage(F.Row(4))->IndexOffset;
        {
            std::fstream file(F.Group("alt.test"), std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(fourth + 21);
            file.put('\x63');
        }
        F.Main->MarkAllRead(F.CurrentNode());
        QCOMPARE(F.Platform->Messages().size(), size_t(1));
        QVERIFY(F.Platform->Messages()[0].Text.rfind("In ModifyMessage_Soft (): 'The record at offset ", 0) == 0);
        // 1 and 2 were marked before it; 4, 5, 6 stay unread and count.
        QCOMPARE(F.Counts(), QStringLiteral(" 7 messages, 3 unread (3 conversations)"));
        QVERIFY(!F.Bold(2));
        QVERIFY(F.Bold(4));
        QVERIFY(F.Bold(6));
        F.EnterRoot();
        QCOMPARE(ReadOnDisk(F.Group("alt.test")), (std::vector<int32_t>{1, 2, 3, 7}));
    }

    void leavingAGroupMarksItReadOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("option");
        QTest::addColumn<int>("unreadLeft");
        QTest::newRow("MarkGroupReadOnExit on") << true << 0;
        QTest::newRow("MarkGroupReadOnExit off") << false << 5;
    }
    void leavingAGroupMarksItReadOnlyWhenAsked()
    {
        QFETCH(bool, option);
        QFETCH(int, unreadLeft);
        OptionKeys::MarkGroupReadOnExit.Write(option);
        StoreArticles(F.Group("alt.test"), Threads);
        StoreArticles(F.Group("alt.other"), Threads);
        F.Open();
        F.Enter(F.Group("alt.test"));
        F.Enter(F.Group("alt.other"));
        QCOMPARE(F.Node(F.Group("alt.test"))->Info.UnreadCount, unreadLeft);
        // The group entered keeps its marks until it is left in turn.
        QCOMPARE(F.Counts(), QStringLiteral(" 7 messages, 5 unread (3 conversations)"));
        F.EnterRoot();
        QCOMPARE(ReadOnDisk(F.Group("alt.test")).size(), size_t(7 - unreadLeft));
        QCOMPARE(ReadOnDisk(F.Group("alt.other")).size(), size_t(7 - unreadLeft));
    }

    void closingTheProgramMarksTheCurrentGroupReadBeforeTheStats()
    {
        OptionKeys::MarkGroupReadOnExit.Write(true);
        StoreArticles(F.Group("alt.test"), Threads);
        StoreArticles(F.Group("alt.other"), Threads);
        F.Open();
        F.Node(F.Group("alt.other"))->Info.UnreadCount = 5;
        F.Enter(F.Group("alt.test"));
        F.CloseMain();
        QCOMPARE(ReadOnDisk(F.Group("alt.test")).size(), size_t(7));
        const std::string stats = FileBytes(AppPaths().StatsFile);
        QVERIFY2(stats.find("alt.other") != std::string::npos, stats.c_str());
        QVERIFY2(stats.find("alt.test") == std::string::npos, stats.c_str());
    }

    void seriesRowsMarkOnlyTheHeadsOwnStoredFlag()
    {
        // Part 2 comes first and heads its series: the row shows part 1's
        // subject (as long as its own) and the sum of the sizes.
        StoreArticles(F.Group("alt.bin"), {{10, "", "pic.jpg (2/2)", false, false, 700},
                                          {11, "", "pic.jpg (1/2)", false, false, 300},
                                          {12, "", "song.mp3 (1/1)", false, false, 50},
                                          {13, "", "plain talk", false}});
        OpenServerSettings("srv")->SetBinaryView("alt.bin", true);
        const std::string indexFile = F.Group("alt.bin");
        const std::string before = FileBytes(indexFile);
        F.Open();
        F.Enter(indexFile);
        QCOMPARE(F.MessagesModel()->rowCount(), 2);
        QCOMPARE(F.Row(10).data().toString(), QStringLiteral("pic.jpg (1/2)"));
        F.Main->MarkAllRead(F.CurrentNode());
        F.EnterRoot();
        const std::string after = FileBytes(indexFile);
        QCOMPARE(after.size(), before.size());
        // Only the heads' read flags changed.
        cMessageList stored = StoredRecords(indexFile);
        std::vector<size_t> flags;
        for (const cMessageRef& msg : stored)
            if (msg->ArticleNumber == 10 || msg->ArticleNumber == 12)
                flags.push_back(size_t(msg->IndexOffset) + 41);
        std::vector<size_t> changed;
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i] != before[i]) changed.push_back(i);
        QCOMPARE(changed, flags);
        QCOMPARE(stored[0]->Subject, std::string("pic.jpg (2/2)"));
        QCOMPARE(stored[0]->Size, 700);
        QCOMPARE(stored[0]->Read, uint8_t(1));
        QCOMPARE(stored[1]->Read, uint8_t(0));
        QVERIFY(F.Platform->Messages().empty());
    }

private:
    cMainWindowFixture F;
};

QTEST_MAIN(ReadMarksTest)
#include "read_marks_test.moc"
