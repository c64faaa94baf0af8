/*
 * Turns stored colour values into Qt colours, taking system colours from the given palette, and
 * sets one colour role on a widget's palette.
 */
#include "uikit/unitStoredColours.h"

#include <QWidget>

// Only the system colours we use are mapped.
QColor StoredColour(int32_t value, const QPalette& palette)
{
    if (value < 0) {
        switch (value & 0xFF) {
        case 8: return palette.color(QPalette::Text);
        case 15: return palette.color(QPalette::Button);
        default: return palette.color(QPalette::Base);
        }
    }
    // Example: 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF, that is QColor(0, 128, 255).
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

void SetPaletteColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}
