#pragma once
// cRefList: a small reference-counted list of named entries, shared between
// threads. Each entry holds a shared handle (a store, a connection), counts
// its users and is removed, after OnRelease has run, when the last user lets
// go. The message-store registry and the connection registry are two lists
// of this kind.
//
// Every operation locks the list. A sequence that must act as one step (look
// up, then raise the use count) holds Lock() around it; the lock is
// recursive, so the single operations may be called inside.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

template <class THolder>
struct cRefItem {
    THolder Holder{};
    int32_t Uses = 1;
    std::string Key;
    std::string Tag;
};

template <class THolder>
class cRefList {
public:
    using Item = cRefItem<THolder>;
    // Runs, with the list locked, when an entry's Uses drops to 0, before the
    // entry is removed.
    std::function<void(cRefList&, Item&)> OnRelease;

    [[nodiscard]] std::unique_lock<std::recursive_mutex> Lock() const
    {
        return std::unique_lock<std::recursive_mutex>(Mutex);
    }

    // Appends an entry with Uses 1. The reference stays valid until the
    // entry is removed.
    Item& AddItem(const std::string& key, const std::string& tag, THolder holder)
    {
        auto guard = Lock();
        auto item = std::make_unique<Item>();
        item->Holder = std::move(holder);
        item->Key = key;
        item->Tag = tag;
        Items.push_back(std::move(item));
        return *Items.back();
    }

    // The first entry whose Key equals key (exactly, case-sensitive).
    bool IndexOfKey(const std::string& key, int& index) const
    {
        auto guard = Lock();
        return Find([&](const Item& i) { return i.Key == key; }, index);
    }

    bool IndexOfKeyAndTag(const std::string& key, const std::string& tag, int& index) const
    {
        auto guard = Lock();
        return Find([&](const Item& i) { return i.Key == key && i.Tag == tag; }, index);
    }

    // Lowers the entry's Uses; at 0 runs OnRelease, removes the entry and
    // returns true.
    bool ReleaseItem(int index)
    {
        auto guard = Lock();
        Item& item = *Items.at(static_cast<size_t>(index));
        if (--item.Uses > 0) return false;
        if (OnRelease) OnRelease(*this, item);
        Items.erase(Items.begin() + index);
        return true;
    }

    int Count() const
    {
        auto guard = Lock();
        return static_cast<int>(Items.size());
    }

    // The entry at an index; hold Lock() while using the reference.
    Item& operator[](int index) { return *Items.at(static_cast<size_t>(index)); }
    const Item& operator[](int index) const { return *Items.at(static_cast<size_t>(index)); }

private:
    template <class TMatch>
    bool Find(TMatch match, int& index) const
    {
        for (size_t i = 0; i < Items.size(); ++i) {
            if (match(*Items[i])) {
                index = static_cast<int>(i);
                return true;
            }
        }
        index = -1;
        return false;
    }

    mutable std::recursive_mutex Mutex;
    std::vector<std::unique_ptr<Item>> Items;
};
