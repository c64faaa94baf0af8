/*
 * Runs a non-modal search window that filters the messages a cFindSource supplies by subject,
 * author, size and attachment, and optionally hands the matches on to a body search.
 * btnSearchClick stops any body search, raises Generation, clears the results and collects the
 * matching rows through Source.ForEachRow. With the body box ticked the rows go to
 * StartBodySearch, otherwise straight to ShowResults. MessageListChanged also raises Generation
 * and clears the results. Placement, column widths and the size unit are restored in the
 * constructor and saved in done, which also stops any body search.
 */
#include "windows/unitFindMessage.h"

#include "config/unitOptionKeys.h"
#include "uikit/unitUiState.h"
#include "windows/unitFindResults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <limits>

namespace {

// The starting size. A stored placement loaded in RestoreState may replace it.
constexpr int DesignWidth = 560;
constexpr int DesignHeight = 480;
const QString PlacementSection = QStringLiteral("SearchWindow");
const QString ColumnsSection = QStringLiteral("SearchWndColumns");
// The stored index of the size unit, 0 by default. RestoreState replaces an out-of-range value
// with 0.
constexpr cIntOption SizeMultiplier{"Search", "SizeMultiplier", 0};

// Indexes of the two entries of cboSizeConditionType.
enum { SizeAtLeast = 0, SizeAtMost = 1 };

// Keys passed to LoadGridColumns and SaveGridColumns for the result columns.
QStringList ResultColumnNames()
{
    return {QStringLiteral("clnSubject"), QStringLiteral("clnAuthor"), QStringLiteral("clnDateTime"),
            QStringLiteral("clnSize")};
}

// Only A to Z change: accented letters must match exactly.
std::string LowerAscii(std::string text)
{
    // Bytes outside A to Z are left as they are, including every byte of a multi-byte UTF-8
    // character.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// An empty search text never occurs.
bool Occurs(const std::string& lowerNeedle, const std::string& text)
{
    // The needle must already be in lower case; only the text is lowered here. For example, "abc"
    // occurs in "xABCx". An empty needle occurs nowhere, so a ticked condition with an empty edit
    // leaves no rows.
    return !lowerNeedle.empty() && LowerAscii(text).find(lowerNeedle) != std::string::npos;
}

template <class T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

TfrmFindMessage::TfrmFindMessage(cFindSource source, QWidget* parent)
    : QDialog(parent, Qt::Window), Source(std::move(source))
{
    setObjectName(QStringLiteral("frmFindMessage"));
    setWindowTitle(QStringLiteral("Search message"));
    // With this attribute, closing the window deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    auto* title = new QLabel(QStringLiteral("Find a message"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    pnlNewsgroup = Named(new QLabel(QString::fromStdString(Source.GroupName), this), "pnlNewsgroup");
    pnlNewsgroup->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    pnlNewsgroup->setTextFormat(Qt::PlainText);

    Results = new cFindResultsModel(this);
    lstMsgs = Named(new QTreeView(this), "lstMsgs");
    lstMsgs->setModel(Results);
    lstMsgs->setRootIsDecorated(false);
    lstMsgs->setUniformRowHeights(true);
    lstMsgs->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstMsgs->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstMsgs->setAllColumnsShowFocus(true);
    // The subject takes what the other columns leave.
    lstMsgs->header()->setStretchLastSection(false);
    lstMsgs->header()->setSectionResizeMode(cFindResultsModel::clnSubject, QHeaderView::Stretch);
    // Widths are counted in average characters of the list's font, so they follow the font size.
    const QFontMetrics metrics(lstMsgs->font());
    lstMsgs->setColumnWidth(cFindResultsModel::clnAuthor, 16 * metrics.averageCharWidth());
    lstMsgs->setColumnWidth(cFindResultsModel::clnDateTime, 24 * metrics.averageCharWidth());
    lstMsgs->setColumnWidth(cFindResultsModel::clnSize, 11 * metrics.averageCharWidth());
    lstMsgs->setSortingEnabled(true);
    // Newest first to begin with. The user may sort by any column afterwards.
    lstMsgs->sortByColumn(cFindResultsModel::clnDateTime, Qt::DescendingOrder);
    // The filter sends Enter on the list to lstMsgsDblClick.
    lstMsgs->installEventFilter(this);
    connect(lstMsgs, &QTreeView::doubleClicked, this, &TfrmFindMessage::lstMsgsDblClick);

    prgBodies = Named(new QProgressBar(this), "prgBodies");
    prgBodies->setVisible(false);
    lblStatus = Named(new QLabel(this), "lblStatus");
    lblStatus->setTextFormat(Qt::PlainText);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(pnlNewsgroup);
    layout->addLayout(ConditionRows());
    layout->addWidget(lstMsgs, 1);
    layout->addWidget(prgBodies);
    layout->addWidget(lblStatus);
    layout->addLayout(ButtonRow());
    ConnectEdits();
    RestoreState();
}

// Also stops any body search that is still running when the window is destroyed.
TfrmFindMessage::~TfrmFindMessage() { StopBodySearch(); }

QLayout* TfrmFindMessage::ConditionRows()
{
    chkSubject = Named(new QCheckBox(QStringLiteral("&Subject contains"), this), "chkSubject");
    edtSubject = Named(new QLineEdit(this), "edtSubject");
    chkAuthor = Named(new QCheckBox(QStringLiteral("&Author contains"), this), "chkAuthor");
    edtAuthor = Named(new QLineEdit(this), "edtAuthor");
    chkSize = Named(new QCheckBox(QStringLiteral("&Message size"), this), "chkSize");
    cboSizeConditionType = Named(new QComboBox(this), "cboSizeConditionType");
    cboSizeConditionType->addItems({QStringLiteral(">="), QStringLiteral("<=")});
    // No condition type is chosen at first, so RowMatches skips the size test even when the box is
    // ticked.
    cboSizeConditionType->setCurrentIndex(-1);
    edtSize = Named(new QLineEdit(this), "edtSize");
    cboSizeMultiplier = Named(new QComboBox(this), "cboSizeMultiplier");
    cboSizeMultiplier->addItems({QStringLiteral("Bytes"), QStringLiteral("KB"), QStringLiteral("MB")});
    chkAttachment = Named(new QCheckBox(QStringLiteral("&Has an attachment"), this), "chkAttachment");
    chkBody = Named(new QCheckBox(QStringLiteral("&Body text contains"), this), "chkBody");
    chkBody->setToolTip(QStringLiteral("Searches the articles whose bodies are stored"));
    edtBody = Named(new QLineEdit(this), "edtBody");

    auto* size = new QHBoxLayout;
    size->addWidget(cboSizeConditionType);
    size->addWidget(edtSize, 1);
    size->addWidget(cboSizeMultiplier);
    auto* grid = new QGridLayout;
    grid->addWidget(chkSubject, 0, 0);
    grid->addWidget(edtSubject, 0, 1);
    grid->addWidget(chkAuthor, 1, 0);
    grid->addWidget(edtAuthor, 1, 1);
    grid->addWidget(chkSize, 2, 0);
    grid->addLayout(size, 2, 1);
    grid->addWidget(chkBody, 3, 0);
    grid->addWidget(edtBody, 3, 1);
    // The attachment box has no edit, so it spans both columns.
    grid->addWidget(chkAttachment, 4, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    return grid;
}

QLayout* TfrmFindMessage::ButtonRow()
{
    btnSearch = Named(new QPushButton(QStringLiteral("&Search"), this), "btnSearch");
    btnSearch->setDefault(true);
    btnStop = Named(new QPushButton(QStringLiteral("S&top"), this), "btnStop");
    btnStop->setAutoDefault(false);
    btnStop->setEnabled(false);
    btnClose = Named(new QPushButton(QStringLiteral("&Close"), this), "btnClose");
    btnClose->setAutoDefault(false);
    connect(btnSearch, &QPushButton::clicked, this, &TfrmFindMessage::btnSearchClick);
    connect(btnStop, &QPushButton::clicked, this, &TfrmFindMessage::btnStopClick);
    // Close goes through reject and therefore through done, which saves state.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(btnSearch);
    row->addWidget(btnStop);
    row->addWidget(btnClose);
    return row;
}

// Typing into a condition's edit checks it; emptying the edit unchecks it.
void TfrmFindMessage::ConnectEdits()
{
    const std::pair<QLineEdit*, QCheckBox*> pairs[] = {
        {edtSubject, chkSubject}, {edtAuthor, chkAuthor}, {edtSize, chkSize}, {edtBody, chkBody}};
    // Ticking a box by hand while its edit is empty is still possible.
    for (const auto& [edit, check] : pairs)
        connect(edit, &QLineEdit::textChanged, check, [check](const QString& text) {
            check->setChecked(!text.isEmpty());
        });
}

void TfrmFindMessage::RestoreState()
{
    const int unit = SizeMultiplier.Read();
    // An index outside the list of units falls back to bytes.
    cboSizeMultiplier->setCurrentIndex(unit >= 0 && unit < cboSizeMultiplier->count() ? unit : 0);
    // The design size is set first, so a stored placement loaded after it wins.
    resize(DesignWidth, DesignHeight);
    LoadGridColumns(lstMsgs, ResultColumnNames(), ColumnsSection);
    LoadWindowPlacement(this, PlacementSection, false);
}

void TfrmFindMessage::SaveState()
{
    SizeMultiplier.Write(cboSizeMultiplier->currentIndex());
    SaveGridColumns(lstMsgs, ResultColumnNames(), ColumnsSection);
    SaveWindowPlacement(this, PlacementSection, false);
}

void TfrmFindMessage::done(int result)
{
    // The search is stopped and state saved before the base call closes the window.
    StopBodySearch();
    SaveState();
    QDialog::done(result);
}

int64_t TfrmFindMessage::SizeLimit(const QString& typed, int unitIndex)
{
    bool ok = false;
    const qlonglong number = typed.trimmed().toLongLong(&ok);
    // Index 2 means MB and index 1 means KB. Any other index, including -1, counts as bytes.
    const int64_t unit = unitIndex == 2 ? 1048576 : unitIndex == 1 ? 1024 : 1;
    // Text that is not a whole number gives a limit of 0. For example, "3" with KB gives 3072,
    // while "1.5" gives 0.
    if (!ok) return 0;
    int64_t limit = 0;
    // On overflow the limit is clamped to the int64 end with the number's sign, so a huge count of
    // MB becomes the largest int64.
    if (__builtin_mul_overflow(int64_t(number), unit, &limit))
        return number < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return limit;
}

bool TfrmFindMessage::RowMatches(const cMessage& msg) const
{
    // The needle is lowered again for every row, so edits made during a search take effect at
    // once.
    if (chkSubject->isChecked() && !Occurs(LowerAscii(edtSubject->text().toStdString()), msg.Subject))
        return false;
    if (chkAuthor->isChecked() && !Occurs(LowerAscii(edtAuthor->text().toStdString()), msg.From))
        return false;
    if (chkSize->isChecked() && cboSizeConditionType->currentIndex() >= 0) {
        const int64_t limit = SizeLimit(edtSize->text(), cboSizeMultiplier->currentIndex());
        const int64_t size = msg.Size;
        // At least rejects sizes below the limit, and at most rejects sizes above it. A size equal
        // to the limit passes both. With limit 3072 and size 3000, at least fails and at most
        // passes.
        if (cboSizeConditionType->currentIndex() == SizeAtLeast ? size < limit : size > limit) return false;
    }
    // HasAttachments must be exactly 1. Any other value counts as none.
    return !chkAttachment->isChecked() || msg.HasAttachments == 1;
}

std::vector<cMessageRef> TfrmFindMessage::MatchingRows() const
{
    std::vector<cMessageRef> rows;
    // Without a ForEachRow callback the search finds nothing.
    if (Source.ForEachRow)
        Source.ForEachRow([&](cMessage& msg) {
            if (RowMatches(msg)) rows.push_back(cMessageRef::Share(&msg));
        });
    return rows;
}

void TfrmFindMessage::btnSearchClick()
{
    // Any body search still running is stopped before the generation changes and the old results
    // are cleared.
    StopBodySearch();
    ++Generation;
    Results->Clear();
    lblStatus->clear();
    std::vector<cMessageRef> rows = MatchingRows();
    // Rows that pass the other conditions become the candidates for the body search.
    if (chkBody->isChecked()) StartBodySearch(std::move(rows));
    else ShowResults(std::move(rows));
}

void TfrmFindMessage::ShowResults(std::vector<cMessageRef> rows)
{
    Results->SetRows(std::move(rows));
    // With no rows nothing is selected, and focus stays where it was.
    if (Results->rowCount() == 0) return;
    const QModelIndex first = Results->index(0, 0);
    lstMsgs->selectionModel()->setCurrentIndex(
        first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lstMsgs->setFocus();
}

void TfrmFindMessage::MessageListChanged()
{
    // Checked before StopBodySearch, because stopping ends the running state.
    const bool hadSomething = BodySearchRunning() || Results->rowCount() > 0;
    StopBodySearch();
    ++Generation;  // a report still on its way belongs to the old list
    ShowSearching(false);
    Results->Clear();
    // The notice appears only when a search was running or results were shown.
    if (hadSomething) lblStatus->setText(QStringLiteral("The message list has changed: search again."));
}

void TfrmFindMessage::lstMsgsDblClick(const QModelIndex& index)
{
    const cMessage* msg = Results->RowMessage(index);
    // Only a false result from ShowRow counts as a missing message. A null row or a missing
    // callback does nothing.
    if (msg && Source.ShowRow && !Source.ShowRow(msg))
        lblStatus->setText(QStringLiteral("That message is no longer in the list."));
}

bool TfrmFindMessage::eventFilter(QObject* watched, QEvent* event)
{
    // Enter goes to the row, not to the default button.
    if (watched == lstMsgs && event->type() == QEvent::KeyPress) {
        // Other keys go on to the list as usual.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            lstMsgsDblClick(lstMsgs->currentIndex());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
