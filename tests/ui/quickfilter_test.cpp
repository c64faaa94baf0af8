// The main window's quick filter and find command: typing narrows the list
// (a matching reply keeps its conversation's first row), clearing brings
// every row back, rows the filter hides still count for "mark group read";
// Find (Ctrl+F) opens one find window, whose results go when the list is built
// again and which itself goes at a folder change.

#include "MessageListFixture.h"

#include "windows/unitFindMessage.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// 1 "Tide tables" <- 2 <- 3 "Re: Tide tables (corrected)", 4 "Harbour news"
// <- 5, 6 "Ferry times".
const std::vector<cArticle> Articles = {
    {1, "", "Tide tables", false},
    {2, "1", "Re: Tide tables", false},
    {3, "1 2", "Re: Tide tables (corrected)", false},
    {4, "", "Harbour news", false},
    {5, "4", "Re: Harbour news", false},
    {6, "", "Ferry times", false},
};

}  // namespace

class QuickFilterTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        F.Start();
        StoreArticles(F.Group("alt.test"), Articles);
        StoreArticles(F.Group("alt.other"), {{1, "", "Elsewhere"}});
        F.Open();
        F.Enter(F.Group("alt.test"));
    }
    void cleanup() { F.Stop(); }

    void typingNarrowsTheListAndClearingBringsItBack()
    {
        QLineEdit* box = Box();
        QTest::keyClicks(box, QStringLiteral("CORRECTED"));
        QCOMPARE(Shown(), QStringLiteral("1[2[3]]"));
        box->clear();
        QTest::keyClicks(box, QStringLiteral("archer"));  // every author
        QCOMPARE(Shown(), QStringLiteral("1[2[3]] 4[5] 6"));
        box->clear();
        QTest::keyClicks(box, QStringLiteral("ferry"));
        QCOMPARE(Shown(), QStringLiteral("6"));
        QCOMPARE(F.Counts(), QStringLiteral(" 6 messages, 6 unread (1 conversations)"));
        box->clear();
        QCOMPARE(Shown(), QStringLiteral("1[2[3]] 4[5] 6"));
    }

    void hiddenRowsStillCountForMarkGroupRead()
    {
        QTest::keyClicks(Box(), QStringLiteral("ferry"));
        F.Action("actMarkGroupRead")->trigger();
        QCOMPARE(F.CurrentNode()->Info.UnreadCount, 0);
        Box()->clear();
        for (int32_t number = 1; number <= 6; ++number) QVERIFY(!F.Bold(number));
    }

    void findWindowFollowsTheListAndGoesWithTheFolder()
    {
        QAction* find = F.Action("actFindMessage");
        QCOMPARE(find->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        find->trigger();
        QPointer<TfrmFindMessage> window = F.Main->findChild<TfrmFindMessage*>();
        QVERIFY(window);
        window->findChild<QLineEdit*>(QStringLiteral("edtSubject"))->setText(QStringLiteral("harbour"));
        window->findChild<QPushButton*>(QStringLiteral("btnSearch"))->click();
        auto* results = window->findChild<QTreeView*>(QStringLiteral("lstMsgs"));
        QCOMPARE(results->model()->rowCount(), 2);
        // Enter on the first result (the newest, article 5) goes to its row.
        QTest::keyClick(results, Qt::Key_Return);
        QCOMPARE(F.Focused(), 5);
        // Find again: still one window.
        find->trigger();
        QCOMPARE(F.Main->findChildren<TfrmFindMessage*>().size(), 1);
        // The list built again (a filter typed): the results go.
        QTest::keyClicks(Box(), QStringLiteral("tide"));
        QCOMPARE(results->model()->rowCount(), 0);
        // Another folder: the window goes and the filter starts empty.
        F.Enter(F.Group("alt.other"));
        QTRY_VERIFY(window.isNull());
        QVERIFY(Box()->text().isEmpty());
        QCOMPARE(Shown(), QStringLiteral("1"));
    }

private:
    QLineEdit* Box() const { return F.Main->findChild<QLineEdit*>(QStringLiteral("edtQuickFilter")); }
    // The rows shown as article numbers, children in brackets, oldest first.
    QString Shown(const QModelIndex& parent = {}) const
    {
        const cMessageListModel* model = F.MessagesModel();
        QStringList parts;
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            QString part = QString::number(model->RowMessage(index)->ArticleNumber);
            if (model->rowCount(index) > 0) part += QLatin1Char('[') + Shown(index) + QLatin1Char(']');
            parts << part;
        }
        return parts.join(QLatin1Char(' '));
    }

    cMainWindowFixture F;
};

QTEST_MAIN(QuickFilterTest)
#include "quickfilter_test.moc"
