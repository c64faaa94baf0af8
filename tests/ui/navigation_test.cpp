// Moving through the message list: every navigation command from the first,
// middle and last rows of a small group, the binary view's rules, and
// closing and opening a conversation.

#include "MessageListFixture.h"

#include <QItemSelectionModel>

#include <map>

namespace {

// Tree order, oldest first: 1 [2 [3] 4] 5 [6] 7 [8] 9. Unread: 2, 6, 7.
// From me: 3, 9.
const std::vector<cArticle> Threads = {
    {1, "", "Alpha"},
    {2, "1", "Re: Alpha", false},
    {3, "1 2", "Re: Alpha", true, true},
    {4, "1", "Re: Alpha"},
    {5, "", "Beta"},
    {6, "5", "Re: Beta", false},
    {7, "", "Gamma", false},
    {8, "7", "Re: Gamma"},
    {9, "", "Delta", true, true},
};

using tCommand = void (TfrmMain::*)();

// The commands by their keys.
tCommand CommandOfKey(const QString& key)
{
    // The map is built on the first call. Its keys are the strings the data rows below use.
    static const std::map<QString, tCommand> commands = {
        {QStringLiteral("N"), &TfrmMain::NextUnread},      {QStringLiteral("J"), &TfrmMain::NextUnreadInThread},
        {QStringLiteral("T"), &TfrmMain::NextThread},      {QStringLiteral("U"), &TfrmMain::NextUnreadThread},
        {QStringLiteral("."), &TfrmMain::NextInOrder},     {QStringLiteral(","), &TfrmMain::PreviousInOrder},
        {QStringLiteral("]"), &TfrmMain::NextFromMe},      {QStringLiteral("["), &TfrmMain::PreviousFromMe},
    };
    // at() throws std::out_of_range for a key that is not in the map, so a wrong key in the data
    // fails the row.
    return commands.at(key);
}

}  // namespace

// Every navigation command is tested against a fresh main window that the fixture builds before
// each test and tears down after.
class NavigationTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init and cleanup around every data row too, so each row gets its own window and
    // stores.
    void init() { F.Start(); }
    void cleanup() { F.Stop(); }

    void commandsFindTheirTargetInTreeOrder_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");  // the same as from: nothing changes
        const QString n = QStringLiteral("N"), j = QStringLiteral("J"), t = QStringLiteral("T"),
                      u = QStringLiteral("U"), next = QStringLiteral("."), prev = QStringLiteral(","),
                      mine = QStringLiteral("]"), prevMine = QStringLiteral("[");
        // In tree order 1 2 3 4 5 6 7 8 9, the unread rows are 2, 6 and 7. N from 3 passes the
        // read 4 and 5 to reach 6; from 7, no unread row follows.
        QTest::newRow("N first") << n << 1 << 2;
        QTest::newRow("N middle, into the next conversation") << n << 3 << 6;
        QTest::newRow("N on the last unread") << n << 7 << 7;
        QTest::newRow("N last") << n << 9 << 9;
        QTest::newRow("J first") << j << 1 << 2;
        // J stays inside the current conversation. From 2, the rest of it (3 and 4) is read, so
        // nothing moves, even though 6 is unread further down.
        QTest::newRow("J stops at the next conversation") << j << 2 << 2;
        QTest::newRow("J even when it holds unread") << j << 6 << 6;
        QTest::newRow("J from a root") << j << 5 << 6;
        QTest::newRow("J last") << j << 9 << 9;
        // T jumps to the next root, 5, whether it starts from root 1 or from reply 3.
        QTest::newRow("T first") << t << 1 << 5;
        QTest::newRow("T from a deep reply") << t << 3 << 5;
        QTest::newRow("T last") << t << 9 << 9;
        // U goes to the next unread root. 5 is read even though 6 beneath it is not, so from 1 or
        // 2 it lands on 7.
        QTest::newRow("U skips a read root with unread replies") << u << 1 << 7;
        QTest::newRow("U from a reply") << u << 2 << 7;
        QTest::newRow("U with no later unread root") << u << 7 << 7;
        QTest::newRow(". first") << next << 1 << 2;
        QTest::newRow(". out of a conversation") << next << 4 << 5;
        QTest::newRow(". last") << next << 9 << 9;
        QTest::newRow(", first") << prev << 1 << 1;
        QTest::newRow(", into the last row of a conversation") << prev << 5 << 4;
        QTest::newRow(", last") << prev << 9 << 8;
        // The own articles are 3 and 9. ] and [ step between them in tree order and stay put at
        // either end.
        QTest::newRow("] first") << mine << 1 << 3;
        QTest::newRow("] middle") << mine << 3 << 9;
        QTest::newRow("] with no later own article") << mine << 9 << 9;
        QTest::newRow("[ last") << prevMine << 9 << 3;
        QTest::newRow("[ middle") << prevMine << 8 << 3;
        QTest::newRow("[ with no earlier own article") << prevMine << 3 << 3;
    }
    // The group holds 9 messages, 3 of them unread (2, 6 and 7), in 4 conversations (roots 1, 5, 7
    // and 9). The counts check at the end shows that moving changed none of this.
    void commandsFindTheirTargetInTreeOrder()
    {
        QFETCH(QString, key);
        QFETCH(int, from);
        QFETCH(int, to);
        StoreArticles(F.Group("alt.nav"), Threads);
        F.Open();
        F.Enter(F.Group("alt.nav"));
        // A second selected row shows that landing leaves the target alone.
        F.FocusOnly(from);
        // The other row always differs from the starting row: 9 when starting at 1, otherwise 1.
        const int other = from == 1 ? 9 : 1;
        // Select together with Rows adds to the selection, so two rows are selected before the
        // command runs.
        F.Messages()->selectionModel()->select(F.Row(other), QItemSelectionModel::Select |
                                                                 QItemSelectionModel::Rows);
        (F.Main->*CommandOfKey(key))();
        QCOMPARE(F.Focused(), to);
        const QModelIndexList selected = F.Messages()->selectionModel()->selectedRows();
        // A move leaves only the target selected. A command that stays put leaves both selected
        // rows alone.
        if (to != from) {
            QCOMPARE(selected.size(), 1);
            QCOMPARE(F.Number(selected.front()), to);
            // The target is in sight: its conversation opened.
            QVERIFY(F.Messages()->visualRect(F.Messages()->currentIndex()).isValid());
        } else {
            QCOMPARE(selected.size(), 2);
        }
        // Moving marks nothing.
        QCOMPARE(F.Counts(), QStringLiteral(" 9 messages, 3 unread (4 conversations)"));
    }

    void commandsDoNothingWithoutAFocusedRow()
    {
        StoreArticles(F.Group("alt.nav"), Threads);
        F.Open();
        F.Enter(F.Group("alt.nav"));
        // Clearing the selection model also clears its current index, so no row is focused.
        F.Messages()->selectionModel()->clear();
        for (tCommand command : {&TfrmMain::NextUnread, &TfrmMain::NextThread, &TfrmMain::PreviousInOrder,
                                 &TfrmMain::NextUnreadThread, &TfrmMain::CollapseThread})
            (F.Main->*command)();
        // None of the commands, CollapseThread included, makes a row current when none was.
        QVERIFY(!F.Messages()->currentIndex().isValid());
    }

    void binaryViewRowsAreAllTopLevel()
    {
        // Three complete series, oldest first: heads 10 (read), 20 (unread),
        // 30 (unread); their second parts are unread.
        StoreArticles(F.Group("alt.bin"), {{10, "", "a.jpg (1/2)"},
                                          {11, "", "a.jpg (2/2)", false},
                                          {20, "", "b.jpg (1/2)", false},
                                          {21, "", "b.jpg (2/2)", false},
                                          {30, "", "c.jpg (1/2)", false},
                                          {31, "", "c.jpg (2/2)", false}});
        // The binary view is switched on before the window opens, so entering the group builds the
        // series list.
        OpenServerSettings("srv")->SetBinaryView("alt.bin", true);
        // Landing on a series fetches nothing, whatever the option says.
        OptionKeys::FetchUnreadBodyOnSelect.Write(true);
        F.Open();
        F.Enter(F.Group("alt.bin"));
        QVERIFY(F.Main->IsBinaryView());
        F.FocusOnly(10);
        // Series rows have no children, so J from 10 stays put even though part 11 is unread.
        F.Main->NextUnreadInThread();
        QCOMPARE(F.Focused(), 10);
        // Every row is top-level, so T goes to the next row, 20. U from there skips nothing and
        // reaches 30, the next unread head.
        F.Main->NextThread();
        QCOMPARE(F.Focused(), 20);
        F.Main->NextUnreadThread();
        QCOMPARE(F.Focused(), 30);
        F.FocusOnly(10);
        // N from 10 goes to 20, the next unread head. The unread second part of series 10 is not a
        // row of its own here.
        F.Main->NextUnread();
        QCOMPARE(F.Focused(), 20);
        QVERIFY(!F.Main->TasksRunning());
    }

    void collapseFocusesTheRootAndExpandOpensEveryLevel()
    {
        // 1 <- 2 <- 3 <- 4, one conversation four levels deep, and 5 alone.
        StoreArticles(F.Group("alt.deep"), {{1, "", "Deep"},
                                           {2, "1", "Re: Deep"},
                                           {3, "1 2", "Re: Deep"},
                                           {4, "1 2 3", "Re: Deep"},
                                           {5, "", "Other"}});
        F.Open();
        F.Enter(F.Group("alt.deep"));
        F.FocusOnly(1);
        // Each step goes one level deeper, from 1 to 4. Each parent on the way is opened, as the
        // check on row 3 shows.
        F.Main->NextInOrder();
        F.Main->NextInOrder();
        F.Main->NextInOrder();
        QCOMPARE(F.Focused(), 4);
        QTreeView* list = F.Messages();
        QVERIFY(list->isExpanded(F.Row(3)));
        // Collapsing from the deepest reply focuses the root, leaves it as the only selected row,
        // and closes it.
        F.Main->CollapseThread();
        QCOMPARE(F.Focused(), 1);
        QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
        QVERIFY(!list->isExpanded(F.Row(1)));
        // The replies keep their own state while the conversation is closed.
        QVERIFY(list->isExpanded(F.Row(2)));
        // Row 2 is closed by hand, so ExpandThread has to open every level, not only the root.
        list->collapse(F.Row(2));
        F.Main->ExpandThread();
        for (int32_t level : {1, 2, 3}) QVERIFY(list->isExpanded(F.Row(level)));
        // Row 4 having a valid visual rectangle shows that all its ancestors are open.
        QVERIFY(list->visualRect(F.Row(4)).isValid());
    }

private:
    // Rebuilt by init and torn down by cleanup around each test.
    cMainWindowFixture F;
};

QTEST_MAIN(NavigationTest)
#include "navigation_test.moc"
