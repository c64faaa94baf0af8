/*
 * Builds a modal dialog with one line per part of a binary series, each with a check box that
 * shows whether the part was found, and a button that copies the subject and the lines as text.
 * The constructor lays out the widgets and fills the list through FillParts. It then connects
 * itemChanged to lstPartsClickCheck, which sets any box the user changes back to the value stored
 * under FoundRole. Window placement is loaded at construction and saved in done. ShowSeriesReport
 * runs the dialog on the stack with exec, so the dialog is destroyed when that function returns.
 */
#include "windows/unitBinarySeriesReport.h"

#include "model/unitArticle.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitUiState.h"

#include <algorithm>

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The starting size. LoadWindowPlacement may replace it with a stored one.
constexpr int DesignWidth = 475;
constexpr int DesignHeight = 353;
// The key under which the placement is loaded in the constructor and saved in done.
const QString SettingsSection = QStringLiteral("BinarySeriesReportWnd");

// The tick each line must keep, whatever the user clicks.
constexpr int FoundRole = Qt::UserRole;

// Used both when filling the list and when undoing a click, so the two always agree on which state
// means found.
Qt::CheckState TickOf(bool found) { return found ? Qt::Checked : Qt::Unchecked; }

// Called after LoadWindowPlacement. A stored size is kept, but the window is placed so its centre
// is on the centre of its screen's available area. Without a screen it stays where it is.
void CentreOnScreen(QWidget* window)
{
    if (const QScreen* screen = window->screen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

}  // namespace

TfrmBinarySeriesReport::TfrmBinarySeriesReport(const cMessage& message, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmBinarySeriesReport"));
    setWindowTitle(QStringLiteral("Binary series report"));

    auto* Label1 = new QLabel(QStringLiteral("Part by part listing of a binary series:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // The leading space pads the text inside the sunken frame. ClipboardText strips it again.
    lblSubject = new QLabel(QStringLiteral(" ") + DisplayText(message.Subject), this);
    lblSubject->setObjectName(QStringLiteral("lblSubject"));
    lblSubject->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    lblSubject->setTextFormat(Qt::PlainText);  // a subject is never markup
    lblSubject->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long subject is cut at the window's edge instead of widening it.
    lblSubject->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    lstParts = new QListWidget(this);
    lstParts->setObjectName(QStringLiteral("lstParts"));
    btnCopyToClipboard = new QPushButton(QStringLiteral("&Copy to clipboard"), this);
    btnCopyToClipboard->setObjectName(QStringLiteral("btnCopyToClipboard"));
    // Only Close is the default button, so Enter closes the dialog instead of copying.
    btnCopyToClipboard->setAutoDefault(false);
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnCopyToClipboard);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(lblSubject);
    layout->addWidget(lstParts, 1);
    layout->addLayout(buttons);

    // The list is filled before itemChanged is connected, so setting the ticks here never reaches
    // lstPartsClickCheck.
    FillParts(message);
    connect(lstParts, &QListWidget::itemChanged, this, &TfrmBinarySeriesReport::lstPartsClickCheck);
    connect(btnCopyToClipboard, &QPushButton::clicked, this,
            &TfrmBinarySeriesReport::btnCopyToClipboardClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    resize(DesignWidth, DesignHeight);
    LoadWindowPlacement(this, SettingsSection, true);
    CentreOnScreen(this);
}

// One line per part: "i/n present" with a tick, or "i/n not found".
void TfrmBinarySeriesReport::FillParts(const cMessage& message)
{
    // The same total appears in every line. For three parts the lines run from 1/3 to 3/3.
    const QString count = QString::number(message.SeriesParts.size());
    for (size_t i = 0; i < message.SeriesParts.size(); ++i) {
        // Only a negative entry counts as not found. Zero and every positive value count as
        // present.
        const bool found = message.SeriesParts[i] >= 0;
        auto* item = new QListWidgetItem(QStringLiteral("%1/%2 %3").arg(
            QString::number(i + 1), count,
            found ? QStringLiteral("present") : QStringLiteral("not found")));
        // User-checkable so the boxes are drawn, but lstPartsClickCheck reverts any change.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setData(FoundRole, found);
        item->setCheckState(TickOf(found));
        lstParts->addItem(item);
    }
}

// The marks show the series as found; a click on a box is undone at once.
void TfrmBinarySeriesReport::lstPartsClickCheck(QListWidgetItem* item)
{
    const Qt::CheckState wanted = TickOf(item->data(FoundRole).toBool());
    // itemChanged fires for every change to an item, not only clicks. A box that already matches
    // is left alone.
    if (item->checkState() == wanted) return;
    // Blocks the list's signals so that resetting the state does not call this slot again.
    const QSignalBlocker quiet(lstParts);
    item->setCheckState(wanted);
}

QString TfrmBinarySeriesReport::ClipboardText() const
{
    const QString crlf = QStringLiteral("\r\n");
    QString text = lblSubject->text();
    // Finds the first non-space character, which drops the padding space and any leading blanks of
    // the subject. For " Foo" the first line is "Foo" followed by CR LF. A subject that is all
    // blanks gives an empty first line.
    const auto firstVisible = std::find_if(text.cbegin(), text.cend(),
                                           [](QChar c) { return !c.isSpace(); });
    text = text.mid(firstVisible - text.cbegin()) + crlf;
    for (int i = 0; i < lstParts->count(); ++i) text += lstParts->item(i)->text() + crlf;
    return text;
}

void TfrmBinarySeriesReport::btnCopyToClipboardClick()
{
    QGuiApplication::clipboard()->setText(ClipboardText());
}

// Every way of closing ends here; the size is kept for next time.
void TfrmBinarySeriesReport::done(int result)
{
    // Saved before the base call, while the window still has its final size.
    SaveWindowPlacement(this, SettingsSection, true);
    QDialog::done(result);
}

void ShowSeriesReport(const cMessage& message, QWidget* parent)
{
    // exec blocks until the dialog closes. The stack object is then freed when this function
    // returns.
    TfrmBinarySeriesReport report(message, parent);
    report.exec();
}
