/*
 * Keeps the chosen names twice: in their order in List, which the dialog shows and returns, and
 * lowercased in a set for lookups without regard to case; Add and Remove change both, so they hold
 * the same names. The model maps each row either straight to a position of AllGroups or, while a
 * search result is shown, through Found to one. Its "chosen" mark comes from the cChosenGroups it
 * holds by reference, asked afresh each time a row's decoration is drawn.
 */
#include "windows/unitSubscribedGroupsList.h"

#include "uikit/unitDisplayText.h"

#include <QApplication>
#include <QStyle>

namespace {

// Only ASCII letters are lowered; every other byte stays, so "Comp.Lang" becomes "comp.lang" while
// bytes of UTF-8 letters are left alone.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return lower;
}

}  // namespace

bool cChosenGroups::Contains(std::string_view name) const { return Lower.contains(::Lower(name)); }

bool cChosenGroups::Add(const std::string& name)
{
    // Insert fails when a variant in any case is there already: after "alt.test", Add("Alt.Test")
    // returns false and List stays as it was.
    if (!Lower.insert(::Lower(name)).second) return false;
    List.push_back(name);
    return true;
}

int cChosenGroups::Remove(std::string_view name)
{
    const std::string key = ::Lower(name);
    // The set is checked first; only a name it held is looked for in List, by comparing lowercased
    // entries.
    if (!Lower.erase(key)) return -1;
    for (size_t i = 0; i < List.size(); ++i) {
        if (::Lower(List[i]) != key) continue;
        List.erase(List.begin() + std::ptrdiff_t(i));
        return int(i);
    }
    return -1;
}

// The style's "apply" mark, which a desktop theme draws as its check mark.
cGroupListModel::cGroupListModel(const cChosenGroups& chosen, QObject* parent)
    : QAbstractListModel(parent), Chosen(chosen),
      ChosenIcon(QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton))
{
}

void cGroupListModel::SetGroups(cGroupNames groups)
{
    beginResetModel();
    AllGroups = std::move(groups);
    // Positions found in the old list mean nothing in the new one, so the search result goes too.
    Found.clear();
    ShowingFound = false;
    endResetModel();
}

void cGroupListModel::ShowAll()
{
    // Returning early when all are shown keeps each keystroke from resetting the view.
    if (!ShowingFound) return;
    beginResetModel();
    ShowingFound = false;
    Found.clear();
    endResetModel();
}

void cGroupListModel::ShowFound(std::vector<uint32_t> found)
{
    beginResetModel();
    Found = std::move(found);
    ShowingFound = true;
    endResetModel();
}

std::string cGroupListModel::NameAt(int row) const
{
    if (row < 0 || row >= rowCount()) return {};
    // With Found = {4, 9}, row 1 is AllGroups[9]; otherwise the row is the position itself.
    return std::string(AllGroups[ShowingFound ? Found[size_t(row)] : size_t(row)]);
}

void cGroupListModel::ChosenChanged()
{
    // Every row is told that only its decoration changed.
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {Qt::DecorationRole});
}

int cGroupListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid()) return 0;
    return int(ShowingFound ? Found.size() : AllGroups.size());
}

QVariant cGroupListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole) return DisplayText(NameAt(index.row()));
    if (role == Qt::DecorationRole && Chosen.Contains(NameAt(index.row()))) return ChosenIcon;
    return {};
}

// Rows are never edited in place.
Qt::ItemFlags cGroupListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
