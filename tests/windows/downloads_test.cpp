// The downloads browser: its list (folders first, sizes, types, dates, its
// own sort rules kept in the options file), F5, Delete to the trash (and
// for good only when the user agrees), F2 renames that stay plain names and
// never replace a file, opening by type with a question before anything
// that would run, names with bidirectional controls, new downloads
// selected, downloads saved with faults marked; and the picture and text
// viewers.

#include "support/QtRecordingPlatform.h"
#include "support/TestDataDir.h"

#include "model/unitAppPaths.h"
#include "store/unitDownloadedSeries.h"
#include "windows/FileListView.h"
#include "windows/unitDownloadBrowser.h"
#include "windows/unitImageViewer.h"
#include "windows/unitTextViewer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;
// Turns UTF-8 literals into QString, so names with non-ASCII bytes compare as Qt text.
QString Q(const char* text) { return QString::fromUtf8(text); }
// UTF-8 bytes of the bidirectional control that is written into a file name below and must be
// listed as a mark.
const std::string RLO = "\xE2\x80\xAE";

// Collects the visible top-level windows of one type; hidden ones are left out, so a viewer that
// was closed but not yet deleted does not count.
template <typename tWindow>
QList<tWindow*> OpenWindows()
{
    QList<tWindow*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<tWindow*>(w); window && window->isVisible()) found.append(window);
    return found;
}

// Closes every open window of the type and waits until none is visible, so viewers of one test do
// not add to the counts of the next.
template <typename tWindow>
void CloseAll()
{
    for (tWindow* window : OpenWindows<tWindow>()) window->close();
    QTRY_VERIFY(OpenWindows<tWindow>().isEmpty());
}

} // namespace

// Each test gets a fresh recording platform and data folder in init; cleanup drops the browser and
// viewers before the platform they report to.
class DownloadsTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The platform is created and set before any window, so every message box, open and trash
        // request of a test is recorded by it.
        Platform = std::make_unique<cQtRecordingPlatform>();
        SetPlatform(Platform.get());
        QVERIFY(Data.Create());
        // Dir ends with a separator: names are appended to it directly, and the folder label check
        // drops its last character.
        Dir = AppPaths().DownloadsDir;
    }
    void cleanup()
    {
        // Windows go first, while the platform is still set; SetPlatform(nullptr) and the
        // platform's reset come last.
        Browser.reset();
        CloseAll<TfrmImageViewer>();
        CloseAll<TfrmTextViewer>();
        Data.Remove();
        SetPlatform(nullptr);
        Platform.reset();
    }

    void listsFoldersFirstThenOldestFirstWithSizesTypesAndDates()
    {
        // The dates make the default order (folders first, then oldest first) differ from name
        // order; README and same-day.bin share a day and are told apart by the 60 seconds added.
        Write("b.txt", std::string(1536, 'x'), Date(2024, 3, 5));
        Write("a.JPG", "tiny", Date(2024, 1, 2));
        Write("README", "hello", Date(2024, 2, 3));
        // 2 MiB plus 512 KiB is 2,621,440 bytes, shown as "2.50 MB"; the 1536 bytes of b.txt give
        // "1.50 KB", so sizes divide by 1024.
        Write("same-day.bin", std::string(2 * 1048576 + 524288, 'y'), Date(2024, 2, 3).addSecs(60));
        fs::create_directory(Dir + "sub");
        Open();
        QCOMPARE(Column(0), (QStringList{Q("sub"), Q("a.JPG"), Q("README"), Q("same-day.bin"), Q("b.txt")}));
        QCOMPARE(Cell("sub", fcType), Q("Directory"));
        QCOMPARE(Cell("sub", fcSize), QString());
        QCOMPARE(Cell("b.txt", fcSize), Q("1.50 KB"));
        // Under a kilobyte the size is given in bytes; a folder shows no size at all.
        QCOMPARE(Cell("a.JPG", fcSize), Q("4 bytes"));
        QCOMPARE(Cell("same-day.bin", fcSize), Q("2.50 MB"));
        QCOMPARE(Cell("a.JPG", fcType), Q("JPG file"));
        // README has no extension, so its type is an empty extension followed by " file".
        QCOMPARE(Cell("README", fcType), Q(" file"));
        // The date is formatted with the recording platform's locale formats, month first.
        QCOMPARE(Cell("b.txt", fcModifiedDate), Q("3/5/2024"));
        const QStringList headers = {Q(" Name"), Q(" Size"), Q(" Type"), Q(" Modified Date")};
        for (int i = 0; i < 4; ++i) QCOMPARE(List()->model()->headerData(i, Qt::Horizontal).toString(), headers[i]);
        // The first row is selected on opening.
        QCOMPARE(List()->currentIndex().row(), 0);
        QTest::keyClick(List(), Qt::Key_A, Qt::ControlModifier);
        // Ctrl+A selects all five rows, the folder among them.
        QCOMPARE(List()->selectionModel()->selectedRows().size(), 5);

        // The folder's name above the list opens it with the system.
        auto* folder = Browser->findChild<QLabel*>(Q("lblBrowsedFolder"));
        // The label shows the downloads folder without its trailing separator, while the click
        // opens Dir with it.
        QCOMPARE(folder->text(), QString::fromStdString(Dir.substr(0, Dir.size() - 1)));
        QTest::mouseClick(folder, Qt::LeftButton);
        QCOMPARE(Platform->Opened, std::vector<std::string>{Dir});
    }

    void headerClicksFlipOrChangeTheOrderAndAreKept()
    {
        Write("b.txt", "22", Date(2024, 1, 1));
        Write("A.txt", "1", Date(2024, 1, 3));
        Write("c.txt", "333", Date(2024, 1, 2));
        fs::create_directory(Dir + "zfolder");
        Open();
        // The list already sorts by date oldest first, so this first click on that column inverts
        // it: A.txt (January 3) comes before c.txt and b.txt, and zfolder stays on top in every
        // order.
        ClickHeader(fcModifiedDate);
        QCOMPARE(Column(0), (QStringList{Q("zfolder"), Q("A.txt"), Q("c.txt"), Q("b.txt")}));
        ClickHeader(fcModifiedDate);
        QCOMPARE(Column(0), (QStringList{Q("zfolder"), Q("b.txt"), Q("c.txt"), Q("A.txt")}));
        // A click on another column sorts it ascending; the next click on the same column inverts
        // it.
        ClickHeader(fcName);
        QCOMPARE(Column(0), (QStringList{Q("zfolder"), Q("A.txt"), Q("b.txt"), Q("c.txt")}));
        ClickHeader(fcName);
        QCOMPARE(Column(0), (QStringList{Q("zfolder"), Q("c.txt"), Q("b.txt"), Q("A.txt")}));
        ClickHeader(fcSize);
        // Sizes of 1, 2 and 3 bytes give A, b, c ascending.
        QCOMPARE(Column(0), (QStringList{Q("zfolder"), Q("A.txt"), Q("b.txt"), Q("c.txt")}));

        // Closing keeps the order; the next browser opens with it.
        ClickHeader(fcSize);
        Browser->close();
        Browser.reset();
        Open();
        // The inverted size order was written on close and read back by the new browser, which
        // lists c, b, A.
        QCOMPARE(List()->SortColumn(), int(fcSize));
        QVERIFY(List()->InvertedSort());
        QCOMPARE(Column(0), (QStringList{Q("zfolder"), Q("c.txt"), Q("b.txt"), Q("A.txt")}));
    }

    void f5ShowsFilesThatCameSinceAndSelectsTheFirst()
    {
        Write("old.txt", "x", Date(2024, 1, 1));
        Open();
        Write("new.txt", "x", Date(2024, 1, 2));
        List()->setCurrentIndex(List()->model()->index(0, 0));
        // F5 rereads the folder; new.txt, the newer file, comes after old.txt in the date order.
        QTest::keyClick(List(), Qt::Key_F5);
        QCOMPARE(Column(0), (QStringList{Q("old.txt"), Q("new.txt")}));
        QCOMPARE(List()->currentIndex().row(), 0);
    }

    void aNewDownloadIsListedAndSelected()
    {
        Write("first.txt", "x", Date(2024, 1, 1));
        Write("second.txt", "x", Date(2024, 1, 2));
        Open();
        Write("fresh.jpg", "x", Date(2024, 1, 3));
        // The new file is the newest, so it is listed last and becomes the one selected row.
        Browser->DownloadsChanged();
        QCOMPARE(Column(0), (QStringList{Q("first.txt"), Q("second.txt"), Q("fresh.jpg")}));
        QCOMPARE(List()->currentIndex().row(), 2);
        QCOMPARE(List()->selectionModel()->selectedRows().size(), 1);
    }

    // A download saved with faults carries the damaged mark on its icon and
    // its faults as its tooltip; one that came whole, and a file of the same
    // name that is not the damaged one (another size), carry nothing.
    void aDamagedDownloadIsMarkedWithItsFaults()
    {
        for (const char* name : {"bad.bin", "good.bin"}) Write(name, "12345", Date(2024, 1, 1));
        Write("other.bin", "123456", Date(2024, 1, 1));
        // The remembered size 5 matches bad.bin and good.bin; other.bin has 6 bytes, so its record
        // does not apply and its fault is not shown.
        RememberSeriesFiles("<bad@x>", {{Dir + "bad.bin", 5, 1, "part 2: CRC mismatch"}});
        RememberSeriesFiles("<good@x>", {{Dir + "good.bin", 5, 1, ""}});
        RememberSeriesFiles("<other@x>", {{Dir + "other.bin", 5, 1, "part 1: not fetched"}});
        Open();
        const auto row = [this](const char* name) { return List()->IndexOfName(name); };
        const auto icon = [](const QModelIndex& index) {
            return index.data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage();
        };
        // The fault text, after "Damaged download: ", is the tooltip of every column of the row.
        for (int column = 0; column < fcCount; ++column)
            QCOMPARE(row("bad.bin").siblingAtColumn(column).data(Qt::ToolTipRole).toString(),
                     Q("Damaged download: part 2: CRC mismatch"));
        QVERIFY(!row("good.bin").data(Qt::ToolTipRole).isValid());
        QVERIFY(!row("other.bin").data(Qt::ToolTipRole).isValid());
        // The damaged mark changes the icon's pixels; other.bin draws exactly like good.bin.
        QVERIFY(icon(row("bad.bin")) != icon(row("good.bin")));
        QCOMPARE(icon(row("other.bin")), icon(row("good.bin")));
    }

    void deleteAsksWithTheCountAndTrashesExactlyTheSelected()
    {
        for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"}) Write(name, "x", Date(2024, 1, 1));
        Open();
        ClickHeader(fcName);
        // After the name sort, rows 0, 2 and 3 are 1.txt, 3.txt and 4.txt.
        SelectRows({0, 2, 3});
        // The queued Yes answers the confirmation raised by Delete; the platform records its text,
        // caption and buttons.
        Platform->QueueAnswer(MsgAnswer::Yes);
        QTest::keyClick(List(), Qt::Key_Delete);
        QCOMPARE(Platform->Messages().size(), size_t(1));
        QCOMPARE(Platform->Messages()[0].Text, std::string("Are you certain you want to erase 3 file(s)?"));
        QCOMPARE(Platform->Messages()[0].Caption, std::string("Delete comfirmation"));
        QCOMPARE(Platform->Messages()[0].Buttons, MsgButtons::YesNo);
        // The files reach the trash in the order 4, 3, 1, the lowest selected row first.
        QCOMPARE(Platform->Trashed, (std::vector<std::string>{Dir + "4.txt", Dir + "3.txt", Dir + "1.txt"}));
        QCOMPARE(Column(0), (QStringList{Q("2.txt"), Q("5.txt")}));

        // No keeps everything.
        SelectRows({0});
        // With No nothing more is trashed: Trashed stays at three entries and both rows remain.
        Platform->QueueAnswer(MsgAnswer::No);
        QTest::keyClick(List(), Qt::Key_Delete);
        QCOMPARE(Platform->Trashed.size(), size_t(3));
        QCOMPARE(Column(0), (QStringList{Q("2.txt"), Q("5.txt")}));
    }

    void withoutATrashFilesGoForGoodOnlyWhenTheUserAgrees()
    {
        Write("keep.txt", "x", Date(2024, 1, 1));
        Write("lose.txt", "x", Date(2024, 1, 2));
        // With the trash failing, Delete asks a second question naming the file before erasing it
        // for good.
        Platform->TrashWorks = false;
        Open();
        SelectRows({0});
        // Yes confirms the delete, No refuses the erasing for good, so keep.txt, row 0 in the date
        // order, stays on disk and in the list.
        Platform->QueueAnswer(MsgAnswer::Yes);
        Platform->QueueAnswer(MsgAnswer::No);
        QTest::keyClick(List(), Qt::Key_Delete);
        QVERIFY(fs::exists(Dir + "keep.txt"));
        QCOMPARE(Column(0).size(), 2);
        const std::string second = Platform->Messages().at(1).Text;
        QVERIFY2(second.find("could not be moved to the trash") != std::string::npos, second.c_str());
        QVERIFY(second.find("keep.txt") != std::string::npos);

        // Row 1 is lose.txt; two Yes answers erase it from disk and from the list.
        SelectRows({1});
        Platform->QueueAnswer(MsgAnswer::Yes);
        Platform->QueueAnswer(MsgAnswer::Yes);
        QTest::keyClick(List(), Qt::Key_Delete);
        QVERIFY(!fs::exists(Dir + "lose.txt"));
        QCOMPARE(Column(0), QStringList{Q("keep.txt")});
    }

    void f2RenamesInPlace()
    {
        Write("old name.txt", "content", Date(2024, 1, 1));
        Open();
        List()->setCurrentIndex(List()->model()->index(0, 0));
        // F2 opens an inline QLineEdit on the current cell; Return commits it, and the list is
        // compared with QTRY as the new name may show only after events are handled.
        QTest::keyClick(List(), Qt::Key_F2);
        auto* editor = List()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->setText(Q("new name.txt"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(Column(0), QStringList{Q("new name.txt")});
        // The row's node path follows the new name, and the content moves with the file.
        QCOMPARE(List()->NodeAt(List()->model()->index(0, 0))->Path, Dir + "new name.txt");
        QVERIFY(!fs::exists(Dir + "old name.txt"));
        QCOMPARE(Read(Dir + "new name.txt"), std::string("content"));
        QVERIFY(Platform->Messages().empty());
    }

    void renamesThatAreNotPlainNamesOrWouldReplaceAFileFail_data()
    {
        QTest::addColumn<QString>("name");
        // Each row is a name the rename must refuse: one that leaves the folder or names a
        // subfolder, an empty one, "..", one with a tab or a bidirectional control, or one that is
        // already taken.
        QTest::newRow("parent") << Q("../x");
        QTest::newRow("absolute") << Q("/x");
        QTest::newRow("folder") << Q("a/b");
        QTest::newRow("empty") << QString();
        QTest::newRow("dots") << Q("..");
        QTest::newRow("control") << Q("a\tb");
        QTest::newRow("bidi") << Q("photo\u202Egpj.exe");
        QTest::newRow("existing") << Q("taken.txt");
    }
    void renamesThatAreNotPlainNamesOrWouldReplaceAFileFail()
    {
        QFETCH(QString, name);
        Write("mine.txt", "mine", Date(2024, 1, 1));
        Write("taken.txt", "theirs", Date(2024, 1, 2));
        Open();
        const QStringList before = Column(0);
        const QStringList parentBefore = QDir(Data.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // setData on the model starts the rename directly, without the inline editor.
        List()->model()->setData(List()->model()->index(0, 0), name);
        QTRY_COMPARE(Platform->Messages().size(), size_t(1));
        // rfind from position 0 checks that the message begins with this text.
        QVERIFY(Platform->Messages()[0].Text.rfind("Renaming of file failed!", 0) == 0);
        QCOMPARE(Column(0), before);
        // Both files keep their bytes, the folder keeps exactly two entries, and the folder above
        // gains nothing, which a "../x" rename would reach.
        QCOMPARE(Read(Dir + "mine.txt"), std::string("mine"));
        QCOMPARE(Read(Dir + "taken.txt"), std::string("theirs"));
        QCOMPARE(QDir(PathOf("")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
        QCOMPARE(QDir(Data.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), parentBefore);
    }

    void bidiControlsInNamesShowAsMarks()
    {
        Write("photo" + RLO + "gpj.exe", "MZ", Date(2024, 1, 1));
        Open();
        // The control is listed as a bracketed mark in place of the raw character.
        QCOMPARE(Column(0), QStringList{Q("photo[U+202E]gpj.exe")});
    }

    void openingGoesByTypeAndAsksBeforeAnythingThatWouldRun()
    {
        Write("a-notes.txt", "some text", Date(2024, 1, 1));
        WritePicture("b-picture.png", QSize(40, 30));
        Write("c-archive.zip", "PK\x03\x04", Date(2024, 1, 3));
        Write("d-setup.exe", "MZ\x90", Date(2024, 1, 4));
        fs::create_directory(Dir + "e-folder");
        Open();
        // Sorting by name makes the rows follow their prefixes a to e.
        ClickHeader(fcName);

        // Text and pictures open in the program's own viewers; the zip and the folder go to the
        // desktop through the platform, and none of them asks a question.
        OpenRow("a-notes.txt");
        QCOMPARE(OpenWindows<TfrmTextViewer>().size(), 1);
        OpenRow("b-picture.png");
        QCOMPARE(OpenWindows<TfrmImageViewer>().size(), 1);
        OpenRow("c-archive.zip");
        OpenRow("e-folder");
        QCOMPARE(Platform->Opened, (std::vector<std::string>{Dir + "c-archive.zip", Dir + "e-folder"}));
        QVERIFY(Platform->Messages().empty());

        // The .exe gets a warning question first; with No nothing is handed to the desktop, so
        // Opened keeps its two entries.
        Platform->QueueAnswer(MsgAnswer::No);
        OpenRow("d-setup.exe");
        QCOMPARE(Platform->Opened.size(), size_t(2));
        const auto asked = Platform->Messages().at(0);
        QCOMPARE(asked.Icon, MsgIcon::Warning);
        QVERIFY2(asked.Text.find("\"d-setup.exe\" is a Windows program") == 0, asked.Text.c_str());
        Platform->QueueAnswer(MsgAnswer::Yes);
        OpenRow("d-setup.exe");
        QCOMPARE(Platform->Opened.back(), Dir + "d-setup.exe");
    }

    void aPictureTallerThanTheScreenOpensAt90PercentOfItsHeight()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The picture is twice the available screen height, so the viewer has to shrink it.
        WritePicture("tall.png", QSize(300, screen.height() * 2));
        TfrmImageViewer* viewer = ShowImageFile(Dir + "tall.png");
        QCOMPARE(viewer->windowTitle(), Q("Viewing tall.png (shruken)"));
        // The height is 90% of the room; the width follows the same scale, e.g. a 1000 px screen
        // gives height 900, scale 900 / 2000 = 0.45 and width 300 x 0.45 = 135.
        QCOMPARE(viewer->height(), qRound(screen.height() * 0.9));
        QCOMPARE(viewer->width(), qRound(300 * (qRound(screen.height() * 0.9) / double(screen.height() * 2))));
        QVERIFY(viewer->FitsWindow());
        // The scale is 0.9 / 2 = 0.45 whatever the screen's height.
        QVERIFY(qAbs(viewer->Scale() - 0.45) < 0.01);
    }

    void aSmallPictureShowsAtItsSizeAndZooms()
    {
        WritePicture("small.png", QSize(80, 60));
        QPointer<TfrmImageViewer> viewer = ShowImageFile(Dir + "small.png");
        QCOMPARE(viewer->windowTitle(), Q("Viewing small.png"));
        // A picture that fits opens at scale 1 in a window of the picture's own size.
        QCOMPARE(viewer->size(), QSize(80, 60));
        QCOMPARE(viewer->Scale(), 1.0);
        // Plus scales by 1.25 and Minus divides by it: 1.0 to 1.25, then two Minus give 1.0 and
        // 0.8; the 0 key goes back to 1.0.
        QTest::keyClick(viewer, Qt::Key_Plus);
        QCOMPARE(viewer->Scale(), 1.25);
        QVERIFY(!viewer->FitsWindow());
        QTest::keyClick(viewer, Qt::Key_Minus);
        QTest::keyClick(viewer, Qt::Key_Minus);
        QCOMPARE(viewer->Scale(), 0.8);
        QTest::keyClick(viewer, Qt::Key_0);
        QCOMPARE(viewer->Scale(), 1.0);
        QTest::keyClick(viewer, Qt::Key_Escape);
        // Escape closes the viewer; the QPointer turns null once the window is deleted.
        QTRY_VERIFY(viewer.isNull());
    }

    void aRightClickOnThePictureClosesItsViewer()
    {
        WritePicture("small.png", QSize(80, 60));
        QPointer<TfrmImageViewer> viewer = ShowImageFile(Dir + "small.png");
        auto* image = viewer->findChild<QWidget*>(Q("Image"));
        // The right click goes to the child widget named "Image", at its centre.
        QTest::mouseClick(image, Qt::RightButton, {}, image->rect().center());
        QTRY_VERIFY(viewer.isNull());
    }

    void theTextViewerKeepsItsSize()
    {
        Write("notes.txt", "text", Date(2024, 1, 1));
        QPointer<TfrmTextViewer> viewer = ShowTextFile(Dir + "notes.txt");
        // The first viewer opens at 520 x 392; the size it had when closed is used by the next
        // one.
        QCOMPARE(viewer->size(), QSize(520, 392));
        viewer->resize(610, 333);
        QTest::keyClick(viewer->Text(), Qt::Key_Escape);
        QTRY_VERIFY(viewer.isNull());
        viewer = ShowTextFile(Dir + "notes.txt");
        QCOMPARE(viewer->size(), QSize(610, 333));
    }

    void aPictureThatCannotBeReadLeavesAnEmptyWindowQuietly()
    {
        Write("broken.jpg", "not a picture", Date(2024, 1, 1));
        TfrmImageViewer* viewer = ShowImageFile(Dir + "broken.jpg");
        // An unreadable picture leaves Picture null, the title as for any file and no message box.
        QVERIFY(viewer->Picture().isNull());
        QCOMPARE(viewer->windowTitle(), Q("Viewing broken.jpg"));
        QVERIFY(Platform->Messages().empty());
    }

    void aLargeTextFileComesInPiecesWithItsLinesWhole()
    {
        // Lines of 100 bytes with CR LF, so piece ends fall inside a CR LF too.
        std::string text, expected;
        // Each line is "line N" padded with dots to 98 bytes plus CR LF, 100 in all, e.g. i = 7
        // gives 6 characters and 92 dots; the text runs past three pieces plus 5000 bytes.
        for (int i = 0; text.size() < 3 * TfrmTextViewer::PieceSize + 5000; ++i) {
            const std::string line = "line " + std::to_string(i) + std::string(93 - std::to_string(i).size(), '.');
            text += line + "\r\n";
            // The expected text has LF only: each CR LF becomes one line end, also where a piece
            // ends between CR and LF.
            expected += line + "\n";
        }
        Write("big.txt", text, Date(2024, 1, 1));
        TfrmTextViewer* viewer = ShowTextFile(Dir + "big.txt");
        QCOMPARE(viewer->windowTitle(), Q("Viewing file -- big.txt"));
        // The first piece is there at once; the rest comes from the event loop.
        QVERIFY(viewer->Loading());
        // Right after opening, the document holds less than the whole text, so only the first
        // piece is loaded.
        QVERIFY(viewer->Text()->document()->characterCount() < int(expected.size()));
        QTRY_VERIFY(!viewer->Loading());
        QCOMPARE(viewer->Text()->toPlainText().toStdString(), expected);
        QVERIFY(viewer->Text()->isReadOnly());
    }

    void aTextFilePastTheBoundShowsItsStartAndSaysSo()
    {
        Write("huge.nfo", std::string(5000, 'a'), Date(2024, 1, 1));
        // The second argument bounds what is read to 1024 bytes; this viewer is never shown and is
        // deleted by hand.
        auto* viewer = new TfrmTextViewer(Dir + "huge.nfo", 1024);
        QTRY_VERIFY(!viewer->Loading());
        const QString shown = viewer->Text()->toPlainText();
        // The first 1024 bytes come whole, then a line saying the file goes on and only its first
        // 1.00 KB is shown.
        QVERIFY(shown.startsWith(QString(1024, QLatin1Char('a')) + Q("\n[The file goes on; only its first 1.00 KB")));
        delete viewer;
    }

    void aTextFileInWindows1252ReadsAsSuch()
    {
        // These bytes are not valid UTF-8; the check expects them read as Windows-1252.
        Write("old.txt", "caf\xE9 \x93quoted\x94", Date(2024, 1, 1));
        TfrmTextViewer* viewer = ShowTextFile(Dir + "old.txt");
        QTRY_VERIFY(!viewer->Loading());
        QCOMPARE(viewer->Text()->toPlainText(), Q("café “quoted”"));
    }

private:
    void Open()
    {
        // Each call builds a new browser; a test that opens twice closes and resets the first one
        // before.
        Browser = std::make_unique<TfrmDownloadBrowser>();
        Browser->show();
    }
    TFileListView* List() const { return Browser->FileList(); }
    // Texts of one column over every row, in the order the list shows them.
    QStringList Column(int column) const
    {
        QStringList texts;
        for (int row = 0; row < List()->model()->rowCount(); ++row)
            texts << List()->model()->index(row, column).data().toString();
        return texts;
    }
    QString Cell(const char* name, int column) const
    {
        const QModelIndex index = List()->IndexOfName(name);
        // A missing name ends the whole run with qFatal, naming the row.
        if (!index.isValid()) qFatal("no row %s", name);
        return index.siblingAtColumn(column).data().toString();
    }
    void ClickHeader(int column)
    {
        QHeaderView* header = List()->header();
        // The click lands in the middle of the section, in the header viewport's coordinates.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
    void SelectRows(std::initializer_list<int> rows)
    {
        List()->clearSelection();
        for (int row : rows)
            List()->selectionModel()->select(List()->model()->index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The first given row becomes current with NoUpdate, so the selection stays as built.
        List()->selectionModel()->setCurrentIndex(List()->model()->index(*rows.begin(), 0),
                                                  QItemSelectionModel::NoUpdate);
    }
    void OpenRow(const char* name)
    {
        List()->setCurrentIndex(List()->IndexOfName(name));
        // Return opens the current row as the keyboard would.
        QTest::keyClick(List(), Qt::Key_Return);
    }
    QString PathOf(const char* name) const { return QString::fromStdString(Dir + name); }

    // Local date; the file's modification time is set to it.
    static QDateTime Date(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(12, 0)); }
    void Write(const std::string& name, const std::string& bytes, const QDateTime& modified)
    {
        // The temporary ofstream writes and closes at the end of the statement, before QFile opens
        // the file again to set its time.
        std::ofstream(Dir + name, std::ios::binary) << bytes;
        QFile file(QString::fromStdString(Dir + name));
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The file is opened before setFileTime, which works on an open file.
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    void WritePicture(const char* name, QSize size)
    {
        // A solid RGB32 image, saved in the format its file extension names.
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(PathOf(name)));
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file as raw bytes, CR included.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    cTestDataDir Data;
    std::unique_ptr<cQtRecordingPlatform> Platform;
    std::unique_ptr<TfrmDownloadBrowser> Browser;
    std::string Dir;
};

QTEST_MAIN(DownloadsTest)
#include "downloads_test.moc"
