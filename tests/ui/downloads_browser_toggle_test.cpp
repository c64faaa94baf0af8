// The main window and the downloads browser: F6 from the main window, from
// a dialog and from other top-level windows (the browser itself, a text
// viewer) shows and hides the browser exactly as the toolbar button does,
// and the button always says whether the browser is open, also when the
// user closes it with its close box; the open state survives a restart; a
// new download reaches an open browser and is selected there. (The compose
// window does not exist yet; a dialog stands in for it.)

#include "MainWindowTestEnv.h"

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

private:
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
