/*
 * Builds the groups dialog from two tab pages and a row of buttons, and wires its events. Typing
 * in the quick search restarts a single-shot timer; when it fires, the search words filter the
 * model of "All groups". A double click on either page adds or drops a name. The chosen names live
 * in ChosenGroups, which the model reads by reference to draw its marks, so every change to them
 * ends in ChosenChanged. The QListWidget of "Selected" is kept in step with ChosenGroups row for
 * row: names are appended to both together and removed from both at the same position.
 */
#include "windows/unitSubscribedGroups.h"

#include "platform/unitPlatform.h"
#include "store/unitSubscriptions.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitQtStrings.h"
#include "uikit/unitUiState.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The size set before LoadWindowPlacement runs, so a stored placement can replace it.
constexpr int DesignWidth = 400;
constexpr int DesignHeight = 460;
// The quiet time after the last keystroke before the search runs; this is the half second named in
// edtSearchChange.
constexpr int SearchDelayMs = 500;
// The same section is used to load the placement in the constructor and to save it in done, so the
// two must stay one name.
const QString SettingsSection = QStringLiteral("SubscribedGroupsDialog");

// Every row keeps the place of the "chosen" mark, so the names stay in one
// column whether marked or not.
class cMarkColumnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The flag is set even on rows whose data gives no DecorationRole, so the view leaves an
        // icon-sized gap before their text; the gap is the line-high square set in AllGroupsPage.
        option->features |= QStyleOptionViewItem::HasDecoration;
    }
};

}  // namespace

TfrmSubscribedGroups::TfrmSubscribedGroups(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmSubscribedGroups"));
    setWindowTitle(QStringLiteral("Groups"));

    lblHeading = new QLabel(this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    QFont font = lblHeading->font();
    font.setBold(true);
    lblHeading->setFont(font);
    // SetHeading writes into lblHeading, so the label must already exist here.
    SetHeading(QStringLiteral("Subscribed groups manager"));

    pgsPages = new QTabWidget(this);
    pgsPages->setObjectName(QStringLiteral("pgsPages"));
    pgsPages->addTab(AllGroupsPage(), QStringLiteral("All groups"));
    // edtSearch and tabAllGroups exist only once AllGroupsPage has run, so the focus and the
    // current page are set further down.
    pgsPages->addTab(SelectedPage(), QStringLiteral("Selected"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblHeading);
    layout->addWidget(pgsPages, 1);
    layout->addLayout(Buttons());

    // Single-shot, so a pause in typing runs the search once.
    tmrSearchUpdate.setSingleShot(true);
    tmrSearchUpdate.setInterval(SearchDelayMs);
    connect(&tmrSearchUpdate, &QTimer::timeout, this, [this] { tmrSearchUpdateTimer(); });
    // Ctrl+Tab flips between the two pages through FormKeyDown.
    auto* switchPages = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    connect(switchPages, &QShortcut::activated, this, [this] { FormKeyDown(); });

    pgsPages->setCurrentWidget(tabAllGroups);
    edtSearch->setFocus();
    resize(DesignWidth, DesignHeight);
    // Runs after resize, so a stored placement wins over the design size.
    LoadWindowPlacement(this, SettingsSection, true);
}

QWidget* TfrmSubscribedGroups::AllGroupsPage()
{
    tabAllGroups = new QWidget(this);
    tabAllGroups->setObjectName(QStringLiteral("tabAllGroups"));
    edtSearch = new QLineEdit(tabAllGroups);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    auto* label = new QLabel(QStringLiteral("&Quick search"), tabAllGroups);
    label->setBuddy(edtSearch);
    connect(edtSearch, &QLineEdit::textChanged, this, [this] { edtSearchChange(); });

    // The model keeps a reference to ChosenGroups and reads it each time a mark is drawn; it does
    // not notice changes on its own, which is why each change calls ChosenChanged.
    AllGroups = new cGroupListModel(ChosenGroups, this);
    lstAllGroups = new QListView(tabAllGroups);
    lstAllGroups->setObjectName(QStringLiteral("lstAllGroups"));
    lstAllGroups->setModel(AllGroups);
    // Every row is one line high, so the view never measures 100,000 rows.
    lstAllGroups->setUniformItemSizes(true);
    lstAllGroups->setItemDelegate(new cMarkColumnDelegate(lstAllGroups));
    const int lineHeight = lstAllGroups->fontMetrics().height();
    // A square icon one text line high keeps marked rows no taller than unmarked ones, which
    // uniform sizes rely on.
    lstAllGroups->setIconSize(QSize(lineHeight, lineHeight));
    lstAllGroups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The handler reads the view's current index rather than the index passed by the signal.
    connect(lstAllGroups, &QListView::doubleClicked, this, [this] { lstAllGroupsDblClick(); });

    auto* search = new QHBoxLayout;
    search->addWidget(label);
    search->addWidget(edtSearch, 1);
    auto* layout = new QVBoxLayout(tabAllGroups);
    layout->addLayout(search);
    layout->addWidget(lstAllGroups, 1);
    return tabAllGroups;
}

QWidget* TfrmSubscribedGroups::SelectedPage()
{
    tabSelected = new QWidget(this);
    tabSelected->setObjectName(QStringLiteral("tabSelected"));
    // Its rows are in the same order as ChosenGroups.Names(), which lets a row number be used in
    // both.
    lstSubscribedGroups = new QListWidget(tabSelected);
    lstSubscribedGroups->setObjectName(QStringLiteral("lstSubscribedGroups"));
    connect(lstSubscribedGroups, &QListWidget::itemDoubleClicked, this,
            [this] { lstSubscribedGroupsDblClick(); });
    auto* layout = new QVBoxLayout(tabSelected);
    layout->addWidget(lstSubscribedGroups);
    return tabSelected;
}

QLayout* TfrmSubscribedGroups::Buttons()
{
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    // Both accept and reject reach done, where the placement is saved.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(btnOK);
    row->addWidget(btnCancel);
    return row;
}

void TfrmSubscribedGroups::SetHeading(const QString& heading) { lblHeading->setText(heading); }

void TfrmSubscribedGroups::SetGroups(cGroupNames groups)
{
    // A pending search is dropped; the model then shows all of the new groups, whatever the search
    // box still holds.
    tmrSearchUpdate.stop();
    AllGroups->SetGroups(std::move(groups));
}

void TfrmSubscribedGroups::SetChosen(const cStringList& names)
{
    // A name already chosen, compared without regard to case, is skipped; the list widget grows
    // only when Add succeeds, so the two stay in step.
    for (const std::string& name : names)
        if (ChosenGroups.Add(name)) lstSubscribedGroups->addItem(DisplayText(name));
    // One redraw of the marks after all the names are in.
    AllGroups->ChosenChanged();
}

// Every way of closing ends here; the size is kept for next time.
void TfrmSubscribedGroups::done(int result)
{
    // Saved before the base call closes the window.
    SaveWindowPlacement(this, SettingsSection, true);
    QDialog::done(result);
}

void TfrmSubscribedGroups::FormKeyDown()
{
    pgsPages->setCurrentWidget(pgsPages->currentWidget() == tabAllGroups ? tabSelected : tabAllGroups);
}

// While the timer runs the rows are all the groups; the search itself runs
// half a second after the last keystroke.
void TfrmSubscribedGroups::edtSearchChange()
{
    tmrSearchUpdate.stop();
    // Restarting the full delay on each change: keystrokes 300 ms apart keep putting the search
    // off until 500 ms pass without one.
    tmrSearchUpdate.start();
    // Cheap when all groups are already shown, since ShowAll then returns at once.
    AllGroups->ShowAll();
}

void TfrmSubscribedGroups::tmrSearchUpdateTimer()
{
    tmrSearchUpdate.stop();
    const std::string text = Utf8Bytes(edtSearch->text());
    // An empty search box shows every group rather than an empty result.
    if (text.empty()) AllGroups->ShowAll();
    else AllGroups->ShowFound(FilterGroups(AllGroups->Groups(), SearchWords(text)));
    // Brings "All groups" forward so the result is seen even when typing began on the other page.
    pgsPages->setCurrentWidget(tabAllGroups);
}

void TfrmSubscribedGroups::lstAllGroupsDblClick()
{
    const QModelIndex focused = lstAllGroups->currentIndex();
    // NameAt maps the row through the search result when one is shown.
    if (focused.isValid()) ToggleChosen(AllGroups->NameAt(focused.row()));
}

void TfrmSubscribedGroups::lstSubscribedGroupsDblClick()
{
    const int row = lstSubscribedGroups->currentRow();
    // Guards against no current row (-1) and against a row past the chosen names.
    if (row < 0 || size_t(row) >= Chosen().size()) return;
    ChosenGroups.Remove(Chosen()[size_t(row)]);
    // takeItem hands the item over, so it is deleted here; the row is the same as in ChosenGroups
    // because both keep one order.
    delete lstSubscribedGroups->takeItem(row);
    AllGroups->ChosenChanged();
}

void TfrmSubscribedGroups::ToggleChosen(const std::string& name)
{
    // Remove returns the position the name had, which is also its row in lstSubscribedGroups.
    if (const int row = ChosenGroups.Remove(name); row >= 0) {
        delete lstSubscribedGroups->takeItem(row);
    } else if (const std::string problem = GroupNameProblem(name); !problem.empty()) {
        Platform().ShowMessage(problem, "Groups", MsgIcon::Warning, MsgButtons::OK);
        // Nothing changed, so the marks need no redraw.
        return;
    } else {
        ChosenGroups.Add(name);
        lstSubscribedGroups->addItem(DisplayText(name));
    }
    AllGroups->ChosenChanged();
}
