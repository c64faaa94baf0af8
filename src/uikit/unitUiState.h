#pragma once
// Window state kept in the options file ("Options.ini"): placement, fonts,
// the columns of the message lists, list view widths; and the small control
// utilities every window shares. No state of their own: each call reads or
// writes the options file the program opened at start-up.

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

class QHeaderView;
class QMenu;
class QModelIndex;
class QStatusBar;
class QTreeView;
class QWidget;

// Keys "Top", "Left", "Height", "Width"; size-only windows use the last two.
// A missing key keeps the window's current value. The bounds are those of
// the client area in the normal (not maximised) state, so a save and a load
// give back the same window whatever frame the desktop adds.
void LoadWindowPlacement(QWidget* window, const QString& section, bool sizeOnly);
void SaveWindowPlacement(const QWidget* window, const QString& section, bool sizeOnly);

// The bounds SaveWindowPlacement keeps for a window.
QRect PlacementOf(const QWidget* window);

// Bounds moved and shrunk as little as needed to lie within room (a
// screen's available area): a window is never saved or restored larger
// than its screen or out of sight. A room that is not valid changes nothing.
QRect FitToRoom(const QRect& bounds, const QRect& room);

// Keys "Name", "Size", "Colour", "Charset", "Bold", "Italic", "Underline".
// A stored false never takes a style away from the font.
void LoadFont(QFont& font, const QString& section);
void SaveFont(const QFont& font, const QString& section);
// True when the section holds a font the user chose (a name or a size).
bool HasStoredFont(const QString& section);

// "Column<i>_Visible", "_Width", "_Name", "_Sort" for each position i; the
// columns are known by their component names (one per logical column).
void LoadGridColumns(QTreeView* grid, const QStringList& columnNames, const QString& section);
void SaveGridColumns(const QTreeView* grid, const QStringList& columnNames, const QString& section);
// "Column<i>_Width" for each column of a plain list view.
void LoadListViewWidths(QTreeView* list, const QString& section);
void SaveListViewWidths(const QTreeView* list, const QString& section);


// Makes the row selected and focused; the view runs its change handling.
void SelectNode(QTreeView* grid, const QModelIndex& index);
// Makes the row the only selected and the focused one.
void FocusOnlyNode(QTreeView* grid, const QModelIndex& index);
// Focuses the first top-level row. Quiet: the change handling runs only when
// the grid is empty (once, with no row), else never.
void SelectFirstNode(QTreeView* grid, bool quiet);
void PopupAtCursor(QMenu* menu);
// True when the mouse cursor lies over the panel (inclusive edges), the
// panels being laid out from the window's left edge with these widths.
bool IsCursorOverPanel(const QWidget* window, const QList<int>& panelWidths, int panel);
