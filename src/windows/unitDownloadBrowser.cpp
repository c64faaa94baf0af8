/*
 * Shows the downloads folder in a TFileListView and turns keys, clicks and edits into open,
 * rename, delete and refresh actions. The constructor builds the widgets. FormCreate then restores
 * placement, sort order and column widths from the options file and loads the folder, and
 * closeEvent writes the same values back. Key presses on the list arrive through eventFilter and
 * FormKeyDown. Renames arrive queued from the model's RenameRequested signal. DownloadsChanged and
 * ShowFile reload the list and select again by name, because a name still identifies a row after a
 * reload while a row number may not.
 */
#include "windows/unitDownloadBrowser.h"

#include "config/unitOptionKeys.h"
#include "model/unitAppPaths.h"
#include "model/unitUtils.h"
#include "uikit/unitOpenFile.h"
#include "uikit/unitQtStrings.h"
#include "uikit/unitUiState.h"
#include "windows/FileListView.h"
#include "windows/unitDownloadActions.h"
#include "windows/unitImageViewer.h"
#include "windows/unitTextViewer.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {
const char* const Section = "DownloadsBrowser";
// The starting size. A placement loaded in FormCreate may replace it.
const QSize DesignSize(412, 294);
const int TopPanelHeight = 20;
const int StatusPanelWidth = 50;
// Widths by column index. The date entry is raised below when its caption needs more room, and the
// name column stretches.
const int ColumnWidths[] = {160, 70, 70, 90};

// Wraps a Latin-1 literal as a QString. Every literal passed here is plain ASCII.
QString Q(const char* text) { return QString::fromLatin1(text); }

// Returns the last extension with its dot, in lower case, or empty when there is none. A dot
// before the last slash does not count. For "x/Pic.JPG" the result is ".jpg". For "a.d/readme" the
// result is empty.
std::string LowerExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return {};
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}
}

void OpenDownloadedFile(const std::string& path)
{
    static const std::set<std::string> pictures = {".gif", ".jpg", ".jpeg", ".bmp", ".ico", ".png"};
    static const std::set<std::string> texts = {".txt", ".nfo", ".diz"};
    // A folder gets an empty extension, so it matches neither set and goes to the shell.
    const std::string ext = DirectoryExists(path) ? std::string() : LowerExtension(path);
    if (pictures.count(ext)) ShowImageFile(path);
    else if (texts.count(ext)) ShowTextFile(path);
    else OpenWithShellChecked(path);
}

TfrmDownloadBrowser::TfrmDownloadBrowser(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(Q("frmDownloadBrowser"));
    setWindowTitle(Q("Downloads browser"));
    resize(DesignSize);
    // Centred on the primary screen at the design size. FormCreate loads any stored placement
    // afterwards.
    move(QGuiApplication::primaryScreen()->availableGeometry().center() - rect().center());
    CreateControls();
    FormCreate();
}

void TfrmDownloadBrowser::CreateControls()
{
    auto* topPanel = new QWidget(this);
    topPanel->setObjectName(Q("TopPanel"));
    topPanel->setFixedHeight(TopPanelHeight);
    auto* top = new QHBoxLayout(topPanel);
    top->setContentsMargins(4, 0, 4, 0);
    top->addWidget(new QLabel(Q("Browsing folder"), topPanel));
    lblBrowsedFolder = new QLabel(topPanel);
    lblBrowsedFolder->setObjectName(Q("lblBrowsedFolder"));
    lblBrowsedFolder->setStyleSheet(Q("color: navy; font-weight: bold;"));
    lblBrowsedFolder->setCursor(Qt::PointingHandCursor);
    // The filter turns a mouse release on this label into opening the folder.
    lblBrowsedFolder->installEventFilter(this);
    top->addWidget(lblBrowsedFolder, 1);

    lstFiles = new TFileListView(this);
    lstFiles->setObjectName(Q("lstFiles"));
    for (int i = 0; i < 4; ++i) lstFiles->setColumnWidth(i, ColumnWidths[i]);
    // 90 wide by design, and never narrower than its caption with the sort mark.
    const int dateCaption = lstFiles->fontMetrics().horizontalAdvance(Q(" Modified Date")) + 30;
    lstFiles->setColumnWidth(fcModifiedDate, std::max(ColumnWidths[fcModifiedDate], dateCaption));
    // " Name" takes the room the other columns leave.
    lstFiles->header()->setStretchLastSection(false);
    lstFiles->header()->setSectionResizeMode(fcName, QHeaderView::Stretch);
    lstFiles->installEventFilter(this);
    // Double click and Enter both reach lstFilesDblClick, so they open the same way.
    connect(lstFiles, &QAbstractItemView::doubleClicked, this, [this] { lstFilesDblClick(); });
    // Queued: the rename's message box must not open inside the editor's commit.
    connect(lstFiles->Files(), &cFileListModel::RenameRequested, this,
            [this](const std::string& oldName, const QString& text) { lstFilesEdited(oldName, text); },
            Qt::QueuedConnection);
    // The item count in the status bar follows every change of folder.
    connect(lstFiles, &TFileListView::OnPathChange, this, [this] { UpdateStatusBar(); });

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(Q("StatusBar"));
    StatusPanel = new QLabel(StatusBar);
    StatusPanel->setMinimumWidth(StatusPanelWidth);
    StatusBar->addWidget(StatusPanel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topPanel);
    layout->addWidget(lstFiles, 1);
    layout->addWidget(StatusBar);
}

void TfrmDownloadBrowser::FormCreate()
{
    LoadWindowPlacement(this, Q(Section), false);
    const auto ini = OptionsFile();
    // Without an options file, the list sorts by modified date and is not inverted. A stored
    // column outside 0 to fcCount-1 also falls back to the date.
    const int sortColumn = ini ? ini->ReadInteger(Section, "SortedColumn", fcModifiedDate) : fcModifiedDate;
    lstFiles->SetInvertedSort(ini && ini->ReadBool(Section, "InvertedSort", false));
    lstFiles->SetSortColumn(sortColumn >= 0 && sortColumn < fcCount ? sortColumn : fcModifiedDate);
    LoadListViewWidths(lstFiles, Q("DownloadsBrowser.Columns"));
    lblBrowsedFolder->setText(PathText(RemoveBackslash(AppPaths().DownloadsDir)));
    lstFiles->SetPath(AppPaths().DownloadsDir);
    SelectFirstNode(lstFiles, true);
}

void TfrmDownloadBrowser::closeEvent(QCloseEvent* event)
{
    SaveWindowPlacement(this, Q(Section), false);
    // Without an options file, the sort settings are simply not saved. Placement and column widths
    // are still passed to their own savers.
    if (const auto ini = OptionsFile())
        ini->WriteValues(Section, {{"SortedColumn", std::to_string(lstFiles->SortColumn())},
                                   {"InvertedSort", lstFiles->InvertedSort() ? "1" : "0"}});
    SaveListViewWidths(lstFiles, Q("DownloadsBrowser.Columns"));
    event->accept();
}

void TfrmDownloadBrowser::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The base handling runs first, then the signal.
    if (!event->spontaneous()) emit VisibilityChanged(true);
}

void TfrmDownloadBrowser::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous()) emit VisibilityChanged(false);
}

bool TfrmDownloadBrowser::eventFilter(QObject* watched, QEvent* event)
{
    // A release anywhere on the label opens the downloads folder with the system, and the event
    // goes no further.
    if (watched == lblBrowsedFolder && event->type() == QEvent::MouseButtonRelease) {
        OpenWithShell(AppPaths().DownloadsDir);
        return true;
    }
    if (watched == lstFiles && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys that FormKeyDown handles are consumed. All others go on to the list as usual.
        return FormKeyDown(key->key(), key->modifiers());
    }
    return QWidget::eventFilter(watched, event);
}

bool TfrmDownloadBrowser::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Ctrl+A is tested before the modifier check below, which would otherwise turn it away.
    if (key == Qt::Key_A && modifiers == Qt::ControlModifier) {
        lstFiles->selectAll();
        return true;
    }
    // Any modifier other than the keypad one ends here, so Shift+Delete or Ctrl+F5 reach the list
    // untouched, while keypad Enter still counts.
    if (modifiers & ~Qt::KeypadModifier) return false;
    switch (key) {
    case Qt::Key_F5:
        lstFiles->Reload();
        SelectFirstNode(lstFiles, true);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: lstFilesDblClick(); return true;
    case Qt::Key_Delete: DeleteSelected(); return true;
    case Qt::Key_F2:
        if (lstFiles->currentIndex().isValid())
            lstFiles->edit(lstFiles->currentIndex().siblingAtColumn(fcName));
        return true;
    default: return false;
    }
}

void TfrmDownloadBrowser::lstFilesDblClick()
{
    // When NodeAt gives null, nothing opens.
    if (const cNodeInfo* node = lstFiles->NodeAt(lstFiles->currentIndex())) OpenDownloadedFile(node->Path);
}

void TfrmDownloadBrowser::lstFilesEdited(const std::string& oldName, const QString& newText)
{
    const std::string folder = AppPaths().DownloadsDir;
    const std::string newPath = RenameDownloadedFile(folder, oldName, PathBytes(newText));
    // An empty result means the rename was refused or failed and has already been reported, so the
    // row keeps its old name.
    if (!newPath.empty()) lstFiles->RenameItem(oldName, newPath);
}

// Rows go as their files go; a file that stays keeps its row.
void TfrmDownloadBrowser::DeleteSelected()
{
    const std::vector<std::string> names = SelectedNames();
    if (names.empty()) return;
    std::vector<std::string> paths;
    // Each name is recovered below by cutting Path()'s length off the front of its full path.
    for (const std::string& name : names) paths.push_back(lstFiles->Path() + name);
    // The current row is remembered so that focus lands near where it was. With row 7 current and
    // 6 rows left, clamp puts focus on row 5.
    const int row = lstFiles->currentIndex().row();
    for (const std::string& path : DeleteDownloadedFiles(paths))
        lstFiles->Files()->RemoveRow(lstFiles->Files()->RowOfName(path.substr(lstFiles->Path().size())));
    const int rows = lstFiles->Files()->Count();
    // When no rows are left, nothing gets focus.
    if (rows > 0) FocusOnlyNode(lstFiles, lstFiles->Files()->index(std::clamp(row, 0, rows - 1), 0));
    UpdateStatusBar();
}

void TfrmDownloadBrowser::DownloadsChanged()
{
    std::set<std::string> before;
    // Names from before the reload. Any name missing from this set afterwards counts as new.
    for (int i = 0; i < lstFiles->Files()->Count(); ++i) before.insert(lstFiles->Files()->Entry(i).Name);
    lstFiles->Reload();
    std::vector<std::string> added;
    const cNodeInfo* newest = nullptr;
    for (int i = 0; i < lstFiles->Files()->Count(); ++i) {
        const cNodeInfo& e = lstFiles->Files()->Entry(i);
        if (before.count(e.Name)) continue;
        added.push_back(e.Name);
        // Using <= lets a later entry with the same time win, so among equal times the last one in
        // list order is focused.
        if (!newest || newest->Modified <= e.Modified) newest = &e;
    }
    // Without new entries, the selection stays as the reload left it.
    if (newest) SelectNames(added, newest->Name);
}

void TfrmDownloadBrowser::ShowFile(const std::string& name)
{
    lstFiles->Reload();
    // A name missing from the reloaded list selects nothing.
    if (lstFiles->IndexOfName(name).isValid()) SelectNames({name}, name);
}

std::vector<std::string> TfrmDownloadBrowser::SelectedNames() const
{
    std::vector<std::string> names;
    for (const QModelIndex& index : lstFiles->selectionModel()->selectedRows())
        if (const cNodeInfo* node = lstFiles->NodeAt(index)) names.push_back(node->Name);
    return names;
}

void TfrmDownloadBrowser::SelectNames(const std::vector<std::string>& names, const std::string& focused)
{
    // The focused row is set first and the other names are added to it, so the focused row stays
    // current and the view scrolls to it.
    FocusOnlyNode(lstFiles, lstFiles->IndexOfName(focused));
    for (const std::string& name : names)
        lstFiles->selectionModel()->select(lstFiles->IndexOfName(name),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    lstFiles->scrollTo(lstFiles->currentIndex());
}

void TfrmDownloadBrowser::UpdateStatusBar()
{
    // Counts every entry in the model, not only the selected ones.
    StatusPanel->setText(QString::number(lstFiles->Files()->Count()) + Q(" items"));
}
