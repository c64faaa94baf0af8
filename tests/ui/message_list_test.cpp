// The message list model: its structure under Qt's model checker, the sort
// of each column within every level, bold unread rows, finding rows, and
// the state of downloaded series in the binary view.

#include "model/unitAppPaths.h"
#include "store/unitDownloadedSeries.h"
#include "store/unitMailbox.h"
#include "store/unitMessageViews.h"
#include "support/RecordingPlatform.h"
#include "ui/unitMessageListModel.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QPersistentModelIndex>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <random>

namespace {

// Joins the references with single spaces and appends the record's own id to give the thread path.
// For refs {"<a>","<b>"} and id "<d>", References is "<a> <b>", ThreadDepth is 2 and ThreadPath is
// "<a> <b> <d>". Date rises and Size falls as the number grows, so a size sort runs opposite to a
// date sort. FromName repeats every seven numbers.
cMessageRef Article(int32_t number, const std::string& id, const std::vector<std::string>& refs,
                    const std::string& subject, bool read = true)
{
    auto msg = cMessageRef::Adopt(NewMessage(false));
    msg->ArticleNumber = number;
    msg->MessageID = id;
    // The first reference gets no leading blank; each later one is preceded by one space.
    for (const auto& r : refs) msg->References += (msg->References.empty() ? "" : " ") + r;
    msg->ThreadDepth = static_cast<int32_t>(refs.size());
    msg->ThreadPath = msg->References.empty() ? id : msg->References + " " + id;
    msg->Subject = subject;
    msg->FromName = "Author " + std::to_string(number % 7);
    msg->Date = 40000 + number;
    msg->Size = 1000 - number;
    msg->Read = read ? 1 : 0;
    return msg;
}

// a(1) answered by b(2) and c(4), b answered by d(5); e(3) alone.
cMessageTree SmallThreads()
{
    // Record a is number 1 and date 40001; e is number 3 and date 40003. So by date, e is the
    // newest root and a the oldest.
    cMessageList records;
    records.push_back(Article(1, "<a>", {}, "alpha"));
    records.push_back(Article(2, "<b>", {"<a>"}, "Re: alpha", false));
    records.push_back(Article(3, "<e>", {}, "Beta"));
    records.push_back(Article(4, "<c>", {"<a>"}, "Re: alpha again"));
    records.push_back(Article(5, "<d>", {"<a>", "<b>"}, "Re: Re: alpha"));
    cMessageTree tree;
    cViewCounts counts;
    // The second argument is empty and the counts are thrown away; only the tree is handed to the
    // model.
    BuildThreadedView(std::move(records), {}, tree, counts);
    return tree;
}

// Reads only the direct children of the parent, not their descendants. Each cell's display text is
// taken through data().
QStringList Column(const QAbstractItemModel& model, int column, const QModelIndex& parent = {})
{
    QStringList texts;
    for (int r = 0; r < model.rowCount(parent); ++r)
        texts << model.index(r, column, parent).data().toString();
    return texts;
}

// Every row in the order shown, as depth and article number.
QStringList Shown(const cMessageListModel& model)
{
    QStringList rows;
    // Follows NextInTreeOrder from the first top-level row until it returns an invalid index.
    // Depth is counted by climbing parents. An entry reads "depth:number", so b under a in
    // SmallThreads shows as "1:2".
    for (QModelIndex row = model.index(0, 0); row.isValid(); row = model.NextInTreeOrder(row)) {
        int depth = 0;
        for (QModelIndex p = row.parent(); p.isValid(); p = p.parent()) ++depth;
        rows << QString::number(depth) + QLatin1Char(':') + QString::number(model.Headers().ArticleNumber(model.RecordOf(row)));
    }
    return rows;
}

// RowMessage is dereferenced without a check, so the index must name a listed row. An invalid
// index gives null, as findsNoRowForARecordItDoesNotList shows.
int32_t Number(const cMessageListModel& model, const QModelIndex& index)
{
    return model.RowMessage(index)->ArticleNumber;
}

}

// Test functions run in declaration order on one test object. The Platform member lives as long as
// that object, so it spans every slot.
class MessageListTest : public QObject {
    Q_OBJECT

private slots:
    // The tester is attached before any rows exist, so it checks every reset and layout change
    // that follows. Each column is sorted both ways, the model is emptied, and then 2000 random
    // records are sorted to exercise a large layout change.
    void passesTheModelCheckerThroughBuildsSortsAndClears()
    {
        cMessageListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.SetRows(SmallThreads(), false);
        for (int column = 0; column < cMessageListModel::ColumnCount; ++column) {
            model.sort(column, Qt::AscendingOrder);
            model.sort(column, Qt::DescendingOrder);
        }
        model.Clear();
        QCOMPARE(model.rowCount(), 0);
        model.SetRows(ManyThreads(2000), false);
        model.sort(cMessageListModel::clnSubject, Qt::AscendingOrder);
    }

    // Rows appended after more records were stored stand where a new build
    // sorted by the same column puts them, under the model checker. The
    // texts, dates and sizes are unique: no ties for the sort history to break.
    void appendedRowsTakeTheirSortedPlaces()
    {
        // The app paths point at a fresh temporary directory, so the mailbox file and its Temp
        // folder never touch real data.
        QTemporaryDir dir;
        SetAppPaths(dir.path().toStdString());
        QDir(dir.path()).mkpath(QStringLiteral("Temp"));
        const std::string path = dir.filePath(QStringLiteral("alt.test.mdx")).toStdString();
        QVERIFY(cMailbox::CreateEmptyMailbox(path));
        cMailbox store;
        QVERIFY(store.LoadFile(path));
        // A fixed seed makes the threads, texts and values the same on every run.
        std::mt19937 random(7);
        std::vector<std::string> ids;
        int32_t number = 0;
        auto storeBatch = [&](int count) {
            for (int i = 0; i < count; ++i) {
                ++number;
                std::vector<std::string> refs;
                // Two draws in three make the record reply to a random earlier id; otherwise it
                // starts a new thread.
                if (!ids.empty() && random() % 3 != 0) refs.push_back(ids[random() % ids.size()]);
                ids.push_back("<" + std::to_string(number) + "@x>");
                // The ".number" suffix makes each subject distinct even when the random part
                // repeats. FromName gets the same suffix.
                cMessageRef msg = Article(number, ids.back(), refs, "s" + std::to_string(random() % 100000) + "." +
                                                                     std::to_string(number));
                msg->FromName = "a" + std::to_string(random() % 1000) + "." + std::to_string(number);
                // The random whole part is shared by many records. The number * 1e-6 fraction
                // keeps every date distinct.
                msg->Date = 40000 + double(random() % 100000) + number * 1e-6;
                // The number sits in the low three digits of the size, so sizes stay distinct
                // while numbers stay below 1000.
                msg->Size = int32_t(random() % 100000) * 1000 + number;
                QVERIFY(store.AddMessage(msg.get()));
            }
        };
        // The store is never emptied: each pass adds 100 records. The first model lists 60
        // records, the next 160, and so on.
        for (int column = 0; column < cMessageListModel::ColumnCount; ++column)
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                storeBatch(60);
                cMessageListModel model;
                QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
                cMessageTree tree;
                cViewCounts counts;
                QVERIFY(DisplayPostsThreaded(store, {}, tree, counts));
                model.SetRows(std::move(tree), false);
                // The sort is set before new records arrive, so AppendStored has to place them by
                // the active column and order.
                model.sort(column, order);
                storeBatch(40);
                cViewCounts added;
                QVERIFY(model.AppendStored(store, 0, added));
                // Exactly 40 are counted, so only the records stored after the build are appended,
                // none twice.
                QCOMPARE(added.MessageCount, 40);

                cMessageListModel rebuilt;
                // The reference is built from the whole store and sorted the same way. Shown
                // compares depth and number for every row, so both position and nesting must
                // match.
                QVERIFY(DisplayPostsThreaded(store, {}, tree, counts));
                rebuilt.SetRows(std::move(tree), false);
                rebuilt.sort(column, order);
                QCOMPARE(Shown(model), Shown(rebuilt));
            }
    }

    void sortsEachLevelByTheChosenColumn()
    {
        cMessageListModel model;
        model.SetRows(SmallThreads(), false);
        // Design state: newest first.
        QCOMPARE(Column(model, 0), QStringList({QStringLiteral("Beta"), QStringLiteral("alpha")}));
        // Letters fold, so "alpha" sorts before "Beta". By raw bytes, "B" (0x42) would come before
        // "a" (0x61).
        model.sort(cMessageListModel::clnSubject, Qt::AscendingOrder);
        QCOMPARE(Column(model, 0), QStringList({QStringLiteral("alpha"), QStringLiteral("Beta")}));
        const QModelIndex alpha = model.index(0, 0);
        // Only a's direct replies are listed; d sits under b. "Re: alpha" comes before "Re: alpha
        // again" because it is the shorter one with the same start.
        QCOMPARE(Column(model, 0, alpha),
                 QStringList({QStringLiteral("Re: alpha"), QStringLiteral("Re: alpha again")}));
        // Date descending puts e (40003) above a (40001), so alpha moves to row 1. Among its
        // replies, c (40004) comes before b (40002).
        model.sort(cMessageListModel::clnDateTime, Qt::DescendingOrder);
        const QModelIndex alphaNow = model.index(1, 0);
        QCOMPARE(Number(model, alphaNow), 1);
        QCOMPARE(Number(model, model.index(0, 0, alphaNow)), 4);
        QCOMPARE(Number(model, model.index(1, 0, alphaNow)), 2);
        // Sizes fall with the number here: ascending size is newest first.
        model.sort(cMessageListModel::clnSize, Qt::AscendingOrder);
        // Sizes are 1000 minus the number: e is 997 and a is 999, so e (3) comes first.
        QCOMPARE(Number(model, model.index(0, 0)), 3);
    }

    void rowsFollowTheirRecordsThroughASort()
    {
        cMessageListModel model;
        model.SetRows(SmallThreads(), false);
        // FindNumber searches the tree for the record, and FindMessageRow maps that record back to
        // its index. The persistent index then has to follow the record through the sort's layout
        // change.
        QPersistentModelIndex kept(model.FindMessageRow(FindNumber(model, 5)));
        QCOMPARE(Number(model, kept), 5);
        model.sort(cMessageListModel::clnSubject, Qt::AscendingOrder);
        QCOMPARE(Number(model, kept), 5);
        // After the subject sort, d is still under b, and b is still under a.
        QCOMPARE(Number(model, kept.parent()), 2);
        QCOMPARE(Number(model, kept.parent().parent()), 1);
    }

    void comparesTextsWithAsciiLettersFolded_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        // The sign column holds -1, 0 or 1, because only the sign of CompareRows is checked.
        QTest::newRow("letter case ignored") << "abc" << "ABC" << 0;
        QTest::newRow("folded before compared") << "abc" << "ABD" << -1;
        QTest::newRow("start of the longer comes first") << "ab" << "abc" << -1;
        // With upward folding, 'a' becomes 'A' (0x41), which is below '[' (0x5B). Folded down to
        // 0x61, it would sort above the bracket.
        QTest::newRow("letters fold up, below brackets") << "a" << "[" << -1;
        // 0xE9 is not folded and is compared as an unsigned byte: it lies above 'z' (0x7A), giving
        // 1.
        QTest::newRow("8-bit bytes by value") << QString::fromLatin1("\xe9") << "z" << 1;
    }
    void comparesTextsWithAsciiLettersFolded()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        cMessage x, y;
        // toLatin1 turns each character into one byte, so "\xe9" stays the single byte 0xE9.
        x.Subject = a.toLatin1().toStdString();
        y.Subject = b.toLatin1().toStdString();
        const int c = cMessageListModel::CompareRows(x, y, cMessageListModel::clnSubject);
        QCOMPARE((c > 0) - (c < 0), sign);
    }

    void sortCases_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QList<int>>("expected");  // article numbers, top to bottom
        // Articles 1..4: subjects "b", "A", "a", "B"; sizes 10, 9, 100, 9; dates rise with the number.
        QTest::newRow("subject up: case alone ties, order kept") << 0 << false << QList<int>{2, 3, 1, 4};
        // Descending puts "b" and "B" (1, 4) before "A" and "a" (2, 3). Each tied pair keeps its
        // earlier order instead of being reversed.
        QTest::newRow("subject down: ties keep their order") << 0 << true << QList<int>{1, 4, 2, 3};
        // Sizes 9 (articles 2 and 4), then 10 (1), then 100 (3). The tied 2 and 4 stay in article
        // order.
        QTest::newRow("size up: 9 before 10") << 3 << false << QList<int>{2, 4, 1, 3};
        QTest::newRow("size down") << 3 << true << QList<int>{3, 1, 2, 4};
        // Dates are 40001 to 40004, so descending is 4, 3, 2, 1.
        QTest::newRow("date down: newest first") << 2 << true << QList<int>{4, 3, 2, 1};
        QTest::newRow("date up") << 2 << false << QList<int>{1, 2, 3, 4};
    }
    void sortCases()
    {
        QFETCH(int, column);
        QFETCH(bool, down);
        QFETCH(QList<int>, expected);
        cMessageList records;
        const char* subjects[] = {"b", "A", "a", "B"};
        const int32_t sizes[] = {10, 9, 100, 9};
        for (int n = 1; n <= 4; ++n) {
            records.push_back(Article(n, "<" + std::to_string(n) + ">", {}, subjects[n - 1]));
            records.back()->Size = sizes[n - 1];
        }
        cMessageTree tree;
        cViewCounts counts;
        BuildThreadedView(std::move(records), {}, tree, counts);
        cMessageListModel model;
        model.SetRows(std::move(tree), false);
        // From article order, so that ties show the order they had.
        model.sort(cMessageListModel::clnDateTime, Qt::AscendingOrder);
        model.sort(column, down ? Qt::DescendingOrder : Qt::AscendingOrder);
        QList<int> order;
        // The four records have no references, so they are all top-level rows.
        for (int r = 0; r < model.rowCount(); ++r) order << Number(model, model.index(r, 0));
        QCOMPARE(order, expected);
    }

    // Subjects from a few bytes, long shared starts and every length around
    // the sixteen bytes the sort keys hold: the sorted rows agree with the
    // comparison, and equal rows keep the order they had.
    void sortAgreesWithTheComparisonOnAwkwardTexts()
    {
        std::mt19937 random(11);
        // Upper and lower case of the same letters, a bracket that lies between them in byte
        // order, a blank, and two bytes above 127.
        const std::string bytes = std::string("aAbB[ ") + char(0xe9) + char(0xc9);
        cMessageList records;
        for (int n = 1; n <= 3000; ++n) {
            // Half the subjects start with this 31-byte prefix. Such subjects can only be told
            // apart past the first sixteen bytes.
            std::string subject = random() % 2 ? "Re: a rather long shared start " : "";
            // Adds 0 to 19 random bytes, so lengths fall on both sides of sixteen.
            for (size_t k = random() % 20; k > 0; --k) subject += bytes[random() % bytes.size()];
            records.push_back(Article(n, "<" + std::to_string(n) + ">", {}, subject));
            // The author is a prefix of the subject, 0 to 23 bytes long, which gives many equal or
            // nested texts.
            records.back()->FromName = subject.substr(0, random() % 24);
            // Sizes -25..24 and dates -20..19 give negative values and many ties among 3000
            // records.
            records.back()->Size = int32_t(random() % 50) - 25;
            records.back()->Date = double(random() % 40) - 20;
        }
        cMessageTree tree;
        cViewCounts counts;
        BuildThreadedView(std::move(records), {}, tree, counts);
        cMessageListModel model;
        model.SetRows(std::move(tree), false);
        // Each sort starts from the order the last one left. That is why ties are checked against
        // the order captured in before.
        for (int column = 0; column < cMessageListModel::ColumnCount; ++column) {
            for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                std::vector<int32_t> before;
                for (int r = 0; r < model.rowCount(); ++r) before.push_back(Number(model, model.index(r, 0)));
                model.sort(column, order);
                for (int r = 1; r < model.rowCount(); ++r) {
                    const cMessage& a = *model.RowMessage(model.index(r - 1, 0));
                    const cMessage& b = *model.RowMessage(model.index(r, 0));
                    int c = cMessageListModel::CompareRows(a, b, column);
                    // Negating the result lets the same rule serve both directions: neighbouring
                    // rows must never compare greater.
                    if (order == Qt::DescendingOrder) c = -c;
                    QVERIFY2(c <= 0, qPrintable(QStringLiteral("column %1 row %2").arg(column).arg(r)));
                    if (c == 0) {
                        const auto pos = [&](int32_t n) { return std::find(before.begin(), before.end(), n); };
                        QVERIFY(pos(a.ArticleNumber) < pos(b.ArticleNumber));
                    }
                }
            }
        }
    }

    // Stepping forwards through the whole list meets every row in tree order
    // (a row before its children, collapsed or not); stepping back meets them
    // in reverse. Each row's root is its top-level ancestor.
    void stepsThroughTheTreeInBothDirections()
    {
        // ManyThreads uses a fixed seed, so the same 2000 records nest several levels deep.
        cMessageListModel model;
        model.SetRows(ManyThreads(2000), false);
        model.sort(cMessageListModel::clnSubject, Qt::AscendingOrder);
        std::vector<QModelIndex> expected;
        std::vector<QModelIndex> roots;
        // Records rows in pre-order: each row, then its whole subtree. roots holds the top-level
        // ancestor, and a top-level row is its own root.
        std::function<void(const QModelIndex&, const QModelIndex&)> walk = [&](const QModelIndex& parent,
                                                                               const QModelIndex& root) {
            for (int r = 0; r < model.rowCount(parent); ++r) {
                const QModelIndex row = model.index(r, 0, parent);
                expected.push_back(row);
                roots.push_back(root.isValid() ? root : row);
                walk(row, root.isValid() ? root : row);
            }
        };
        walk({}, {});
        // All 2000 records are reached, so none is dropped from the tree.
        QCOMPARE(expected.size(), size_t(2000));
        size_t i = 0;
        for (QModelIndex row = model.index(0, 0); row.isValid(); row = model.NextInTreeOrder(row), ++i) {
            QCOMPARE(row, expected[i]);
            QCOMPARE(model.ThreadRoot(row), roots[i]);
        }
        QCOMPARE(i, expected.size());
        // Walks back from the last row in pre-order and must meet every row, ending at the first.
        for (QModelIndex row = expected.back(); row.isValid(); row = model.PreviousInTreeOrder(row))
            QCOMPARE(row, expected[--i]);
        QCOMPARE(i, size_t(0));
        // An invalid index has no successor.
        QVERIFY(!model.NextInTreeOrder({}).isValid());
    }

    // b (2) is unread and a is read. Only the unread row is bold.
    void unreadRowsAreBoldOnlyInTheThreadedView()
    {
        cMessageListModel model;
        model.SetRows(SmallThreads(), false);
        const QModelIndex b = model.FindMessageRow(FindNumber(model, 2));
        const QModelIndex a = b.parent();
        QVERIFY(b.data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(!a.data(Qt::FontRole).value<QFont>().bold());
        // With the second argument true, as the binary-view test passes it, an unread row loses
        // its bold font.
        model.SetRows(SmallThreads(), true);
        QVERIFY(!model.FindMessageRow(FindNumber(model, 2)).data(Qt::FontRole).value<QFont>().bold());
    }

    // A series saved with faults shows the damaged image, unlike one that
    // came whole or one never downloaded, and names its faults.
    void aDamagedSeriesShowsItsStateAndFaults()
    {
        QTemporaryDir dir;
        SetAppPaths(dir.path().toStdString());
        cMessageList records;
        int32_t number = 0;
        // Three series of two parts, numbered 1 to 6, with subjects like "good.bin (2/2)" and ids
        // like "<good2>".
        for (const std::string name : {"good", "bad", "new"})
            for (int part = 1; part <= 2; ++part) {
                ++number;
                records.push_back(Article(number, "<" + name + std::to_string(part) + ">", {},
                                          name + ".bin (" + std::to_string(part) + "/2)"));
            }
        // Files are remembered under the id of each series' first part. The last field carries the
        // fault text: empty for good, "part 2: CRC mismatch" for bad. Nothing is remembered for
        // "new".
        RememberSeriesFiles("<good1>", {{AppPaths().DownloadsDir + "good.bin", 5, 1, ""}});
        RememberSeriesFiles("<bad1>", {{AppPaths().DownloadsDir + "bad.bin", 5, 1, "part 2: CRC mismatch"}});
        cMessageTree tree;
        cViewCounts counts;
        // The binary view groups parts into one row per series. Each row shows its first part's
        // subject.
        BuildBinaryView(records, {}, tree, counts);
        cMessageListModel model;
        model.SetRows(std::move(tree), true);
        QCOMPARE(model.rowCount(), 3);
        std::map<QString, QModelIndex> rows;
        // Rows are keyed by text, so the checks do not depend on row order.
        for (int r = 0; r < 3; ++r) rows[model.index(r, 0).data().toString()] = model.index(r, 0);
        const QModelIndex good = rows[QStringLiteral("good.bin (1/2)")], bad = rows[QStringLiteral("bad.bin (1/2)")],
                          fresh = rows[QStringLiteral("new.bin (1/2)")];
        QVERIFY(good.isValid() && bad.isValid() && fresh.isValid());

        // Turns each pixmap into an image so the pictures are compared by content.
        const auto image = [](const QModelIndex& row) { return row.data(Qt::DecorationRole).value<QPixmap>().toImage(); };
        QVERIFY(image(bad) != image(good));
        QVERIFY(image(bad) != image(fresh));
        QVERIFY(image(good) != image(fresh));
        // The tooltip is a fixed prefix followed by the remembered fault text. Rows without faults
        // have no tooltip at all.
        QCOMPARE(bad.data(Qt::ToolTipRole).toString(), QStringLiteral("Damaged download: part 2: CRC mismatch"));
        QVERIFY(!good.data(Qt::ToolTipRole).isValid());
        QVERIFY(!fresh.data(Qt::ToolTipRole).isValid());
    }

    void findsNoRowForARecordItDoesNotList()
    {
        cMessageListModel model;
        model.SetRows(SmallThreads(), false);
        cMessageRef stranger = cMessageRef::Adopt(NewMessage(false));
        // A record that is not in the tree has no row, and the search does not stop at some other
        // row.
        QVERIFY(!model.FindMessageRow(stranger.get()).isValid());
        QVERIFY(model.RowMessage(QModelIndex()) == nullptr);
    }

private:
    // Every record of the model in tree order, to find one by number.
    static cMessage* FindNumber(const cMessageListModel& model, int32_t number, const QModelIndex& parent = {})
    {
        // Checks each row before going into its children, so the first match in tree order wins.
        // Returns nullptr when no row has the number.
        for (int r = 0; r < model.rowCount(parent); ++r) {
            const QModelIndex index = model.index(r, 0, parent);
            if (Number(model, index) == number) return model.RowMessage(index);
            if (cMessage* found = FindNumber(model, number, index)) return found;
        }
        return nullptr;
    }

    // Each record has a two-in-three chance of replying to a random earlier record. It takes that
    // record's full path as its references, so depths nest correctly. Subjects come from 50
    // values, so sorting by subject leaves many ties.
    static cMessageTree ManyThreads(int count)
    {
        std::mt19937 random(7);
        cMessageList records;
        std::vector<std::vector<std::string>> paths;
        for (int n = 1; n <= count; ++n) {
            std::vector<std::string> refs;
            if (!paths.empty() && random() % 3) refs = paths[random() % paths.size()];
            const std::string id = "<" + std::to_string(n) + ">";
            records.push_back(Article(n, id, refs, "subject " + std::to_string(random() % 50)));
            // After the push, refs is the path down to this record, stored so later replies can
            // extend it.
            refs.push_back(id);
            paths.push_back(refs);
        }
        cMessageTree tree;
        cViewCounts counts;
        BuildThreadedView(std::move(records), {}, tree, counts);
        return tree;
    }

    cScopedRecordingPlatform Platform;
};

QTEST_MAIN(MessageListTest)
#include "message_list_test.moc"
