// The first window as the user sees it: the folder tree of a data directory,
// its texts, order, bold marks and expansion, the title, and the way out.

#include "support/TestDataDir.h"

#include "config/unitOptionKeys.h"
#include "model/unitAppPaths.h"
#include "store/unitMailbox.h"
#include "support/RecordingPlatform.h"
#include "ui/unitFolderTreeModel.h"
#include "ui/unitMain.h"
#include "uikit/unitIcons.h"
#include "windows/unitAppID.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>

namespace {

// Makes the parent directories first; if the file will not open, QVERIFY fails the test and
// returns before writing.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// An empty array for a missing file, so a missing stats file and an empty one compare alike.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Latin-1 literals as a QStringList, for comparison with Rows.
QStringList Texts(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* t : texts) list << QString::fromLatin1(t);
    return list;
}

// The row's icon draws the same picture as the image number's icon.
bool ShowsImage(const QModelIndex& index, int imageNumber)
{
    // Compares 16x16 renderings, not icon objects; a row with no icon gives a null image and never
    // matches.
    const QImage shown = index.data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage();
    return !shown.isNull() && shown == ImageIcon(imageNumber).pixmap(16, 16).toImage();
}

// A row with no font data gives a default QFont, which is not bold.
bool IsBold(const QModelIndex& index) { return index.data(Qt::FontRole).value<QFont>().bold(); }

// "caption" or "caption*" for bold, for each child of parent in view order.
QStringList Rows(const QAbstractItemModel& model, const QModelIndex& parent)
{
    // Column 0 only; the tree has one column of names.
    QStringList rows;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex index = model.index(r, 0, parent);
        rows << index.data().toString() + (IsBold(index) ? QStringLiteral("*") : QString());
    }
    return rows;
}

}

class FolderTreeTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A fresh data directory for each test.
        QVERIFY(Data.Create());
        // The accounts here have no server: entering a group must not fetch.
        OptionKeys::FetchHeadersOnEnter.Write(false);
    }
    void cleanup()
    {
        // Main is null once the window has gone away by itself, as in the closing tests, and
        // deleting null does nothing.
        delete Main.data();
        AppWindow.reset();
        Data.Remove();
    }

    void twoAccountsShowAbbreviatedGroupsInOrderWithUnreadMarks()
    {
        TwoAccounts();
        Start();
        QTreeView* view = FolderList();
        QAbstractItemModel& model = *view->model();
        // The tester checks the model's consistency for as long as it lives and reports through
        // QtTest.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        // A single top-level row, the root, titled with the program's name.
        QCOMPARE(Rows(model, {}), Texts({"Halbrek Tidora"}));
        const QModelIndex root = model.index(0, 0);
        // Local folders first in fixed order, then the accounts by name. Sent is bold although its
        // store was just made: its mark comes from the stats file's "sent.mdx" line, which names
        // it in another case.
        QCOMPARE(Rows(model, root), Texts({"Draft", "Unsent", "Sent*", "Another", "news.example.com"}));
        // Row 3 of the root is the account "Another".
        QCOMPARE(Rows(model, model.index(3, 0, root)), Texts({"misc.test"}));
        // Row 4 is the server account. comp.lang.c shows as "c.lang.c": the earlier "comp."
        // abbreviation applies, not the longer "comp.lang." after it. comp.lang.c is not bold
        // though the stats file lists it, since its store is empty.
        const QModelIndex server = model.index(4, 0, root);
        // A group's count and mark come from its index, whatever "stats.txt"
        // says, once counted on a thread of its own.
        QTRY_COMPARE_WITH_TIMEOUT(Rows(model, server), Texts({"a.b.pictures.nature (2)*", "alt.test", "c.lang.c"}), 10000);

        // The root, the server and the other account all start expanded.
        QVERIFY(view->isExpanded(root));
        QVERIFY(view->isExpanded(server));
        QVERIFY(view->isExpanded(model.index(3, 0, root)));
        QVERIFY(!view->isHeaderHidden());
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral(" Name"));
        // Each kind of row draws its own image.
        QVERIFY(ShowsImage(root, imgRoot));
        QVERIFY(ShowsImage(model.index(0, 0, root), imgLocalFolder));
        QVERIFY(ShowsImage(server, imgServer));
        QVERIFY(ShowsImage(model.index(1, 0, server), imgGroup));
        // At start the root is current and the title is the bare program name.
        QCOMPARE(view->currentIndex(), root);
        QCOMPARE(Main->windowTitle(), QStringLiteral("Halbrek Tidora"));
        SaveScreenshotWhenAsked();
    }

    void emptyDataDirectoryShowsRootAndLocalFolders()
    {
        // Opening an empty data directory creates the three local stores.
        Start();
        QAbstractItemModel& model = *FolderList()->model();
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QModelIndex root = model.index(0, 0);
        QCOMPARE(Rows(model, {}), Texts({"Halbrek Tidora"}));
        QCOMPARE(Rows(model, root), Texts({"Draft", "Unsent", "Sent"}));
        // Each local folder is a store pair: a .mdx and a .mwx.
        for (const char* store : {"Draft.mdx", "Draft.mwx", "Unsent.mdx", "Unsent.mwx", "Sent.mdx", "Sent.mwx"})
            QVERIFY2(QFile::exists(News() + QLatin1String(store)), store);
        QCOMPARE(Main->windowTitle(), QStringLiteral("Halbrek Tidora"));
    }

    void rebuildingPicksUpAStorePairCopiedInByHand()
    {
        TwoAccounts();
        Start();
        auto* model = qobject_cast<cFolderTreeModel*>(FolderList()->model());
        QVERIFY(model);
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Two empty files written beside the window's back, as if copied in by hand.
        Subscribe(QStringLiteral("Another"), QStringLiteral("alt.new"));
        // Rebuild reads the directory again: the new group sorts before misc.test, and the root
        // still has its five rows.
        model->Rebuild();
        const QModelIndex root = model->index(0, 0);
        QCOMPARE(Rows(*model, model->index(3, 0, root)), Texts({"alt.new", "misc.test"}));
        QCOMPARE(Rows(*model, root).size(), 5);
    }

    // Names on disk are bytes: UTF-8 shows as such, other bytes as
    // Windows-1252.
    void eightBitAccountNamesReadWell()
    {
        // The first name is not valid UTF-8, so it reads as Windows-1252; the second is valid
        // UTF-8.
        for (const std::string account : {"Caf\xe9 \x80", "Z\xc3\xbcrich"})
            std::filesystem::create_directories(AppPaths().NewsDir + account);
        Start();
        QAbstractItemModel& model = *FolderList()->model();
        // mid(3) skips the three local folders.
        const QStringList rows = Rows(model, model.index(0, 0));
        QCOMPARE(rows.mid(3), (QStringList{QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac"),
                                           QString::fromUtf8("Z\xc3\xbcrich")}));
    }

    void selectingAFolderNamesItInTheTitle()
    {
        TwoAccounts();
        Start();
        QTreeView* view = FolderList();
        QAbstractItemModel& model = *view->model();
        const QModelIndex root = model.index(0, 0);
        const QModelIndex server = model.index(4, 0, root);
        // Groups are named in full in the title, not abbreviated; the root and an account give the
        // bare program name.
        struct {
            QModelIndex Index;
            const char* Title;
        } cases[] = {
            {model.index(0, 0, root), "Tidora - [Draft]"},
            {model.index(0, 0, server), "Tidora - [alt.binaries.pictures.nature]"},
            {server, "Halbrek Tidora"},
            {model.index(2, 0, server), "Tidora - [comp.lang.c]"},
            {root, "Halbrek Tidora"},
        };
        for (const auto& c : cases) {
            view->setCurrentIndex(c.Index);
            QCOMPARE(Main->windowTitle(), QString::fromLatin1(c.Title));
        }
    }

    void rootStaysOpenWhileAccountsCollapse()
    {
        TwoAccounts();
        Start();
        QTreeView* view = FolderList();
        const QModelIndex root = view->model()->index(0, 0);
        const QModelIndex server = view->model()->index(4, 0, root);
        // The root refuses to collapse; an account collapses as usual.
        view->collapse(root);
        QVERIFY(view->isExpanded(root));
        view->collapse(server);
        QVERIFY(!view->isExpanded(server));
    }

    void closingTheMainWindowWritesStatsAndEndsTheProgram()
    {
        TwoAccounts();
        Start();
        // The groups' counts are in.
        QVERIFY(Group("comp.lang.c").isValid());
        // Waits until the count thread has cleared comp.lang.c's stale stats mark.
        QTRY_VERIFY_WITH_TIMEOUT(!IsBold(Group("comp.lang.c")), 10000);
        // The close is posted so it runs inside exec below.
        QTimer::singleShot(0, Main.data(), [this] { Main->close(); });
        // exec returns 0 only if the program ended by itself; the timer makes a hang fail with 1.
        QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });  // only if it never ends
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(Main.isNull());
        QVERIFY(!AppWindow->isVisible());
        // The stats are written anew from what is marked now: Sent and the picture group, in their
        // real case, while the stale "gone" line and comp.lang.c are dropped.
        QCOMPARE(ReadFile(Stats()), QByteArray("Sent.mdx\r\nnews.example.com/alt.binaries.pictures.nature.mdx\r\n"));
    }

    void closingTheHiddenWindowClosesTheMainWindowFirst()
    {
        Start();
        // The stats file is written after the start, so only the close can have emptied it.
        WriteFile(Stats(), "old content\r\n");
        QTimer::singleShot(0, AppWindow.get(), [this] { AppWindow->close(); });
        QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(Main.isNull());
        // Nothing is unread, so the close writes an empty stats file, and no message box is shown
        // on the way.
        QCOMPARE(ReadFile(Stats()), QByteArray());
        QVERIFY(Platform.Platform.Messages().empty());
    }

private:
    QString News() const { return QString::fromStdString(AppPaths().NewsDir); }
    QString Stats() const { return QString::fromStdString(AppPaths().StatsFile); }

    // Writes an empty store pair for the group in the account's directory.
    void Subscribe(const QString& account, const QString& group)
    {
        WriteFile(News() + account + QStringLiteral("/") + group + QStringLiteral(".mdx"), {});
        WriteFile(News() + account + QStringLiteral("/") + group + QStringLiteral(".mwx"), {});
    }

    // Two accounts, one with ordered abbreviations; one group holds two
    // unread articles; "Sent" and two groups had unread articles at the last
    // close, but one of the groups has none now; one stats line is stale.
    void TwoAccounts()
    {
        const QString server = QStringLiteral("news.example.com");
        for (const char* group : {"comp.lang.c", "alt.test"}) Subscribe(server, QLatin1String(group));
        // Two unread articles through a real store: the "(2)*" row.
        StoreUnread(server.toStdString(), "alt.binaries.pictures.nature", {1, 2});
        WriteFile(News() + server + QStringLiteral("/Settings.ini"),
                  "[Server]\r\nServer=news.example.com\r\n"
                  "[Abbreviations]\r\nalt.binaries.=a.b.\r\ncomp.=c.\r\ncomp.lang.=cl.\r\n");
        Subscribe(QStringLiteral("Another"), QStringLiteral("misc.test"));
        // The stats lines: one in upper case, "sent.mdx" in lower case, one for a group that does
        // not exist, and one for comp.lang.c, whose store is empty.
        WriteFile(Stats(), "news.example.com/ALT.BINARIES.PICTURES.NATURE.mdx\r\nsent.mdx\r\n"
                           "Another/gone.mdx\r\nnews.example.com/comp.lang.c.mdx\r\n");
    }

    // Records with only their number set, which show as unread in the tree.
    void StoreUnread(const std::string& account, const std::string& group, std::vector<int32_t> numbers)
    {
        const std::string path = AppPaths().NewsDir + account + "/" + group + ".mdx";
        QVERIFY(cMailbox::CreateEmptyMailbox(path));
        cMailbox store;
        QVERIFY(store.LoadFile(path));
        for (int32_t number : numbers) {
            cMessageRef msg = cMessageRef::Adopt(NewMessage(false));
            msg->ArticleNumber = number;
            QVERIFY(store.AddMessage(msg.get()));
        }
    }

    void Start()
    {
        // The hidden application window is created first and passed to the main window's
        // constructor; it must stay hidden while the main window shows.
        AppWindow = std::make_unique<TfrmTidora120IDWnd>();
        Main = new TfrmMain(AppWindow.get());
        Main->show();
        QVERIFY(QTest::qWaitForWindowExposed(Main.data()));
        QVERIFY(!AppWindow->isVisible());
    }

    // The row of a group of news.example.com.
    QModelIndex Group(const char* name) const
    {
        // Looks the group's node up by its full store path in the model's tree.
        auto* model = static_cast<cFolderTreeModel*>(FolderList()->model());
        return model->IndexOf(model->Tree().FindFolderNode(AppPaths().NewsDir + "news.example.com/" + name + ".mdx"));
    }

    QTreeView* FolderList() const { return Main->findChild<QTreeView*>(QStringLiteral("lstFolders")); }

    // TIDORA_SCREENSHOT=file.png saves the window as drawn, for a look by eye.
    void SaveScreenshotWhenAsked()
    {
        // Only when the variable is set, so ordinary runs write no file.
        if (const char* file = std::getenv("TIDORA_SCREENSHOT")) QVERIFY(Main->grab().save(QString::fromLocal8Bit(file)));
    }

    // Records message boxes; the closing test expects none.
    cScopedRecordingPlatform Platform;
    cTestDataDir Data;
    std::unique_ptr<TfrmTidora120IDWnd> AppWindow;
    // QPointer goes null when the main window deletes itself on close, which the closing tests
    // check.
    QPointer<TfrmMain> Main;
};

QTEST_MAIN(FolderTreeTest)
#include "folder_tree_test.moc"
