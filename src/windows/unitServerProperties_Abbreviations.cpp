// The server properties' page of group name abbreviations: the patterns
// offered from the subscribed groups, the proposed short form, adding,
// deleting and moving rows, and Enter adding a row while a pattern input has
// the focus.

#include "windows/unitServerProperties.h"

#include "config/unitAccountSettings.h"
#include "store/unitInterfaceUtils.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitQtStrings.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The icon comes from the parent's style, so parent must not be null.
QToolButton* MoveButton(const char* name, QStyle::StandardPixmap arrow, const char* hint,
                        QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(parent->style()->standardIcon(arrow));
    button->setToolTip(QString::fromLatin1(hint));
    return button;
}

// The first letter of every dot-separated piece: alt.binaries.pictures
// gives a.b.p.
QString ProposedShortForm(const QString& pattern)
{
    // A trailing dot adds an empty last piece, which is dropped: "alt.binaries." gives "a.b". An
    // empty piece in the middle stays empty: "comp..lang" gives "c..l".
    QStringList pieces = pattern.split(QLatin1Char('.'));
    // An empty pattern splits into one empty piece, which is dropped, so the result is empty and
    // Add stays disabled.
    if (!pieces.isEmpty() && pieces.last().isEmpty()) pieces.removeLast();
    for (QString& piece : pieces) piece = piece.left(1);
    return pieces.join(QLatin1Char('.'));
}

}  // namespace

QWidget* TfrmServerProperties::AbbreviationsPage()
{
    auto* page = new QWidget;
    auto* note = new QLabel(QStringLiteral("Shorten the following newsgroup name patterns (changes "
                                           "will take effect after a restart):"),
                            page);
    note->setWordWrap(true);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(note);
    layout->addWidget(PatternInputs());
    // Stretch 1 gives the list all the spare height.
    layout->addWidget(AbbreviationList(), 1);
    return page;
}

QWidget* TfrmServerProperties::PatternInputs()
{
    auto* inputs = new QWidget;
    cboPatterns = new QComboBox(inputs);
    cboPatterns->setObjectName(QStringLiteral("cboPatterns"));
    cboPatterns->setEditable(true);
    // NoInsert keeps Enter from adding the typed text to the combo's choices, so Enter can go to
    // the default Add button instead.
    cboPatterns->setInsertPolicy(QComboBox::NoInsert);
    edtShorternedName = new QLineEdit(inputs);
    edtShorternedName->setObjectName(QStringLiteral("edtShorternedName"));
    btnAddShorternedName = new QPushButton(QStringLiteral("&Add"), inputs);
    btnAddShorternedName->setObjectName(QStringLiteral("btnAddShorternedName"));
    btnAddShorternedName->setAutoDefault(false);
    // Starts disabled; edtShorternedNameChange enables it once both inputs have text.
    btnAddShorternedName->setEnabled(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Pattern text"), cboPatterns);
    form->addRow(QStringLiteral("Shorten into"), edtShorternedName);
    auto* layout = new QHBoxLayout(inputs);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form, 1);
    layout->addWidget(btnAddShorternedName, 0, Qt::AlignBottom);

    // This fires both on typing and on picking a choice. Each change overwrites the short form
    // with a new proposal, discarding whatever was typed there.
    connect(cboPatterns, &QComboBox::currentTextChanged, this, [this] { cboPatternsChange(); });
    connect(edtShorternedName, &QLineEdit::textChanged, this, [this] { edtShorternedNameChange(); });
    connect(btnAddShorternedName, &QPushButton::clicked, this, [this] { btnAddShorternedNameClick(); });
    return inputs;
}

QWidget* TfrmServerProperties::AbbreviationList()
{
    auto* box = new QWidget;
    lstAbbreviations = new QTreeWidget(box);
    lstAbbreviations->setObjectName(QStringLiteral("lstAbbreviations"));
    lstAbbreviations->setHeaderLabels({QStringLiteral("Pattern"), QStringLiteral("Shortened into")});
    lstAbbreviations->setRootIsDecorated(false);
    lstAbbreviations->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are never edited in place; a double click deletes a row instead.
    lstAbbreviations->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The dialog's eventFilter takes the Up and Down keys away from the list.
    lstAbbreviations->installEventFilter(this);
    // This width is set before the constructor loads the saved widths.
    lstAbbreviations->header()->resizeSection(0, 160);
    btnMoveUp = MoveButton("btnMoveUp", QStyle::SP_ArrowUp, "Move up", box);
    btnMoveDown = MoveButton("btnMoveDown", QStyle::SP_ArrowDown, "Move down", box);
    connect(lstAbbreviations, &QTreeWidget::itemDoubleClicked, this, [this] { lstAbbreviationsDblClick(); });
    connect(btnMoveUp, &QToolButton::clicked, this, [this] { btnMoveUpClick(-1); });
    // Both buttons share btnMoveUpClick and differ only in their step.
    connect(btnMoveDown, &QToolButton::clicked, this, [this] { btnMoveUpClick(+1); });

    auto* arrows = new QVBoxLayout;
    arrows->addWidget(btnMoveUp);
    arrows->addWidget(btnMoveDown);
    arrows->addStretch(1);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lstAbbreviations, 1);
    layout->addLayout(arrows);
    return box;
}

// Every shorter prefix of every subscribed group, once each, sorted:
// alt.binaries.pictures.misc offers alt.binaries.pictures, alt.binaries and alt.
void TfrmServerProperties::FillPatternList()
{
    QStringList patterns;
    for (const std::string& group : ListGroups(Account)) {
        QString name = DisplayText(group);
        // Each pass cuts the name back at its last dot, so a group without a dot offers nothing. A
        // prefix shared by several groups is listed once.
        for (qsizetype dot; (dot = name.lastIndexOf(QLatin1Char('.'))) >= 0;) {
            name.truncate(dot);
            if (!patterns.contains(name)) patterns << name;
        }
    }
    patterns.sort();
    // QComboBox makes the first item current when items are added to an empty box, and that would
    // propose a short form. The blocker holds the signal back until the function ends.
    const QSignalBlocker quiet(cboPatterns);  // opening proposes nothing
    cboPatterns->addItems(patterns);
    // The combo is left blank, so the user starts from an empty pattern.
    cboPatterns->setCurrentIndex(-1);
    cboPatterns->setEditText(QString());
}

void TfrmServerProperties::cboPatternsChange()
{
    edtShorternedName->setText(ProposedShortForm(cboPatterns->currentText()));
    // Called explicitly because setText emits nothing when the proposal is unchanged. For example,
    // going from "alt.b" to "alt.bin" still proposes "a.b", yet Add must still follow the pattern.
    edtShorternedNameChange();
}

void TfrmServerProperties::edtShorternedNameChange()
{
    btnAddShorternedName->setEnabled(!cboPatterns->currentText().isEmpty() &&
                                     !edtShorternedName->text().isEmpty());
}

// A pattern the settings file could not keep as typed is refused.
void TfrmServerProperties::btnAddShorternedNameClick()
{
    // Returns at once unless both inputs have text.
    if (!btnAddShorternedName->isEnabled()) return;
    const cAbbreviation candidate{Utf8Bytes(cboPatterns->currentText()),
                                  Utf8Bytes(edtShorternedName->text())};
    cAbbreviations list;
    for (int i = 0; i < lstAbbreviations->topLevelItemCount(); ++i)
        list.push_back({Utf8Bytes(lstAbbreviations->topLevelItem(i)->text(0)), {}});
    if (const std::string problem = AbbreviationProblem(candidate, list); !problem.empty()) {
        // Refuse shows the message and returns the focus to the pattern input on this page.
        Refuse(problem, cboPatterns);
        return;
    }
    // The new row is appended at the end, and the inputs keep their text.
    new QTreeWidgetItem(lstAbbreviations, {cboPatterns->currentText(), edtShorternedName->text()});
}

void TfrmServerProperties::lstAbbreviationsDblClick()
{
    // A double click makes the clicked row current, so that row is deleted. Deleting a
    // QTreeWidgetItem removes it from the tree, and with no current item this deletes a null
    // pointer, which does nothing.
    delete lstAbbreviations->currentItem();
}

// The moved row stays selected and focused; nothing moves past either end.
void TfrmServerProperties::btnMoveUpClick(int step)
{
    QTreeWidgetItem* row = lstAbbreviations->currentItem();
    if (!row) return;
    const int from = lstAbbreviations->indexOfTopLevelItem(row);
    const int to = from + step;
    if (to < 0 || to >= lstAbbreviations->topLevelItemCount()) return;
    // Taking a row out shortens the list by one, so inserting at to puts the row at final index
    // to. From [A, B, C], moving A down takes it out to leave [B, C], then inserts it at 1 to give
    // [B, A, C].
    lstAbbreviations->takeTopLevelItem(from);
    lstAbbreviations->insertTopLevelItem(to, row);
    // The row is made current again, so the next press moves the same row.
    lstAbbreviations->setCurrentItem(row);
    lstAbbreviations->setFocus();
}

// In the list, the Up and Down keys move the selected row.
bool TfrmServerProperties::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lstAbbreviations && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            btnMoveUpClick(key == Qt::Key_Up ? -1 : +1);
            // Returning true consumes the key, so Up and Down move the row rather than the
            // selection; the user picks a row with the mouse.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmServerProperties::FocusMoved(QWidget* now)
{
    // When the combo is editable, its inner line edit is what takes the focus, so descendants of
    // the combo count as well. A null widget, such as when the application loses focus, counts as
    // leaving.
    const bool inPatternInputs =
        now && (now == edtShorternedName || now == cboPatterns || cboPatterns->isAncestorOf(now));
    if (inPatternInputs) PageControlEnter();
    else PageControlExit();
}

// Enter adds the row while a pattern input has the focus.
void TfrmServerProperties::PageControlEnter()
{
    btnOK->setDefault(false);
    // Enter in a pattern input now presses Add when it is enabled, and does nothing when it is
    // not.
    btnAddShorternedName->setDefault(true);
    CancelSuspended = true;
}

void TfrmServerProperties::PageControlExit()
{
    btnAddShorternedName->setDefault(false);
    btnOK->setDefault(true);
    // OK becomes the default again, and Escape cancels the dialog again.
    CancelSuspended = false;
}
