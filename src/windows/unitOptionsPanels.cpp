/*
 * Implements the two clickable panels used on the options dialog's colour and font rows. Each
 * panel keeps its value in the form the options file stores and redraws itself from that value. A
 * left-button release inside the panel opens a non-native colour or font dialog seeded from the
 * stored value. Only when that dialog is accepted is the choice converted back to stored form and
 * passed through the same setter that loading uses, so loading and picking share one path.
 */
#include "windows/unitOptionsPanels.h"

#include "config/unitOptionChecks.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitQtStrings.h"
#include "uikit/unitStoredColours.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QMouseEvent>

namespace {

constexpr int PanelHeight = 24;

QFont FontOf(const cStoredFont& stored)
{
    // A font that is not installed shows as the desktop's own; the stored
    // name is kept until the user picks another.
    QFont font = QApplication::font();
    // Starts from the application font, so anything the stored font does not set keeps the
    // desktop's value.
    const QString family = DisplayText(stored.Name);
    if (QFontDatabase::hasFamily(family)) font.setFamily(family);
    font.setPointSize(SaneFontSize(stored.Size));
    font.setBold(stored.Bold);
    font.setItalic(stored.Italic);
    font.setUnderline(stored.Underline);
    return font;
}

void SetUpPanel(QLabel* panel)
{
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setMinimumHeight(PanelHeight);
    panel->setCursor(Qt::PointingHandCursor);
    panel->setAutoFillBackground(true);
}

} // namespace

int32_t StoredColourValue(const QColor& colour)
{
    // Red fills bits 0-7, green 8-15 and blue 16-23: red 0x12, green 0x34, blue 0x56 give
    // 0x563412. The top bit is never set, so a picked colour is always a plain colour value and
    // never a system colour number.
    return int32_t(colour.red() | (colour.green() << 8) | (colour.blue() << 16));
}

cColourPanel::cColourPanel(QWidget* parent) : QLabel(parent) { SetUpPanel(this); }

void cColourPanel::SetStoredValue(int32_t value)
{
    Value = value;
    SetPaletteColour(this, QPalette::Window, StoredColour(value, QApplication::palette()));
}

void cColourPanel::mouseReleaseEvent(QMouseEvent* event)
{
    // Acts on release and only inside the panel, so pressing and then dragging off the panel
    // cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        pnlSingleQuoteColorClick();
}

void cColourPanel::pnlSingleQuoteColorClick()
{
    QColorDialog dialog(StoredColour(Value, QApplication::palette()), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() == QDialog::Accepted) SetStoredValue(StoredColourValue(dialog.selectedColor()));
}

cFontPanel::cFontPanel(const QString& caption, QWidget* parent) : QLabel(caption, parent)
{
    SetUpPanel(this);
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
}

void cFontPanel::SetStored(const cStoredFont& font)
{
    Font = font;
    // The size is made sane in the stored value as well as in the shown font, so Stored() hands
    // WriteKeys the corrected size.
    Font.Size = SaneFontSize(font.Size);
    setFont(FontOf(Font));
}

void cFontPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        pnlMainWndFontClick();
}

void cFontPanel::pnlMainWndFontClick()
{
    QFontDialog dialog(FontOf(Font), this);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) return;
    const QFont chosen = dialog.selectedFont();
    cStoredFont font = Font;
    font.Name = Utf8Bytes(chosen.family());
    // A font whose size was set in pixels reports a point size of -1; the previous size is then
    // kept.
    if (chosen.pointSize() > 0) font.Size = chosen.pointSize();
    font.Bold = chosen.bold();
    font.Italic = chosen.italic();
    font.Underline = chosen.underline();
    SetStored(font);
}
