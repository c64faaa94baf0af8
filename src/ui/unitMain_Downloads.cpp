// The main window and the downloads browser: the toolbar button that shows
// and hides it (F6 from any window of the program does the same), the
// button following the browser when the user closes it, its open state
// across restarts, and new downloads reaching an open browser.

#include "ui/unitMain.h"

#include "config/unitOptionKeys.h"
#include "decode/unitDownloadFile.h"
#include "store/unitDownloadedSeries.h"
#include "uikit/unitAppWideKey.h"
#include "uikit/unitIcons.h"
#include "windows/unitDownloadBrowser.h"

#include <QAction>
#include <QMenu>

namespace {
const char* const MainWndSection = "MainWnd";
const char* const BrowserOpenKey = "DownloadsBrowserWindowOpen";
}

void TfrmMain::CreateDownloadsActions()
{
    // F6 works in every window (below); in this one the action's own
    // shortcut takes it first, so the browser flips once either way.
    tbDownloadsBrowser = NewAction("tbDownloadsBrowser", "&Downloads browser", Qt::Key_F6);
    tbDownloadsBrowser->setCheckable(true);
    tbDownloadsBrowser->setToolTip(QStringLiteral("Show/hide downloads browser (F6)"));
    tbDownloadsBrowser->setIcon(CommandIcon(ciDownloadsBrowser));
    connect(tbDownloadsBrowser, &QAction::triggered, this, &TfrmMain::tbDownloadsBrowserClick);
    // The button flips first, then its handler runs, as a click does.
    InstallAppWideKey(this, Qt::Key_F6, [this] { tbDownloadsBrowser->trigger(); });
}

void TfrmMain::tbDownloadsBrowserClick()
{
    if (!tbDownloadsBrowser->isChecked()) {
        if (DownloadsBrowser) DownloadsBrowser->hide();
        return;
    }
    if (!DownloadsBrowser) {
        DownloadsBrowser = new TfrmDownloadBrowser;
        connect(DownloadsBrowser, &TfrmDownloadBrowser::VisibilityChanged, tbDownloadsBrowser,
                &QAction::setChecked);
    }
    DownloadsBrowser->show();
    DownloadsBrowser->raise();
    DownloadsBrowser->activateWindow();
}

void TfrmMain::RestoreDownloadsBrowser()
{
    const auto ini = OptionsFile();
    tbDownloadsBrowser->setChecked(ini && ini->ReadBool(MainWndSection, BrowserOpenKey, false));
    if (tbDownloadsBrowser->isChecked()) tbDownloadsBrowserClick();
}

// The open state is written before the browser closes (and so hides).
void TfrmMain::SaveDownloadsBrowserState()
{
    if (const auto ini = OptionsFile()) ini->WriteBool(MainWndSection, BrowserOpenKey, tbDownloadsBrowser->isChecked());
    if (DownloadsBrowser) DownloadsBrowser->close();
}

void TfrmMain::OnDownloadsChanged()
{
    if (DownloadsBrowser) DownloadsBrowser->DownloadsChanged();
}

void TfrmMain::AddSeriesFileItems()
{
    actOpenSeriesFile = NewAction("actOpenSeriesFile", "Open file");
    connect(actOpenSeriesFile, &QAction::triggered, this, &TfrmMain::OpenSeriesFile);
    actShowInDownloads = NewAction("actShowInDownloads", "Show in downloads");
    connect(actShowInDownloads, &QAction::triggered, this, &TfrmMain::ShowSeriesInDownloads);
    QAction* separator = MsgsPopup->addSeparator();
    MsgsPopup->addActions({actOpenSeriesFile, actShowInDownloads});
    // Only a downloaded series whose file is still there offers them.
    connect(MsgsPopup, &QMenu::aboutToShow, this, [this, separator] {
        const cMessage* msg = FocusedMessage();
        const bool has = IsBinaryView() && msg && !SeriesFiles(msg->MessageID).empty();
        for (QAction* item : {separator, actOpenSeriesFile, actShowInDownloads}) item->setVisible(has);
    });
}

void TfrmMain::OpenSeriesFile()
{
    const cMessage* msg = FocusedMessage();
    const std::vector<std::string> files = msg ? SeriesFiles(msg->MessageID) : std::vector<std::string>();
    if (!files.empty()) OpenDownloadedFile(files.front());
}

void TfrmMain::ShowSeriesInDownloads()
{
    const cMessage* msg = FocusedMessage();
    const std::vector<std::string> files = msg ? SeriesFiles(msg->MessageID) : std::vector<std::string>();
    if (files.empty()) return;
    tbDownloadsBrowser->setChecked(true);
    tbDownloadsBrowserClick();
    DownloadsBrowser->ShowFile(BareFileName(files.front()));
}
