/*
 * A window that follows the task queue through the cTasksWindowListener calls: added and changed
 * rows go to a table model that reads the queue's own rows, status and progress to a label and a
 * bar, and log lines and error reports to two text pages. InstallTasksProgressWindow registers a
 * factory that makes the window for a queue; gWindow points at the one made last, and TasksRunning
 * is true until FormClose clears it or the window is deleted. Closing is refused while the queue
 * cannot close; otherwise DismissTaskQueue closes the queue, whose callback FormClose saves the
 * size, detaches the model and closes the window.
 */
#include "windows/unitTasksProgress.h"

#include "config/unitOptionKeys.h"
#include "model/unitOneLine.h"
#include "platform/unitPlatform.h"
#include "tasks/unitTaskListeners.h"
#include "tasks/unitTaskQueue.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitElidedText.h"
#include "uikit/unitFileDialogs.h"
#include "uikit/unitIcons.h"
#include "uikit/unitQtStrings.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextCharFormat>
#include <QTreeView>
#include <QVBoxLayout>

#include <string>

namespace {

// The options file section that holds Width and Height, read in RestoreSize and written in
// SaveSize.
constexpr const char* SizeSection = "TasksWindow";
// The size used when there is no options file or it holds no size.
constexpr int DesignWidth = 560;
constexpr int DesignHeight = 400;

// Set by SetTasksRunningNotifier; while it is empty, the running state is reported to no one.
std::function<void(bool)> gTasksRunningNotifier;
// A QPointer turns null by itself once the window is deleted, which WA_DeleteOnClose does after it
// closes.
QPointer<QWidget> gWindow;

void NotifyTasksRunning(bool running)
{
    if (gTasksRunningNotifier) gTasksRunningNotifier(running);
}

// Stored colours keep red in the lowest byte.
QColor StoredColour(int32_t colour)
{
    // The top byte is ignored: 0x00FF8000 gives red 0, green 0x80 and blue 0xFF.
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// What the status column says of each state.
QString StateText(eTaskState state)
{
    switch (state) {
    case tsQueued: return QStringLiteral("Queued");
    case tsRunning: return QStringLiteral("Running");
    case tsFinished: return QStringLiteral("Done");
    case tsFailed: return QStringLiteral("Failed");
    case tsNotRun: return QStringLiteral("Not run");
    case tsCancelled: return QStringLiteral("Cleared");
    }
    // A value outside the listed states gives an empty status.
    return {};
}

// Rows that did not run: the waiting picture, greyed.
QVariant StateIcon(eTaskState state)
{
    if (state != tsNotRun && state != tsCancelled) return TaskStateIcon(state);
    // A 16 by 16 picture of the queued icon in its disabled mode.
    return QIcon(TaskStateIcon(tsQueued).pixmap(16, 16, QIcon::Disabled));
}

constexpr int ColumnCount = 4;

// The rows of the queue: server, newsgroup, task and status, the state
// icon, the current row in bold, rows that did not run greyed. Reads the
// queue's own rows; holds nothing itself.
class cTaskRowsModel : public QAbstractTableModel {
public:
    explicit cTaskRowsModel(cTaskQueue& queue, QObject* parent)
        : QAbstractTableModel(parent), Queue(&queue) {}

    int rowCount(const QModelIndex& parent) const override
    {
        // Zero rows once Detach has cleared the queue.
        return parent.isValid() || !Queue ? 0 : int(Queue->Rows().size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : ColumnCount; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void RowAdded(int row)
    {
        // The model holds no rows of its own, so telling views of the new row is all it does.
        beginInsertRows({}, row, row);
        endInsertRows();
    }
    // The whole row, across all columns and every role.
    void RowChanged(int row) { emit dataChanged(index(row, 0), index(row, ColumnCount - 1)); }
    // The queue goes away; the rows go with it.
    void Detach()
    {
        // The reset makes views drop their rows, and from then on rowCount and data answer
        // nothing.
        beginResetModel();
        Queue = nullptr;
        endResetModel();
    }

private:
    cTaskQueue* Queue;
};

QVariant cTaskRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !Queue || index.row() >= rowCount({})) return {};
    const cTaskRow& row = Queue->Rows()[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: {
        // The last column is the status; columns 0 to 2 pick their text from the array below.
        if (index.column() == ColumnCount - 1) return StateText(row.State);
        const std::string* texts[] = {&row.Server, &row.Newsgroup, &row.Task};
        return DisplayText(*texts[index.column()]);
    }
    case Qt::ToolTipRole:
        // Only the task column gives its full text as a tool tip.
        return index.column() == 2 ? DisplayText(row.Task) : QVariant();
    case Qt::DecorationRole:
        // The state icon goes in the first column only.
        return index.column() == 0 ? StateIcon(row.State) : QVariant();
    case Qt::ForegroundRole:
        if (row.State != tsNotRun && row.State != tsCancelled) return {};
        // Rows that never ran take the disabled text colour of the palette.
        return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    case Qt::FontRole: {
        // Only the queue's current row is bold.
        if (index.row() != Queue->CurrentRow()) return {};
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    default: return {};
    }
}

QVariant cTaskRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // Each caption starts with a space.
    static const char* const captions[ColumnCount] = {" Server", " Newsgroup", " Task", " Status"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(captions[section]) : QVariant();
}

class TfrmTasksProgress : public QWidget, public cTasksWindowListener {
public:
    explicit TfrmTasksProgress(cTaskQueue& queue);

    void OnRowAdded(int row) override
    {
        Rows->RowAdded(row);
        // A new or changed row can change whether rows that did not run remain, so the buttons are
        // checked again.
        EnableRestButtons();
    }
    void OnRowChanged(int row) override
    {
        Rows->RowChanged(row);
        EnableRestButtons();
    }
    void OnStatus(const std::string& text) override { lblStatus->setText(DisplayText(OneLineText(text))); }
    void OnProgress(int32_t position, int32_t maximum) override;
    void OnLogLine(const cLogLine& line) override;
    void OnLogCleared() override { edtLog->clear(); }
    void OnErrorReport(const std::string& report) override;
    void OnQueueStopped() override;
    // The queue's own closing also ends the window.
    void OnQueueClosed() override { FormClose(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    QTabWidget* CreatePages();
    QHBoxLayout* CreateButtons();
    void RestoreSize();
    void SaveSize();
    void CentreOnScreen();
    void FormClose();
    void btnStopClick();
    void btnAbortClick();
    void btnSaveToFileClick();
    void btnRunRestClick();
    void btnClearRestClick();
    // "Run the rest" and "Clear the rest" while rows have not run.
    void EnableRestButtons();

    cTaskQueue* Queue;
    bool Closed = false;
    cTaskRowsModel* Rows = nullptr;
    QLabel* lblStatus = nullptr;
    QProgressBar* pb = nullptr;
    QTabWidget* pcPages = nullptr;
    QTreeView* lstTasks = nullptr;
    QPlainTextEdit* edtLog = nullptr;
    QWidget* tabErrors = nullptr;
    QPlainTextEdit* edtErrors = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnAbort = nullptr;
    QPushButton* btnSaveToFile = nullptr;
    QPushButton* btnRunRest = nullptr;
    QPushButton* btnClearRest = nullptr;
};

// A top-level window with no parent, deleted when it closes.
TfrmTasksProgress::TfrmTasksProgress(cTaskQueue& queue) : QWidget(nullptr, Qt::Window), Queue(&queue)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmTasksProgress"));
    setWindowTitle(QStringLiteral("Tasks progress"));
    setWindowIcon(ImageIcon(imgTasks));
    Rows = new cTaskRowsModel(queue, this);
    CreateControls();
    RestoreSize();
    CentreOnScreen();
    // Running is reported as soon as a window exists.
    NotifyTasksRunning(true);
}

void TfrmTasksProgress::CreateControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Running tasks in queue..."), this);
    heading->setObjectName(QStringLiteral("lblHeading"));
    // Server replies are never markup, and never more than one line.
    lblStatus = new cElidedLabel(this);
    // The queue's current status is shown before any OnStatus arrives.
    lblStatus->setText(DisplayText(OneLineText(Queue->StatusText())));
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    pb = new QProgressBar(this);
    pb->setObjectName(QStringLiteral("pb"));
    // A range of 0 to 100 until the first OnProgress sets its own maximum.
    pb->setRange(0, 100);
    pb->setValue(0);
    layout->addWidget(heading);
    layout->addWidget(lblStatus);
    layout->addWidget(pb);
    layout->addWidget(CreatePages(), 1);
    layout->addLayout(CreateButtons());
}

QTabWidget* TfrmTasksProgress::CreatePages()
{
    pcPages = new QTabWidget(this);
    pcPages->setObjectName(QStringLiteral("pcPages"));

    lstTasks = new QTreeView(pcPages);
    lstTasks->setObjectName(QStringLiteral("lstTasks"));
    lstTasks->setRootIsDecorated(false);
    lstTasks->setUniformRowHeights(true);
    lstTasks->setModel(Rows);
    // The task's text takes the room; the status keeps the width of its words.
    QHeaderView* header = lstTasks->header();
    // Columns 0 and 1 keep a fixed width; column 2 takes the rest, and column 3 fits its words.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    lstTasks->setColumnWidth(0, 110);
    lstTasks->setColumnWidth(1, 120);
    pcPages->addTab(lstTasks, QStringLiteral("Tasks"));

    edtLog = new QPlainTextEdit(pcPages);
    edtLog->setObjectName(QStringLiteral("edtLog"));
    edtLog->setReadOnly(true);
    // No wrapping, so each log line stays on one row.
    edtLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont bold = edtLog->font();
    bold.setBold(true);
    // The whole log is shown in bold.
    edtLog->setFont(bold);
    pcPages->addTab(edtLog, QStringLiteral("Communications"));

    tabErrors = new QWidget(pcPages);
    tabErrors->setObjectName(QStringLiteral("tabErrors"));
    edtErrors = new QPlainTextEdit(tabErrors);
    edtErrors->setObjectName(QStringLiteral("edtErrors"));
    edtErrors->setReadOnly(true);
    auto* errorsLayout = new QVBoxLayout(tabErrors);
    // No margins, so the errors text fills its page like the other pages.
    errorsLayout->setContentsMargins(0, 0, 0, 0);
    errorsLayout->addWidget(edtErrors);
    pcPages->addTab(tabErrors, QStringLiteral("Errors"));
    return pcPages;
}

QHBoxLayout* TfrmTasksProgress::CreateButtons()
{
    btnStop = new QPushButton(QStringLiteral("&Stop after this task"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnStop->setDefault(true);
    // Enter presses "Stop after this task".
    btnStop->setAutoDefault(true);
    connect(btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
    // Beyond stopping after the running task: ending it at once. The task
    // drops its connection; what it stored so far stays whole.
    btnAbort = new QPushButton(QStringLiteral("Stop &now"), this);
    btnAbort->setObjectName(QStringLiteral("btnAbort"));
    // Not auto-default, so focus on it does not make Enter press it.
    btnAbort->setAutoDefault(false);
    connect(btnAbort, &QPushButton::clicked, this, [this] { btnAbortClick(); });
    btnSaveToFile = new QPushButton(QStringLiteral("&Save to file..."), this);
    btnSaveToFile->setObjectName(QStringLiteral("btnSaveToFile"));
    // Saving is possible only once OnQueueStopped enables it.
    btnSaveToFile->setEnabled(false);
    connect(btnSaveToFile, &QPushButton::clicked, this, [this] { btnSaveToFileClick(); });
    // The tasks an error held back can still be run, or let go.
    btnRunRest = new QPushButton(QStringLiteral("&Run the rest"), this);
    btnRunRest->setObjectName(QStringLiteral("btnRunRest"));
    btnRunRest->setAutoDefault(false);
    connect(btnRunRest, &QPushButton::clicked, this, [this] { btnRunRestClick(); });
    btnClearRest = new QPushButton(QStringLiteral("&Clear the rest"), this);
    btnClearRest->setObjectName(QStringLiteral("btnClearRest"));
    btnClearRest->setAutoDefault(false);
    connect(btnClearRest, &QPushButton::clicked, this, [this] { btnClearRestClick(); });
    // Runs once both rest buttons exist; EnableRestButtons returns at once if called earlier.
    EnableRestButtons();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSaveToFile);
    buttons->addWidget(btnRunRest);
    buttons->addWidget(btnClearRest);
    buttons->addStretch(1);
    buttons->addWidget(btnAbort);
    buttons->addWidget(btnStop);
    return buttons;
}

void TfrmTasksProgress::RestoreSize()
{
    const auto options = OptionsFile();
    int width = DesignWidth, height = DesignHeight;
    // Without an options file the design size stands.
    if (options) {
        height = options->ReadInteger(SizeSection, "Height", height);
        width = options->ReadInteger(SizeSection, "Width", width);
    }
    resize(width, height);
}

void TfrmTasksProgress::SaveSize()
{
    const auto options = OptionsFile();
    // Without an options file the size is not kept.
    if (!options) return;
    options->WriteInteger(SizeSection, "Height", height());
    options->WriteInteger(SizeSection, "Width", width());
}

void TfrmTasksProgress::CentreOnScreen()
{
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmTasksProgress::OnProgress(int32_t position, int32_t maximum)
{
    // The maximum is set first so the new position is not clamped to the old maximum.
    pb->setMaximum(maximum);
    pb->setValue(position);
}

void TfrmTasksProgress::OnLogLine(const cLogLine& line)
{
    QTextCharFormat format;
    format.setForeground(StoredColour(line.Colour));
    QTextCursor cursor(edtLog->document());
    cursor.movePosition(QTextCursor::End);
    // A new block only after the first line, so the log does not start with an empty line.
    if (!edtLog->document()->isEmpty()) cursor.insertBlock();
    cursor.insertText(DisplayText(line.Text), format);
}

void TfrmTasksProgress::OnErrorReport(const std::string& report)
{
    QString text = DisplayText(report);
    // Carriage returns are dropped, leaving line feeds as the breaks.
    text.remove(QLatin1Char('\r'));
    QTextCursor cursor(edtErrors->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    // The errors page and the window come forward, and a window made hidden is shown here.
    pcPages->setCurrentWidget(tabErrors);
    show();
    raise();
    activateWindow();
}

void TfrmTasksProgress::OnQueueStopped()
{
    // With the queue stopped, neither stop button has anything to do, and the log can be saved.
    btnStop->setEnabled(false);
    btnAbort->setEnabled(false);
    btnSaveToFile->setEnabled(true);
}

// The window closes only while no task runs; after an error that is the
// user's way of dismissing the stopped queue.
void TfrmTasksProgress::closeEvent(QCloseEvent* event)
{
    // Closed is true once FormClose has run; the close it calls then passes straight through.
    if (!Closed && !Queue->CanClose()) {
        event->ignore();
        return;
    }
    if (!Closed) DismissTaskQueue();  // closes the queue, which calls FormClose
    event->accept();
}

void TfrmTasksProgress::FormClose()
{
    if (Closed) return;
    // Set before close(), so the closeEvent it causes accepts at once.
    Closed = true;
    SaveSize();
    // The model lets go of the queue before the queue goes away.
    Rows->Detach();
    // From here TasksRunning is false and TasksProgressWindow gives null.
    gWindow = nullptr;
    NotifyTasksRunning(false);
    close();
}

void TfrmTasksProgress::btnStopClick()
{
    // Disabled so the stop is not asked for twice.
    btnStop->setEnabled(false);
    Queue->RequestStop();
}

void TfrmTasksProgress::btnAbortClick()
{
    btnStop->setEnabled(false);
    btnAbort->setEnabled(false);
    Queue->AbortRunning();
}

void TfrmTasksProgress::EnableRestButtons()
{
    // Called while building the buttons and on every row callback; nothing to do before the
    // buttons exist.
    if (!btnRunRest) return;
    // False after closing and when every row has run.
    const bool hasRest = Queue && !Closed && Queue->HasNotRun();
    btnRunRest->setEnabled(hasRest);
    btnClearRest->setEnabled(hasRest);
}

// The stopped queue goes on: stopping after a task works again.
void TfrmTasksProgress::btnRunRestClick()
{
    // Read before RunTheRest, which may change it.
    const bool stopped = Queue->Stopped();
    Queue->RunTheRest();
    // Only a queue that was stopped needs its stop buttons back, and only while the window is
    // open.
    if (!stopped || Closed) return;
    btnStop->setEnabled(true);
    btnAbort->setEnabled(true);
    pcPages->setCurrentWidget(lstTasks);
}

void TfrmTasksProgress::btnClearRestClick() { Queue->ClearNotRun(); }

void TfrmTasksProgress::btnSaveToFileClick()
{
    cFileQuestion question;
    question.NameFilters = {QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")};
    question.DefaultSuffix = QStringLiteral("txt");
    // An existing file is replaced without a question.
    question.ConfirmOverwrite = false;
    const QString path = AskFileName(this, question);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    std::string error;
    if (!Queue->SaveToFile(PathBytes(path), error))
        ShowFailure("TfrmTasksProgress.btnSaveToFileClick", error);
}

}  // namespace

void InstallTasksProgressWindow()
{
    // With show false the window stays hidden until an error report shows it.
    SetTasksWindowFactory([](cTaskQueue& queue, bool show) -> cTasksWindowListener* {
        auto* window = new TfrmTasksProgress(queue);
        gWindow = window;
        if (show) window->show();
        return window;
    });
}

// Null when there is no window.
QWidget* TasksProgressWindow() { return gWindow.data(); }

bool TasksRunning() { return !gWindow.isNull(); }

void SetTasksRunningNotifier(std::function<void(bool running)> notifier)
{
    // Replaces any notifier set before.
    gTasksRunningNotifier = std::move(notifier);
}
