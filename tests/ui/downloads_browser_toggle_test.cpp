// The main window and the downloads browser: F6 from the main window, from
// a dialog and from other top-level windows (the browser itself, a text
// viewer) shows and hides the browser exactly as the toolbar button does,
// and the button always says whether the browser is open, also when the
// user closes it with its close box; the open state survives a restart; a
// new download reaches an open browser and is selected there. (The compose
// window does not exist yet; a dialog stands in for it.)

#include "MainWindowTestEnv.h"

#include "StoreWriter.h"
#include "store/unitDownloadedSeries.h"
#include "tasks/unitArticleListener.h"
#include "windows/FileListView.h"
#include "windows/unitDownloadBrowser.h"
#include "windows/unitTextViewer.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <fstream>

using namespace mainwindowtest;

class DownloadsBrowserToggleTest : public QObject {
    Q_OBJECT

private slots:
    void init() { Env.Init(); }
    void cleanup()
    {
        delete Dialog;
        Env.Cleanup();
    }

    void f6FromAnyWindowTogglesTheBrowserAndTheButtonFollows()
    {
        Env.Open();
        QVERIFY(!Browser());
        QVERIFY(!Button()->isChecked());
        QCOMPARE(Button()->toolTip(), Text("Show/hide downloads browser (F6)"));

        QTest::keyClick(Env.Messages(), Qt::Key_F6);
        QVERIFY(Browser() && Browser()->isVisible());
        QVERIFY(Button()->isChecked());

        // In the browser itself.
        QTest::keyClick(Browser()->FileList(), Qt::Key_F6);
        QVERIFY(!Browser()->isVisible());
        QVERIFY(!Button()->isChecked());

        // In a dialog, from its edit field.
        Dialog = new QDialog;
        auto* edit = new QLineEdit(Dialog);
        (new QVBoxLayout(Dialog))->addWidget(edit);
        Dialog->show();
        QTest::keyClick(edit, Qt::Key_F6);
        QVERIFY(Browser()->isVisible());
        QVERIFY(Button()->isChecked());
        QCOMPARE(edit->text(), QString());

        // In another top-level window of the program.
        std::ofstream(AppPaths().DownloadsDir + "notes.txt") << "notes";
        TfrmTextViewer* viewer = ShowTextFile(AppPaths().DownloadsDir + "notes.txt");
        QTest::keyClick(viewer->Text(), Qt::Key_F6);
        QVERIFY(!Browser()->isVisible());
        QVERIFY(!Button()->isChecked());
        viewer->close();
    }

    void theButtonFollowsTheBrowsersCloseBox()
    {
        Env.Open();
        ToolButton()->click();
        QVERIFY(Browser()->isVisible());
        QVERIFY(Button()->isChecked());
        Browser()->close();
        QVERIFY(!Browser()->isVisible());
        QVERIFY(!Button()->isChecked());
        // The next press opens it again rather than "closing" it.
        ToolButton()->click();
        QVERIFY(Browser()->isVisible());
        QVERIFY(Button()->isChecked());
    }

    void theOpenBrowserComesBackAfterARestart()
    {
        Env.Open();
        QTest::keyClick(Env.Messages(), Qt::Key_F6);
        Env.CloseMain();
        QVERIFY(OptionsFile()->ReadBool("MainWnd", "DownloadsBrowserWindowOpen", false));
        Env.Open();
        QVERIFY(Browser() && Browser()->isVisible());
        QVERIFY(Button()->isChecked());

        QTest::keyClick(Env.Messages(), Qt::Key_F6);
        Env.CloseMain();
        QVERIFY(!OptionsFile()->ReadBool("MainWnd", "DownloadsBrowserWindowOpen", true));
    }

    void aNewDownloadAppearsSelectedInTheOpenBrowser()
    {
        std::ofstream(AppPaths().DownloadsDir + "earlier.txt") << "x";
        Env.Open();
        ToolButton()->click();
        TFileListView* list = Browser()->FileList();
        QCOMPARE(list->model()->rowCount(), 1);

        // What the fetch-body task does once a series is decoded.
        std::ofstream(AppPaths().DownloadsDir + "series.jpg") << "decoded";
        ArticleListener()->OnDownloadsChanged();
        QCOMPARE(list->model()->rowCount(), 2);
        QCOMPARE(list->currentIndex(), list->IndexOfName("series.jpg"));
        QVERIFY(list->selectionModel()->isRowSelected(list->currentIndex().row()));
    }

    void aDownloadedSeriesShowsItAndReachesItsFile()
    {
        Env.AddAccount("srv", 0);
        WriteStore(GroupStorePath("srv", "alt.bin"),
                   std::vector<int>{1, 2, 3, 4}, [](int n) {
                       cMessageRef msg = cMessageRef::Adopt(NewMessage(false));
                       msg->ArticleNumber = n;
                       msg->MessageID = "<" + std::to_string(n) + "@x>";
                       msg->Subject = n <= 2 ? "pic.jpg (" + std::to_string(n) + "/2)"
                                             : "song.mp3 (" + std::to_string(n - 2) + "/2)";
                       msg->Date = 46000 + n;
                       msg->Read = 1;
                       return msg;
                   });
        OpenServerSettings("srv")->SetBinaryView("alt.bin", true);
        const std::string pic = AppPaths().DownloadsDir + "pic.jpg";
        std::ofstream(pic) << "decoded";
        RememberSeriesFiles("<1@x>", {{pic, -1, 0, {}}});
        Env.Open();
        Env.SelectFolder(GroupStorePath("srv", "alt.bin"));
        QCOMPARE(Env.MessagesModel()->rowCount(), 2);
        const bool picFirst = Env.MessagesModel()->index(0, 0).data().toString() == Text("pic.jpg (1/2)");
        const QModelIndex picRow = Env.MessagesModel()->index(picFirst ? 0 : 1, 0);
        const QModelIndex songRow = Env.MessagesModel()->index(picFirst ? 1 : 0, 0);
        QCOMPARE(picRow.data().toString(), Text("pic.jpg (1/2)"));
        QCOMPARE(songRow.data().toString(), Text("song.mp3 (1/2)"));
        const QImage downloaded = picRow.data(Qt::DecorationRole).value<QPixmap>().toImage();
        const QImage plain = songRow.data(Qt::DecorationRole).value<QPixmap>().toImage();
        QVERIFY(!downloaded.isNull() && !plain.isNull());
        QVERIFY(downloaded != plain);

        Env.Messages()->setCurrentIndex(picRow);
        Env.Action("actShowInDownloads")->trigger();
        QVERIFY(Browser() && Browser()->isVisible());
        QVERIFY(Button()->isChecked());
        QCOMPARE(Browser()->FileList()->currentIndex(), Browser()->FileList()->IndexOfName("pic.jpg"));
        Env.Action("actOpenSeriesFile")->trigger();
        QTRY_VERIFY(FindViewer());
        FindViewer()->close();

        // A row that was not downloaded reaches nothing.
        Env.Messages()->setCurrentIndex(songRow);
        const auto opened = Env.Platform->Opened.size();
        Env.Action("actOpenSeriesFile")->trigger();
        QCOMPARE(Env.Platform->Opened.size(), opened);
    }

private:
    static QWidget* FindViewer()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == Text("frmImageViewer") && w->isVisible()) return w;
        return nullptr;
    }
    QAction* Button() const { return Env.Action("tbDownloadsBrowser"); }
    QToolButton* ToolButton() const
    {
        return qobject_cast<QToolButton*>(Env.Main->findChild<QToolBar*>()->widgetForAction(Button()));
    }
    TfrmDownloadBrowser* Browser() const { return Env.Main->DownloadsBrowserWindow(); }

    cMainWindowEnv Env;
    QPointer<QDialog> Dialog;
};

QTEST_MAIN(DownloadsBrowserToggleTest)
#include "downloads_browser_toggle_test.moc"
