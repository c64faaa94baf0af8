// The find window on a list of its own: the conditions and their edge
// cases, the size limit in 64 bits, going to a row, results cleared when
// the list is built again, the size unit kept, and the body search on its
// worker thread (results, stopping, closing while it runs).

#include "support/RecordingPlatform.h"
#include "support/TestDataDir.h"

#include "config/unitOptionKeys.h"
#include "store/unitMailboxFactory.h"
#include "windows/unitFindMessage.h"
#include "windows/unitFindResults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <limits>

namespace {

// Uses fromUtf8 so the accented subjects and senders, such as "Café", reach the controls
// unchanged.
QString Q(const char* text) { return QString::fromUtf8(text); }

// Size is int32_t, so row 5 can carry the largest 32-bit size to test the KB and MB limits.
struct cRow {
    int32_t Number;
    const char* Subject;
    const char* From;
    int32_t Size;
    bool Attachment;
};

// Every row of a main list, in its tree order.
const cRow Rows[] = {
    {1, "Tide TABLES for May", "Ann Archer <ann@example.org>", 100, false},
    {2, "Re: tide tables", "Bob Baker <bob@example.org>", 2047, true},
    {3, "Café opening", "Cécile <cecile@example.org>", 2048, false},
    {4, "CAFÉ closing", "dora@example.org (Dora)", 4096, true},
    {5, "Big binary", "Eve <eve@example.org>", std::numeric_limits<int32_t>::max(), true},
};

cMessageRef RecordOf(const cRow& row)
{
    cMessageRef msg = cMessageRef::Adopt(NewMessage(false));
    msg->ArticleNumber = row.Number;
    msg->MessageID = "<" + std::to_string(row.Number) + "@example.org>";
    msg->Subject = row.Subject;
    msg->From = row.From;
    msg->FromName = row.From;
    msg->Size = row.Size;
    msg->HasAttachments = row.Attachment ? 1 : 0;
    msg->Date = 46000 + row.Number;
    return msg;
}

// What the main window would lend the window: its rows, and a record of
// the rows it was asked to show.
struct cFakeMainList {
    // Owns the list's records. Build replaces them all, so pointers taken before a rebuild no
    // longer match any record.
    std::vector<cMessageRef> Records;
    // Each record pointer that ShowRow accepted, in the order asked.
    std::vector<const cMessage*> Shown;

    // Clears first, so a rebuild gives new records for the same five articles rather than adding
    // to them.
    void Build()
    {
        Records.clear();
        for (const cRow& row : Rows) Records.push_back(RecordOf(row));
    }
    // The lambdas capture this, so this list must outlive any window given the source. A null
    // store means there are no stored bodies to search.
    cFindSource Source(cMailboxHandle store = nullptr)
    {
        cFindSource source;
        source.Path = "/data/srv/alt.test.mdx";
        source.GroupName = "alt.test";
        source.ForEachRow = [this](const std::function<void(cMessage&)>& visit) {
            for (const cMessageRef& msg : Records) visit(*msg);
        };
        // Succeeds only for a pointer still held in Records: it records the pointer and returns
        // true. A rebuilt or removed record returns false and records nothing.
        source.ShowRow = [this](const cMessage* msg) {
            for (const cMessageRef& r : Records)
                if (r.get() == msg) return Shown.push_back(msg), true;
            return false;
        };
        source.Store = [store] { return store; };
        return source;
    }
};

// A missing control stops the whole run through qFatal instead of returning null, so tests can use
// the result directly.
template <class T>
T* Child(QWidget& window, const char* name)
{
    auto* child = window.findChild<T*>(Q(name));
    if (!child) qFatal("no control %s", name);
    return child;
}

// The article numbers of the result rows, top to bottom.
std::vector<int32_t> Listed(QWidget& window)
{
    // Assumes the results tree's model is a cFindResultsModel; each row's article number is read
    // through RowMessage.
    auto* model = static_cast<cFindResultsModel*>(Child<QTreeView>(window, "lstMsgs")->model());
    std::vector<int32_t> numbers;
    for (int r = 0; r < model->rowCount(); ++r) numbers.push_back(model->RowMessage(model->index(r, 0))->ArticleNumber);
    return numbers;
}

using Numbers = std::vector<int32_t>;

}  // namespace

class FindTest : public QObject {
    Q_OBJECT

private slots:
    // Every test starts with a new data directory, freshly built records and an empty Shown list.
    void init()
    {
        QVERIFY(Data.Create());
        List.Build();
        List.Shown.clear();
    }
    void cleanup() { Data.Remove(); }

    // Unit index 0 is bytes, 1 is KB (×1024) and 2 is MB (×1048576). For "2 KB and more", 2048
    // admits sizes 2048, 4096 and the 32-bit maximum, so 5, 4, 3. 4096 MB is 4294967296, above
    // 2147483647, so every row passes "at most". 2047 MB is 2146435072, which only row 5 reaches.
    // "café" matches "Café" but not "CAFÉ", because only A–Z ignore case. "ti" with attachments
    // leaves row 2.
    void conditionsPickTheRows_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("author");
        QTest::addColumn<int>("sizeCondition");  // -1 none, 0 ">=", 1 "<="
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("unit");
        QTest::addColumn<bool>("attachment");
        QTest::addColumn<Numbers>("listed");  // sorted by date, newest first
        QTest::newRow("no condition lists every row") << "" << "" << -1 << "" << 0 << false << Numbers{5, 4, 3, 2, 1};
        QTest::newRow("subject, case of A-Z ignored") << "tide tables" << "" << -1 << "" << 0 << false << Numbers{2, 1};
        QTest::newRow("accented letters match exactly") << "café" << "" << -1 << "" << 0 << false << Numbers{3};
        QTest::newRow("the whole From for the author") << "" << "DORA@" << -1 << "" << 0 << false << Numbers{4};
        QTest::newRow("2 KB and more") << "" << "" << 0 << "2" << 1 << false << Numbers{5, 4, 3};
        QTest::newRow("2 KB at most") << "" << "" << 1 << "2" << 1 << false << Numbers{3, 2, 1};
        QTest::newRow("4096 MB does not wrap in 32 bits") << "" << "" << 1 << "4096" << 2 << false << Numbers{5, 4, 3, 2, 1};
        QTest::newRow("2047 MB and more") << "" << "" << 0 << "2047" << 2 << false << Numbers{5};
        QTest::newRow("not a number is 0") << "" << "" << 1 << "lots" << 0 << false << Numbers{};
        QTest::newRow("size without a condition item is not tested") << "" << "" << -1 << "1" << 0 << false << Numbers{5, 4, 3, 2, 1};
        QTest::newRow("attachment and subject together") << "ti" << "" << -1 << "" << 0 << true << Numbers{2};
    }
    // A size condition of -1 leaves the combo with no item chosen, so the size text is then
    // ignored.
    void conditionsPickTheRows()
    {
        QFETCH(QString, subject);
        QFETCH(QString, author);
        QFETCH(int, sizeCondition);
        QFETCH(QString, size);
        QFETCH(int, unit);
        QFETCH(bool, attachment);
        QFETCH(Numbers, listed);
        TfrmFindMessage window(List.Source());
        Child<QLineEdit>(window, "edtSubject")->setText(subject);
        Child<QLineEdit>(window, "edtAuthor")->setText(author);
        Child<QComboBox>(window, "cboSizeConditionType")->setCurrentIndex(sizeCondition);
        Child<QLineEdit>(window, "edtSize")->setText(size);
        Child<QComboBox>(window, "cboSizeMultiplier")->setCurrentIndex(unit);
        Child<QCheckBox>(window, "chkAttachment")->setChecked(attachment);
        Child<QPushButton>(window, "btnSearch")->click();
        QCOMPARE(Listed(window), listed);
    }

    // Typing in edtSubject ticks chkSubject and clearing it unticks it again. Ticking the box by
    // hand with the text empty must then list no row at all, not every row, as an empty search
    // text would otherwise match everything.
    void anEmptySubjectTextNeverOccurs()
    {
        TfrmFindMessage window(List.Source());
        auto* edit = Child<QLineEdit>(window, "edtSubject");
        auto* check = Child<QCheckBox>(window, "chkSubject");
        edit->setText(Q("x"));
        QVERIFY(check->isChecked());
        edit->clear();
        QVERIFY(!check->isChecked());
        check->setChecked(true);
        Child<QPushButton>(window, "btnSearch")->click();
        QCOMPARE(Listed(window), Numbers{});
    }

    // SizeLimit trims spaces, and the unit index multiplies by 1, 1024 or 1048576. A product past
    // 64 bits saturates: 9000000000000000000 × 1048576 gives the int64 maximum, and the negative
    // text times 1024 gives the minimum. Text that is not wholly a number, such as "12abc", counts
    // as 0.
    void sizeLimitHoldsAtTheEndsOf64Bits()
    {
        QCOMPARE(TfrmFindMessage::SizeLimit(Q("2"), 1), int64_t(2048));
        QCOMPARE(TfrmFindMessage::SizeLimit(Q(" 4096 "), 2), int64_t(4294967296));
        QCOMPARE(TfrmFindMessage::SizeLimit(Q("9000000000000000000"), 2), std::numeric_limits<int64_t>::max());
        QCOMPARE(TfrmFindMessage::SizeLimit(Q("-9000000000000000000"), 1), std::numeric_limits<int64_t>::min());
        QCOMPARE(TfrmFindMessage::SizeLimit(Q("12abc"), 0), int64_t(0));
    }

    // Results are newest first, so row 0 is article 2 (Records[1]) and row 1 is article 1
    // (Records[0]). Return shows the focused row, and a double-click shows the clicked row.
    void doubleClickAndEnterGoToTheRow()
    {
        TfrmFindMessage window(List.Source());
        window.show();
        Child<QLineEdit>(window, "edtSubject")->setText(Q("tide"));
        Child<QPushButton>(window, "btnSearch")->click();
        auto* results = Child<QTreeView>(window, "lstMsgs");
        // The first (newest) result is focused after a search.
        QCOMPARE(results->currentIndex().row(), 0);
        QTest::keyClick(results, Qt::Key_Return);
        QCOMPARE(List.Shown, std::vector<const cMessage*>{List.Records[1].get()});
        const QModelIndex second = results->model()->index(1, 0);
        emit results->doubleClicked(second);
        QCOMPARE(List.Shown.size(), size_t(2));
        QCOMPARE(List.Shown.back(), List.Records[0].get());
        // Enter did not search again: the results are as they were.
        QCOMPARE(Listed(window), (Numbers{2, 1}));
    }

    // Build replaces every record, so the old result rows point at records no longer in the list.
    // MessageListChanged must empty the results rather than keep them. After a new search, row 4
    // (the oldest, article 1) must resolve to the new Records[0], not the pointer saved in before.
    void resultsOfAListBuiltAgainAreClearedNotFollowed()
    {
        TfrmFindMessage window(List.Source());
        Child<QPushButton>(window, "btnSearch")->click();
        QCOMPARE(Listed(window).size(), size_t(5));
        const cMessage* before = List.Records[0].get();
        List.Build();  // new records for the same articles
        window.MessageListChanged();
        QCOMPARE(Listed(window), Numbers{});
        QCOMPARE(Child<QLabel>(window, "lblStatus")->text(), Q("The message list has changed: search again."));
        Child<QPushButton>(window, "btnSearch")->click();
        QCOMPARE(Listed(window).size(), size_t(5));
        emit Child<QTreeView>(window, "lstMsgs")->doubleClicked(Child<QTreeView>(window, "lstMsgs")->model()->index(4, 0));
        QCOMPARE(List.Shown, std::vector<const cMessage*>{List.Records[0].get()});
        QVERIFY(List.Shown[0] != before);
    }

    // Article 1's record is removed while its result row remains. ShowRow then finds no match and
    // returns false, so nothing is shown and the status line explains why.
    void aResultWithoutARowDoesNothing()
    {
        TfrmFindMessage window(List.Source());
        Child<QPushButton>(window, "btnSearch")->click();
        List.Records.erase(List.Records.begin());  // article 1 left the list
        emit Child<QTreeView>(window, "lstMsgs")->doubleClicked(Child<QTreeView>(window, "lstMsgs")->model()->index(4, 0));
        QVERIFY(List.Shown.empty());
        QCOMPARE(Child<QLabel>(window, "lblStatus")->text(), Q("That message is no longer in the list."));
    }

    // The first window is made with new and closed; QTRY_VERIFY waits until closing has deleted
    // it. A new window must then start on unit index 2 rather than the default 0, so the unit
    // outlives the window.
    void closingAndReopeningKeepsTheSizeUnit()
    {
        {
            auto* window = new TfrmFindMessage(List.Source());
            QCOMPARE(Child<QComboBox>(*window, "cboSizeMultiplier")->currentIndex(), 0);
            QCOMPARE(Child<QLabel>(*window, "pnlNewsgroup")->text(), Q("alt.test"));
            window->show();
            Child<QComboBox>(*window, "cboSizeMultiplier")->setCurrentIndex(2);
            QPointer<TfrmFindMessage> gone(window);
            window->close();
            QTRY_VERIFY(gone.isNull());
        }
        TfrmFindMessage again(List.Source());
        QCOMPARE(Child<QComboBox>(again, "cboSizeMultiplier")->currentIndex(), 2);
    }

    // The store holds 40 bodies, and numbers 2 and 4 contain "Plankton". The upper-case search
    // text shows that case is ignored. The test waits up to 10 s for the worker to finish and for
    // the results, newest first, to arrive. Afterwards Search is enabled again and Stop is not.
    void bodySearchRunsAsideAndListsTheRowsWhoseBodyHoldsTheText()
    {
        cMailboxHandle store = StoreWithBodies(40);
        QVERIFY(store);
        TfrmFindMessage window(List.Source(store));
        Child<QLineEdit>(window, "edtBody")->setText(Q("PLANKTON"));
        QVERIFY(Child<QCheckBox>(window, "chkBody")->isChecked());
        Child<QPushButton>(window, "btnSearch")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window.BodySearchRunning(), 10000);
        // Articles 2 and 4 of the list have the word in their stored body.
        QTRY_COMPARE_WITH_TIMEOUT(Listed(window), (Numbers{4, 2}), 10000);
        QCOMPARE(Child<QLabel>(window, "lblStatus")->text(), Q("Searched 40 of 40 stored bodies."));
        QVERIFY(Child<QPushButton>(window, "btnSearch")->isEnabled());
        QVERIFY(!Child<QPushButton>(window, "btnStop")->isEnabled());
        DereferenceMailbox(store);
    }

    // With 3000 bodies the search is likely still running when Stop is clicked; it must end within
    // 10 s and re-enable Search. A second search is then started and the window closed at once.
    // The window must still be deleted within 10 s.
    void stopAndCloseNeverWaitLong()
    {
        cMailboxHandle store = StoreWithBodies(3000);
        QVERIFY(store);
        auto* window = new TfrmFindMessage(List.Source(store));
        window->show();
        window->findChild<QLineEdit*>(Q("edtBody"))->setText(Q("plankton"));
        window->findChild<QPushButton*>(Q("btnSearch"))->click();
        window->findChild<QPushButton*>(Q("btnStop"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window->BodySearchRunning(), 10000);
        QTRY_VERIFY(window->findChild<QPushButton*>(Q("btnSearch"))->isEnabled());
        // A second search, and the window closed while it runs.
        window->findChild<QPushButton*>(Q("btnSearch"))->click();
        QPointer<TfrmFindMessage> gone(window);
        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(gone.isNull(), 10000);
        DereferenceMailbox(store);
    }

private:
    // A store whose records 2 and 4 (of n, all with bodies) mention the word;
    // the list's records carry the same message ids.
    cMailboxHandle StoreWithBodies(int32_t n)
    {
        // Any failure to create, open or fill the mailbox returns nullptr, which each caller's
        // QVERIFY(store) rejects.
        const std::string path = AppPaths().DataDir + "bodies.mdx";
        if (!cMailbox::CreateEmptyMailbox(path)) return nullptr;
        cMailboxHandle store;
        if (!GetMailboxForFile(path, store)) return nullptr;
        for (int32_t number = 1; number <= n; ++number) {
            cMessageRef msg = cMessageRef::Adopt(NewMessage(true));
            msg->MessageID = "<" + std::to_string(number) + "@example.org>";
            *msg->Body = {"Dear all,", number == 2 || number == 4 ? "the Plankton count is up" : "nothing new"};
            msg->HasBody = 1;
            if (!store->AddMessage(msg.get())) return nullptr;
        }
        return store;
    }

    // Members are built in declaration order, so the recording platform is in place before Data
    // and List and stays for every test of this object.
    cScopedRecordingPlatform Recorder;
    cTestDataDir Data;
    cFakeMainList List;
};

QTEST_MAIN(FindTest)
#include "find_test.moc"
