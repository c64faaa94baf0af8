// NZB files in the main window: "Import NZB..." in the File menu queues
// every file of a chosen NZB for the selected account's server (with a PAR2
// check after when it holds PAR2 files); "Export as NZB..." in the message
// list's menu writes the selected series of the binary view as an NZB.

#include "ui/unitMain.h"

#include "config/unitSafeFileWrite.h"
#include "model/unitPartCounter.h"
#include "model/unitUtils.h"
#include "platform/unitPlatform.h"
#include "tasks/unitNzbDownload.h"
#include "tasks/unitTask_FetchBody.h"
#include "tasks/unitTask_Par2.h"
#include "ui/unitMessageListModel.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitFileDialogs.h"
#include "uikit/unitQtStrings.h"

#include <QAction>
#include <algorithm>
#include <QMenu>
#include <QTreeView>

namespace {
// Shared by both NZB dialogs; the NZB filter is listed first.
const char* const NzbFilter = "NZB files (*.nzb)";
const char* const AllFilesFilter = "All files (*)";
}

// Neither action has a shortcut; export is reached only from the message list's pop-up menu.
void TfrmMain::CreateNzbActions()
{
    actImportNzb = NewAction("actImportNzb", "&Import NZB...");
    connect(actImportNzb, &QAction::triggered, this, &TfrmMain::ImportNzb);
    actExportNzb = NewAction("actExportNzb", "Export as &NZB...");
    connect(actExportNzb, &QAction::triggered, this, &TfrmMain::ExportSelectedAsNzb);
}

// Only series of the binary view can be exported.
void TfrmMain::AddNzbItems()
{
    MsgsPopup->addSeparator();
    MsgsPopup->addAction(actExportNzb);
    // Evaluated each time the menu opens, so the item follows the view that is active at that
    // moment.
    connect(MsgsPopup, &QMenu::aboutToShow, this, [this] { actExportNzb->setEnabled(IsBinaryView()); });
}

void TfrmMain::ImportNzb()
{
    // The download tasks are built for this account, so nothing is asked until one is selected.
    const std::string account = SelectedServer();
    if (account.empty()) {
        Platform().ShowMessage("Select the account whose server should fetch the NZB's files first.",
                               "Import NZB", MsgIcon::Information, MsgButtons::OK);
        return;
    }
    cFileQuestion question;
    question.Kind = cFileQuestion::OpenExisting;
    question.Caption = QStringLiteral("Import NZB");
    question.NameFilters = {QString::fromLatin1(NzbFilter), QString::fromLatin1(AllFilesFilter)};
    const QString path = AskFileName(this, question);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    cNzb nzb;
    std::string error;
    // On failure, the parser's error text is shown together with the file's path, and nothing is
    // queued.
    if (!ReadNzbFile(PathBytes(path), nzb, error)) {
        Platform().ShowMessage("The NZB file \"" + PathBytes(path) + "\" is refused: " + error, "Import NZB",
                               MsgIcon::Error, MsgButtons::OK);
        return;
    }
    // Every task that NzbDownloadTasks returns is queued, in the order it returns them.
    for (const auto& task : NzbDownloadTasks(account, nzb, true)) task->AddToQueue();
}

// Returns nothing outside the binary view. Selected rows that carry no series parts are skipped.
std::vector<cMessageRef> TfrmMain::SelectedSeries() const
{
    std::vector<cMessageRef> series;
    if (!IsBinaryView()) return series;
    for (const QModelIndex& row : lstMsgs->selectionModel()->selectedRows())
        if (cMessage* msg = MsgsModel->RowMessage(row); msg && !msg->SeriesParts.empty())
            series.push_back(cMessageRef::Share(msg));
    return series;
}

void TfrmMain::ExportSelectedAsNzb()
{
    const std::vector<cMessageRef> series = SelectedSeries();
    const std::string group = SelectedGroup();
    // With no series, no group or no store, this returns without a dialog or a message.
    if (series.empty() || group.empty() || !CurrentStore) return;
    cFileQuestion question;
    question.Caption = QStringLiteral("Export as NZB");
    question.NameFilters = {QString::fromLatin1(NzbFilter), QString::fromLatin1(AllFilesFilter)};
    question.DefaultSuffix = QStringLiteral("nzb");
    std::vector<std::string> subjects;
    for (const cMessageRef& s : series) subjects.push_back(s->Subject);
    // One suggested name is derived from all of the selected subjects and then sanitized for use
    // as a file name.
    question.SuggestedName = DisplayText(SanitizeFileName(SeriesFileName(subjects) + ".nzb"));
    const QString path = AskFileName(this, question);
    if (path.isEmpty()) return;
    cNzb nzb;
    std::string text, error;
    // The three steps stop at the first failure, and that step's error text is the one shown. The
    // target file is written with WriteFileReplacing.
    if (!SeriesToNzb(*CurrentStore, group, series, nzb, error) || !WriteNzb(nzb, text, error) ||
        !WriteFileReplacing(PathBytes(path), text, error))
        ShowFailure("TfrmMain.ExportSelectedAsNzb", error);
}

bool TfrmMain::WantsPar2Check(const std::vector<std::string>& subjects)
{
    // True if any subject is a PAR2 subject; an empty list gives false.
    return std::any_of(subjects.begin(), subjects.end(), [](const std::string& s) { return IsPar2Subject(s); });
}

// Series downloaded together that hold PAR2 files get them checked after.
void TfrmMain::QueuePar2CheckAfter(const std::vector<std::shared_ptr<cTask_FetchBody>>& fetches)
{
    // The check task gets no server or group. Its file list comes from a callable that holds
    // copies of the fetch handles, so the decoded files are collected when the task calls it, not
    // when it is queued.
    auto check = std::make_shared<cTask_Par2>();
    check->SetTaskInfo("", "", true);
    check->SetFilesSource([fetches] {
        std::vector<std::string> files;
        for (const auto& f : fetches) files.insert(files.end(), f->DecodedFiles().begin(), f->DecodedFiles().end());
        return files;
    });
    check->AddToQueue();
}
