// The main window from one start to the next: its place, size and pane
// sizes come back exactly, maximised or not; the folder and the row it
// showed reopen. And which row is current and shown: on entering a folder,
// after a sort, after a click on the current row.

#include "MainWindowTestEnv.h"
#include "ReadingArticles.h"

#include "store/unitMailbox.h"
#include "uikit/unitUiState.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScreen>
#include <QSplitter>
#include <QTextBrowser>
#include <QToolTip>

#include <filesystem>

using namespace mainwindowtest;

namespace {

struct cShape {
    QRect Bounds;
    QList<int> Folders;
    QList<int> Messages;
    bool operator==(const cShape&) const = default;
};

char* toString(const cShape& shape)
{
    QString text;
    QDebug(&text) << shape.Bounds << shape.Folders << shape.Messages;
    return qstrdup(qPrintable(text));
}

// Articles 1..count with bodies, newest (highest number) first in the list.
std::vector<cArticle> Articles(int count)
{
    std::vector<cArticle> articles;
    for (int n = 1; n <= count; ++n)
        articles.push_back({n, "subject " + std::string(1, char('a' + n % 26)) + std::to_string(n), false,
                            "body of " + std::to_string(n)});
    return articles;
}

}  // namespace

class WindowStateTest : public QObject {
    Q_OBJECT

private slots:
    void init() { Env.Init(); }
    void cleanup() { Env.Cleanup(); }

    void placementAndPanesComeBackExactlyAtEveryRestart()
    {
        Env.Open();
        Env.Main->setGeometry(QRect(37, 53, 711, 677));
        QTRY_COMPARE_WITH_TIMEOUT(Env.Main->geometry(), QRect(37, 53, 711, 677), 5000);
        Splitter("MainSplitter")->setSizes({213, 490});
        Splitter("RightSplitter")->setSizes({147, 400});
        const cShape shape = Shape();
        QCOMPARE(shape.Folders.value(0), 213);
        QCOMPARE(shape.Messages.value(0), 147);
        for (int start = 1; start <= 3; ++start) {
            Env.CloseMain();
            Env.Open();
            QVERIFY(QTest::qWaitForWindowExposed(Env.Main));
            QCOMPARE(Shape(), shape);
        }
    }

    // The maximised window comes back maximised, and restoring it gives the
    // bounds it had before; the panes keep their sizes through both.
    void maximisedWindowComesBackMaximisedWithItsNormalBounds()
    {
        Env.Open();
        Env.Main->setGeometry(QRect(40, 60, 700, 600));
        QTRY_COMPARE_WITH_TIMEOUT(Env.Main->geometry(), QRect(40, 60, 700, 600), 5000);
        Splitter("RightSplitter")->setSizes({170, 300});
        Env.Main->showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(Env.Main->isMaximized(), 5000);
        const QList<int> maximisedPanes = Splitter("RightSplitter")->sizes();
        Env.CloseMain();

        Env.Open();
        QTRY_VERIFY_WITH_TIMEOUT(Env.Main->isMaximized(), 5000);
        QCOMPARE(Splitter("RightSplitter")->sizes().value(0), maximisedPanes.value(0));
        Env.Main->showNormal();
        QTRY_COMPARE_WITH_TIMEOUT(Env.Main->geometry(), QRect(40, 60, 700, 600), 5000);
        QCOMPARE(Splitter("RightSplitter")->sizes().value(0), 170);
    }

    // A window once saved 3,656 px high (its status bar had grown with a
    // server's reply) collapsed the message list at every later start.
    void placementLargerThanTheScreenComesBackWithinIt()
    {
        const auto ini = OptionsFile();
        ini->WriteValues("MainWnd", {{"Left", "-300"}, {"Top", "2000"}, {"Width", "5000"}, {"Height", "3656"}});
        Env.Open();
        QVERIFY(QTest::qWaitForWindowExposed(Env.Main));
        const QRect room = Env.Main->screen()->availableGeometry();
        // The frame is added once the window shows; the next save leaves room for it.
        QVERIFY(Env.Main->width() <= room.width() && Env.Main->height() <= room.height());
        Env.Main->setGeometry(QRect(room.topLeft(), room.size() + QSize(400, 3000)));
        const QRect client = Env.Main->geometry(), frame = Env.Main->frameGeometry();
        const QMargins frameMargins(client.left() - frame.left(), client.top() - frame.top(),
                                    frame.right() - client.right(), frame.bottom() - client.bottom());
        Env.CloseMain();
        const QRect saved(ini->ReadInteger("MainWnd", "Left", 0), ini->ReadInteger("MainWnd", "Top", 0),
                          ini->ReadInteger("MainWnd", "Width", 0), ini->ReadInteger("MainWnd", "Height", 0));
        QVERIFY(room.contains(saved.marginsAdded(frameMargins)));
    }

    void fitToRoomMovesAndShrinksAsLittleAsNeeded()
    {
        const QRect room(0, 0, 1600, 1000);
        const std::pair<QRect, QRect> cases[] = {
            {QRect(100, 50, 800, 600), QRect(100, 50, 800, 600)},
            {QRect(100, 50, 800, 3656), QRect(100, 0, 800, 1000)},
            {QRect(-300, 2000, 5000, 600), QRect(0, 400, 1600, 600)},
            {QRect(1500, 900, 400, 300), QRect(1200, 700, 400, 300)},
        };
        for (const auto& [bounds, fitted] : cases) QCOMPARE(FitToRoom(bounds, room), fitted);
        QCOMPARE(FitToRoom(QRect(5, 5, 9000, 9000), QRect()), QRect(5, 5, 9000, 9000));
    }

    void lastFolderAndRowReopen()
    {
        Env.AddAccount("srv", 0);
        const std::string path = GroupStorePath("srv", "alt.test");
        Store(path, Articles(300));
        Env.Open();
        Env.SelectFolder(path);
        Env.Focus(40);
        Env.CloseMain();

        Env.Open();
        QCOMPARE(Env.CurrentNode(), Env.Node(path));
        QCOMPARE(Env.Messages()->currentIndex(), Env.Row(40));
        QCOMPARE(Env.Frame()->ShownMessage(), Env.Record(40));
        QVERIFY(InView(Env.Row(40)));
        // The title follows the reopened folder.
        QCOMPARE(Env.Main->windowTitle(), Text("Tidora - [alt.test]"));
    }

    // A folder or an article that is gone: the folder is not reopened, the
    // article leaves the first row current. Nothing is reported.
    void whatIsGoneIsNotReopened()
    {
        Env.AddAccount("srv", 0);
        const std::string kept = GroupStorePath("srv", "alt.kept");
        const std::string gone = GroupStorePath("srv", "alt.gone");
        Store(kept, Articles(3));
        Store(gone, Articles(3));
        Env.Open();
        Env.SelectFolder(kept);
        Env.Focus(1);
        Env.CloseMain();
        Store(kept, {{7, "other", true, "x"}, {8, "newest", true, "y"}});
        Env.Open();
        QCOMPARE(Env.CurrentNode(), Env.Node(kept));
        QCOMPARE(Env.Messages()->currentIndex(), Env.Row(8));

        Env.SelectFolder(gone);
        Env.CloseMain();
        std::filesystem::remove(gone);
        std::filesystem::remove(BodyFileName(gone));
        Env.Open();
        QCOMPARE(Env.Main->windowTitle(), Text("Halbrek Tidora"));
        QVERIFY(Env.Platform->Messages().empty());
    }

    void enteringAFolderShowsItsFirstRow()
    {
        Store(AppPaths().NewsDir + "Sent.mdx", Articles(3));
        Env.Open();
        Env.SelectFolder(AppPaths().NewsDir + "Sent.mdx");
        QCOMPARE(Env.Messages()->currentIndex(), Env.Row(3));
        QCOMPARE(Env.Frame()->ShownMessage(), Env.Record(3));
        QVERIFY(Env.Frame()->Viewer()->toPlainText().contains(Text("body of 3")));
    }

    void sortKeepsTheCurrentArticleCurrentAndInView()
    {
        Store(AppPaths().NewsDir + "Sent.mdx", Articles(300));
        Env.Open();
        Env.SelectFolder(AppPaths().NewsDir + "Sent.mdx");
        Env.Focus(290);  // near the top in the design sort, newest first
        for (const auto& [column, order] : {std::pair{0, Qt::AscendingOrder}, {3, Qt::DescendingOrder},
                                            {2, Qt::AscendingOrder}}) {
            Env.Messages()->sortByColumn(column, order);
            QCOMPARE(Env.MessagesModel()->RowMessage(Env.Messages()->currentIndex()), Env.Record(290));
            QVERIFY2(InView(Env.Messages()->currentIndex()), qPrintable(QString::number(column)));
        }
    }

    // Moving with Z held leaves the row current and not shown; a click on it
    // shows it, as a click on any other row would.
    void clickOnTheCurrentRowShowsItsMessage()
    {
        Store(AppPaths().NewsDir + "Sent.mdx", Articles(3));
        Env.OpenActive();
        Env.SelectFolder(AppPaths().NewsDir + "Sent.mdx");
        QTest::keyPress(Env.Messages(), Qt::Key_Z);
        Env.Focus(2);
        QTest::keyRelease(Env.Messages(), Qt::Key_Z);
        QVERIFY(!Env.Frame()->Shown());
        const QRect cell = Env.Messages()->visualRect(Env.Row(2));
        QTest::mouseClick(Env.Messages()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(Env.Frame()->ShownMessage(), Env.Record(2));
    }

    // The first filled list fits its columns to their texts, also after a
    // start that showed no list and saved the widths: no cell is cut short.
    // A cell made too narrow ends in "..." and tells its full text as a tooltip.
    void cellsFitOnFirstShowAndTellWhatIsCutShort()
    {
        WriteStore(AppPaths().NewsDir + "Sent.mdx", std::vector<cArticle>{{1007, "short", true, "x"}},
                   [](const cArticle& article) {
                       cMessageRef msg = RecordOf(article);
                       msg->FromName = "Dmitri Aleksandrovich";
                       return msg;
                   });
        Env.Open();
        Env.CloseMain();
        Env.OpenActive();
        // Room for the author within the quarter of the list it may take.
        Env.Main->resize(1200, 700);
        Env.SelectFolder(AppPaths().NewsDir + "Sent.mdx");
        for (const int column : {cMessageListModel::clnAuthor, cMessageListModel::clnDateTime,
                                 cMessageListModel::clnSize})
            QCOMPARE(TipOver(column), QString());
        Env.Messages()->setColumnWidth(cMessageListModel::clnAuthor, 30);
        QCOMPARE(TipOver(cMessageListModel::clnAuthor), Text("Dmitri Aleksandrovich"));
    }

private:
    QString TipOver(int column) const
    {
        QToolTip::hideText();
        // The last tooltip goes away after a short delay.
        QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000);
        QWidget* viewport = Env.Messages()->viewport();
        const QPoint at = Env.Messages()->visualRect(Env.Row(1007).siblingAtColumn(column)).center();
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
    QSplitter* Splitter(const char* name) const { return Env.Main->findChild<QSplitter*>(Text(name)); }
    cShape Shape() const
    {
        return {Env.Main->geometry(), Splitter("MainSplitter")->sizes(), Splitter("RightSplitter")->sizes()};
    }
    bool InView(const QModelIndex& row) const
    {
        const QRect rect = Env.Messages()->visualRect(row);
        return !rect.isEmpty() && Env.Messages()->viewport()->rect().contains(rect);
    }

    cMainWindowEnv Env;
};

QTEST_MAIN(WindowStateTest)
#include "window_state_test.moc"
