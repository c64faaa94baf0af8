/*
 * Reads and writes window placement, fonts, grid columns and list view widths in the options file,
 * and offers the row selection and cursor helpers the tree views use. Each load or save fetches
 * the options file itself and returns at once when there is none. Placement runs through FitToRoom
 * with RoomFor on both the save and the load path, so stored bounds are kept within the screen's
 * available area less the window's frame. Grid columns are written by visual position and found
 * again by their component name, so a load can restore both the order and the widths.
 */
#include "uikit/unitUiState.h"

#include "config/unitOptionKeys.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitQtStrings.h"

#include <algorithm>

#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QScreen>
#include <QSignalBlocker>
#include <QTreeView>

namespace {

// For example, ColumnKey(2, "_Width") gives "Column2_Width".
std::string ColumnKey(int i, const char* suffix)
{
    return "Column" + std::to_string(i) + suffix;
}

// Sort marks as stored: 0 none, 1 down (descending), 2 up (ascending).
int SortMarkOf(const QHeaderView* header, int logical)
{
    // A hidden indicator, or one on another column, stores 0 for this column.
    if (!header->isSortIndicatorShown() || header->sortIndicatorSection() != logical) return 0;
    return header->sortIndicatorOrder() == Qt::DescendingOrder ? 1 : 2;
}

// Where the client area of a window with these bounds may lie: the
// available area of the screen under their centre (or the window's own
// screen) less the frame the desktop draws round the window, once it has
// one. Invalid when there is no screen at all.
QRect RoomFor(const QWidget* window, const QRect& bounds)
{
    const QScreen* screen = QGuiApplication::screenAt(bounds.center());
    if (!screen) screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    // Before the window has a frame, frame and client geometry are equal and the insets below are
    // all zero. With an 8-pixel border and a 31-pixel title bar, the room's left grows by 8, its
    // top by 31 and its right and bottom shrink by 8.
    const QRect frame = window->frameGeometry(), client = window->geometry();
    return screen->availableGeometry().adjusted(client.left() - frame.left(), client.top() - frame.top(),
                                                client.right() - frame.right(), client.bottom() - frame.bottom());
}

}

QRect FitToRoom(const QRect& bounds, const QRect& room)
{
    if (!room.isValid()) return bounds;
    // The size is shrunk first so that each clamp's upper bound stays at or above its lower bound.
    // Example: room (0,0) 1920x1040 and bounds at x 1800 with width 400 keep the width, and left
    // is clamped to 1919 - 400 + 1 = 1520.
    QRect fitted(bounds.topLeft(), bounds.size().boundedTo(room.size()));
    fitted.moveLeft(std::clamp(fitted.left(), room.left(), room.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), room.top(), room.bottom() - fitted.height() + 1));
    return fitted;
}

// The bounds kept are those of the client area of the window in its normal
// state (a maximised window keeps the bounds it comes back to): restoring
// them with setGeometry, which places the client area too, puts the window
// back exactly, whatever frame the desktop draws around it.
QRect PlacementOf(const QWidget* window)
{
    // Only top-level windows have a normal geometry; a child widget, or a window whose normal
    // geometry is not valid yet, falls back to its current geometry.
    const QRect normal = window->isWindow() ? window->normalGeometry() : QRect();
    return normal.isValid() ? normal : window->geometry();
}

void LoadWindowPlacement(QWidget* window, const QString& section, bool sizeOnly)
{
    const auto ini = OptionsFile();
    if (!ini) return;
    const std::string s = Utf8Bytes(section);
    const QRect r = window->geometry();
    // A missing Width or Height keeps the window's current value.
    const QSize size(ini->ReadInteger(s, "Width", r.width()), ini->ReadInteger(s, "Height", r.height()));
    // Either Left or Top is enough to place the window; the missing one falls back to the current
    // position.
    const bool placed = !sizeOnly && (ini->ValueExists(s, "Left") || ini->ValueExists(s, "Top"));
    if (!placed) {
        // Only the size is applied, fitted to the screen the window is on now, so the position
        // stays as it is.
        window->resize(FitToRoom(QRect(r.topLeft(), size), RoomFor(window, r)).size());
        return;
    }
    const QRect stored(QPoint(ini->ReadInteger(s, "Left", r.x()), ini->ReadInteger(s, "Top", r.y())), size);
    // The room is looked up at the stored centre, so bounds saved on another screen go back to it
    // when that screen is still there, and otherwise fit the window's own screen.
    window->setGeometry(FitToRoom(stored, RoomFor(window, stored)));
}

void SaveWindowPlacement(const QWidget* window, const QString& section, bool sizeOnly)
{
    const auto ini = OptionsFile();
    if (!ini) return;
    const QRect placement = PlacementOf(window);
    // Bounds are fitted before they are written as well, so a file written here never holds a
    // window larger than its screen.
    const QRect r = FitToRoom(placement, RoomFor(window, placement));
    cIniValues values;
    if (!sizeOnly) {
        values.emplace_back("Top", std::to_string(r.y()));
        values.emplace_back("Left", std::to_string(r.x()));
    }
    values.emplace_back("Height", std::to_string(r.height()));
    values.emplace_back("Width", std::to_string(r.width()));
    ini->WriteValues(Utf8Bytes(section), values);
}

bool HasStoredFont(const QString& section)
{
    const auto ini = OptionsFile();
    const std::string s = Utf8Bytes(section);
    return ini && (ini->ValueExists(s, "Name") || ini->ValueExists(s, "Size"));
}

void LoadFont(QFont& font, const QString& section)
{
    const auto ini = OptionsFile();
    if (!ini) return;
    // The font's current styles become the defaults LoadStoredFont falls back to.
    cStoredFont current;
    current.Bold = font.bold();
    current.Italic = font.italic();
    current.Underline = font.underline();
    const cStoredFont stored = LoadStoredFont(*ini, Utf8Bytes(section), current);
    font.setFamily(DisplayText(stored.Name));
    // Qt reports a point size of -1 for a font sized in pixels; such a stored size, or a zero,
    // leaves the font's size as it is.
    if (stored.Size > 0) font.setPointSize(stored.Size);
    font.setBold(stored.Bold);
    font.setItalic(stored.Italic);
    font.setUnderline(stored.Underline);
}

void SaveFont(const QFont& font, const QString& section)
{
    const auto ini = OptionsFile();
    if (!ini) return;
    cStoredFont stored;
    stored.Name = Utf8Bytes(font.family());
    stored.Size = font.pointSize();
    stored.Bold = font.bold();
    stored.Italic = font.italic();
    stored.Underline = font.underline();
    SaveStoredFont(*ini, Utf8Bytes(section), stored);
}

void LoadGridColumns(QTreeView* grid, const QStringList& columnNames, const QString& section)
{
    const auto ini = OptionsFile();
    if (!ini) return;
    const std::string s = Utf8Bytes(section);
    QHeaderView* header = grid->header();
    for (int i = 0; i < header->count(); ++i) {
        // The name stored for position i is turned back into a logical column. A missing or
        // unknown name gives -1, and that position is skipped with its column left as it is.
        const int logical = int(columnNames.indexOf(
            DisplayText(ini->ReadString(s, ColumnKey(i, "_Name"), ""))));
        if (logical < 0 || logical >= header->count()) continue;
        header->setSectionHidden(logical, !ini->ReadBool(s, ColumnKey(i, "_Visible"), true));
        header->resizeSection(logical, ini->ReadInteger(s, ColumnKey(i, "_Width"),
                                                        header->sectionSize(logical)));
        // Positions are filled in rising order, so a move never disturbs a position set earlier in
        // this loop.
        header->moveSection(header->visualIndex(logical), i);
        const int mark = ini->ReadInteger(s, ColumnKey(i, "_Sort"), 0);
        // When more than one column carries a mark, the last one read decides the sort.
        if (mark == 1 || mark == 2)
            grid->sortByColumn(logical, mark == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
}

void SaveGridColumns(const QTreeView* grid, const QStringList& columnNames, const QString& section)
{
    const auto ini = OptionsFile();
    if (!ini) return;
    const QHeaderView* header = grid->header();
    cIniValues values;
    for (int i = 0; i < header->count(); ++i) {
        // Position i on screen maps to the logical column shown there; that is the column whose
        // state is written under i.
        const int logical = header->logicalIndex(i);
        values.emplace_back(ColumnKey(i, "_Visible"), header->isSectionHidden(logical) ? "0" : "1");
        values.emplace_back(ColumnKey(i, "_Width"), std::to_string(header->sectionSize(logical)));
        // A logical column beyond the list of names is stored with an empty name, which a load
        // will then skip.
        values.emplace_back(ColumnKey(i, "_Name"), Utf8Bytes(columnNames.value(logical)));
        values.emplace_back(ColumnKey(i, "_Sort"), std::to_string(SortMarkOf(header, logical)));
    }
    ini->ReplaceSection(Utf8Bytes(section), values);
}

void LoadListViewWidths(QTreeView* list, const QString& section)
{
    const auto ini = OptionsFile();
    if (!ini) return;
    // Each column reads only its own key, so the order of this loop does not change the result.
    for (int i = list->header()->count() - 1; i >= 0; --i)
        list->setColumnWidth(i, ini->ReadInteger(Utf8Bytes(section), ColumnKey(i, "_Width"),
                                                 list->columnWidth(i)));
}

void SaveListViewWidths(const QTreeView* list, const QString& section)
{
    const auto ini = OptionsFile();
    if (!ini) return;
    cIniValues values;
    for (int i = 0; i < list->header()->count(); ++i)
        values.emplace_back(ColumnKey(i, "_Width"), std::to_string(list->columnWidth(i)));
    ini->WriteValues(Utf8Bytes(section), values);
}

void SelectNode(QTreeView* grid, const QModelIndex& index)
{
    // The whole row is selected, and any earlier selection is dropped.
    grid->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void FocusOnlyNode(QTreeView* grid, const QModelIndex& index)
{
    const auto mode = grid->selectionMode();
    // The grid's own selection mode is put back afterwards, whatever it was.
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    SelectNode(grid, index);
    grid->setSelectionMode(mode);
}

void SelectFirstNode(QTreeView* grid, bool quiet)
{
    QItemSelectionModel* selection = grid->selectionModel();
    const QModelIndex first = grid->model()->index(0, 0);
    // A row that is already current is left alone, so no change handling runs a second time.
    if (first.isValid() && selection->currentIndex() != first) {
        // A blocker given null blocks nothing, so without quiet the change signals go out as
        // usual.
        const QSignalBlocker blocker(quiet ? selection : nullptr);
        SelectNode(grid, first);
    }
    // The viewport is repainted even when nothing changed or the signals were blocked.
    grid->viewport()->update();
    // An empty grid still tells its listeners that no row is focused now.
    if (!first.isValid()) emit selection->currentChanged({}, {});
}

void PopupAtCursor(QMenu* menu) { menu->popup(QCursor::pos()); }

bool IsCursorOverPanel(const QWidget* window, const QList<int>& panelWidths, int panel)
{
    // The cursor's x is taken in the window's own coordinates.
    const int x = window->mapFromGlobal(QCursor::pos()).x();
    int left = 0;
    // Example: widths {100, 200, 50} and panel 1 give left 100, so any x from 100 to 300 counts. A
    // panel past the list has width 0 and lies at the sum of all the widths.
    for (int i = 0; i < panel && i < panelWidths.size(); ++i) left += panelWidths[i];
    return x >= left && x <= left + panelWidths.value(panel);
}
