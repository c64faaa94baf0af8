#pragma once
// Colours as the options file stores them: red in the lowest byte, then
// green, then blue; values with the top bit set name a system colour, which
// here is the matching role of the desktop's palette.

#include <QColor>
#include <QPalette>

#include <cstdint>

class QWidget;

QColor StoredColour(int32_t value, const QPalette& palette);
void SetPaletteColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour);
