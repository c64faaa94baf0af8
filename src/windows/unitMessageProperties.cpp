/*
 * Shows one message record in a read-only dialog: a title strip with icon and bold title, a line,
 * a grid of coloured captions beside fields that can be selected but not edited, and a Close
 * button. The constructor builds the widgets, fills them from the record, applies the design size,
 * loads the saved placement and then centres the window on its screen; done saves the placement
 * however the dialog closes. TitleStrip sets only the vertical positions of the icon and title,
 * and CentreTitle sets the horizontal ones on every resize. ShowMessageProperties runs the dialog
 * modally.
 */
#include "windows/unitMessageProperties.h"

#include "model/unitArticle.h"
#include "model/unitDateFormat.h"
#include "model/unitUtils.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitIcons.h"
#include "uikit/unitUiState.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The size before any saved placement is applied.
constexpr int DesignWidth = 438;
constexpr int DesignHeight = 410;
constexpr int IconSize = 32;
constexpr int IconTitleGap = 6;
// The same section is used to load and to save the placement.
const QString SettingsSection = QStringLiteral("MessagePropertiesWnd");

// Sunken lines: a horizontal one under the title and a vertical one between captions and values.
QFrame* Line(QFrame::Shape shape, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Bold and right-aligned, coloured through the WindowText role of the label's own palette.
QLabel* Caption(const QString& text, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A value the user may select and copy but not change, drawn on the
// window's own background.
QLineEdit* ValueField(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->setFrame(false);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    edit->setPalette(palette);
    return edit;
}

// Every string shown passes through DisplayText.
QString Text(const std::string& text) { return DisplayText(text); }

}  // namespace

// Only a title bar, a system menu and a close button are asked for.
TfrmMessageProperties::TfrmMessageProperties(const cMessage& message, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmMessageProperties"));
    setWindowTitle(QStringLiteral("Message properties"));

    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    // Close accepts, which also ends in done and so saves the placement.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TitleStrip());
    layout->addWidget(Line(QFrame::HLine, this));
    layout->addLayout(ValueRows(), 1);
    layout->addWidget(btnClose, 0, Qt::AlignRight);

    Fill(message);
    // The design size comes first so a loaded placement can override it; centring comes last and
    // replaces any position that was set.
    resize(DesignWidth, DesignHeight);
    LoadWindowPlacement(this, SettingsSection, true);
    // Skipped when the dialog has no screen.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

// The icon and the title, placed by hand so the pair stays centred.
QWidget* TfrmMessageProperties::TitleStrip()
{
    pnlTitle = new QWidget(this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    imgIcon = new QLabel(pnlTitle);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setFixedSize(IconSize, IconSize);
    imgIcon->setPixmap(CommandIcon(ciProperties).pixmap(IconSize, IconSize));
    lblTitle = new QLabel(QStringLiteral("Message properties"), pnlTitle);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont font = lblTitle->font();
    font.setBold(true);
    // A factor of 1.25: e.g. 8 points become 10.
    font.setPointSizeF(font.pointSizeF() * 10 / 8);  // a step above the window's text
    lblTitle->setFont(font);
    // Sized to its text now, so its height is known before the strip's height is taken.
    lblTitle->adjustSize();
    // The strip is as tall as the taller of the two and both are centred in it: a 20-pixel title
    // gives a 32-pixel strip with the title at y = 6.
    const int height = qMax(IconSize, lblTitle->height());
    pnlTitle->setFixedHeight(height);
    imgIcon->move(0, (height - IconSize) / 2);
    // x = 0 only for now; CentreTitle sets the horizontal places.
    lblTitle->move(0, (height - lblTitle->height()) / 2);
    return pnlTitle;
}

// Coloured captions on the left, a line, the values on the right.
QLayout* TfrmMessageProperties::ValueRows()
{
    edtSubject = ValueField("edtSubject", this);
    edtFrom = ValueField("edtFrom", this);
    edtDateTime = ValueField("edtDateTime", this);
    edtMessageID = ValueField("edtMessageID", this);
    edtSize = ValueField("edtSize", this);
    edtHeaders = new QPlainTextEdit(this);
    edtHeaders->setObjectName(QStringLiteral("edtHeaders"));
    edtHeaders->setReadOnly(true);
    edtHeaders->setLineWrapMode(QPlainTextEdit::NoWrap);
    edtHeaders->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edtHeaders->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // Rows are laid out in this order, one grid row each, captions in column 0 and values in
    // column 2.
    const struct {
        const char* Caption;
        QColor Colour;
        QWidget* Value;
    } rows[] = {
        {"Subject", QColor(0x00, 0x00, 0x80), edtSubject},
        {"From", QColor(0x80, 0x00, 0x80), edtFrom},
        {"Date&Time", QColor(0x80, 0x80, 0x00), edtDateTime},
        {"Msg-ID", QColor(0x80, 0x80, 0x80), edtMessageID},
        {"Size", QColor(0x00, 0x80, 0x00), edtSize},
        {"Headers", QColor(0x00, 0x00, 0x00), edtHeaders},
    };
    auto* grid = new QGridLayout;
    int row = 0;
    for (const auto& r : rows) {
        QLabel* caption = Caption(QString::fromLatin1(r.Caption), r.Colour, this);
        const bool isMemo = r.Value == edtHeaders;
        // The headers caption is aligned to the top so it sits beside the memo's first line.
        if (isMemo) caption->setAlignment(Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(caption, row, 0);
        grid->addWidget(r.Value, row, 2);
        ++row;
    }
    // One vertical line spans every row in column 1.
    grid->addWidget(Line(QFrame::VLine, this), 0, 1, row, 1);
    // The last row, the headers memo, takes the extra height and the value column the extra width.
    grid->setRowStretch(row - 1, 1);
    grid->setColumnStretch(2, 1);
    return grid;
}

void TfrmMessageProperties::Fill(const cMessage& message)
{
    edtSubject->setText(Text(message.Subject));
    edtFrom->setText(Text(message.From));
    edtDateTime->setText(Text(FormatShortDateShortTime(message.Date)));
    edtMessageID->setText(Text(message.MessageID));
    edtSize->setText(Text(FormatSize(message.Size)));
    // A record whose body was never loaded has no header lines to show.
    if (message.HasLists() && message.Headers) {
        QStringList lines;
        // Each header line is passed through Text and the lines are joined with newlines.
        for (const std::string& line : *message.Headers) lines << Text(line);
        edtHeaders->setPlainText(lines.join(QLatin1Char('\n')));
    }
    // setText leaves the cursor at the end; moving it to 0 shows the start of each long value.
    for (QLineEdit* edit : {edtSubject, edtFrom, edtDateTime, edtMessageID, edtSize})
        edit->setCursorPosition(0);
}

void TfrmMessageProperties::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Runs on every resize, the first one included, so the pair is centred from the start.
    CentreTitle();
}

// The pair is centred on the window's width, the title 6 pixels after the
// icon; the strip starts at the layout's left margin.
void TfrmMessageProperties::CentreTitle()
{
    // The pair's width here is the icon and the title, without the gap: width 438, title 150 gives
    // left = (438 - 32 - 150) / 2 = 128. Subtracting the strip's x puts this in the strip's
    // coordinates, e.g. 119 for a strip at x = 9.
    const int left = (width() - IconSize - lblTitle->width()) / 2;
    const int stripLeft = pnlTitle->geometry().x();
    imgIcon->move(left - stripLeft, imgIcon->y());
    lblTitle->move(imgIcon->x() + IconSize + IconTitleGap, lblTitle->y());
}

// Every way of closing ends here; the size is kept for next time.
void TfrmMessageProperties::done(int result)
{
    // Saved before the base class closes the dialog, while its geometry still holds.
    SaveWindowPlacement(this, SettingsSection, true);
    QDialog::done(result);
}

void ShowMessageProperties(const cMessage& message, QWidget* parent)
{
    // Built on the stack; exec blocks until the dialog is closed.
    TfrmMessageProperties properties(message, parent);
    properties.exec();
}
