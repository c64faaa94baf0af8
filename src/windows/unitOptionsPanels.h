#pragma once
// The clickable panels of the options dialog's page "Fonts and colours":
// a colour panel shows a stored colour and lets the user pick another; a
// font panel draws its caption in its font and lets the user pick another.
// A click opens the colour or font dialog; the panel changes only when the
// user confirms it.

#include "config/unitOptionKeys.h"

#include <QLabel>

#include <cstdint>

class cColourPanel : public QLabel {
    Q_OBJECT
public:
    explicit cColourPanel(QWidget* parent = nullptr);

    // The colour as the options file stores it (0x00BBGGRR, or a system
    // colour number with the top bit set).
    int32_t StoredValue() const { return Value; }
    void SetStoredValue(int32_t value);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // pnlSingleQuoteColorClick, shared by every colour panel.
    void pnlSingleQuoteColorClick();

    int32_t Value = 0;
};

class cFontPanel : public QLabel {
    Q_OBJECT
public:
    explicit cFontPanel(const QString& caption, QWidget* parent = nullptr);

    // The font as the options file stores it; colour and character set are
    // kept as loaded, since the font dialog does not choose them.
    const cStoredFont& Stored() const { return Font; }
    void SetStored(const cStoredFont& font);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // pnlMainWndFontClick, shared by every font panel.
    void pnlMainWndFontClick();

    cStoredFont Font;
};

// The stored colour value of a chosen colour: red in the lowest byte.
int32_t StoredColourValue(const QColor& colour);
