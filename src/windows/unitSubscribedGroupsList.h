#pragma once
// The two lists of the subscribed groups dialog as data: the names the user
// has chosen (the page "Selected"), and the model of the page "All groups",
// which draws its rows on demand from the groups list or from a search's
// result (a server's list can hold hundreds of thousands of names).

#include "model/unitStringList.h"
#include "store/unitGroupFilter.h"

#include <QAbstractListModel>
#include <QIcon>

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// The chosen names in their order; whether a name is among them is asked
// without regard to letter case.
class cChosenGroups {
public:
    const cStringList& Names() const { return List; }
    bool Contains(std::string_view name) const;
    // Appends the name; false when it is there already.
    bool Add(const std::string& name);
    // The position the name had, or -1 when it was not there.
    int Remove(std::string_view name);

private:
    cStringList List;
    std::unordered_set<std::string> Lower;
};

class cGroupListModel : public QAbstractListModel {
public:
    cGroupListModel(const cChosenGroups& chosen, QObject* parent);

    void SetGroups(cGroupNames groups);
    const cGroupNames& Groups() const { return AllGroups; }
    // Rows are every group, in the list's order.
    void ShowAll();
    // Rows are the groups at these positions of the list.
    void ShowFound(std::vector<uint32_t> found);
    std::string NameAt(int row) const;
    // The rows' "chosen" marks changed.
    void ChosenChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const cChosenGroups& Chosen;
    QIcon ChosenIcon;
    cGroupNames AllGroups;
    std::vector<uint32_t> Found;
    bool ShowingFound = false;
};
