// The threaded view. Each article's level is its own ThreadDepth (the
// number of ids in its References). A reply looks for its parent first in
// the level above it (a ThreadPath equal to its References), then in its
// own level (a MessageID among its References: References cut short keep a
// reply in a shallower level than its parent's), and with GoTheExtraMile in
// the other levels too. Within a level the newest article wins.
//
// The levels are searched through hash indexes keyed by level and text that
// keep the newest entry per key, which is what a backwards scan of the level
// finds, so a group of a million articles threads in one pass.
//
// The id searches take at most the last MaxSearchedIds ids of References
// (the parent is the last one). An article then costs one pass over its
// References for the exact path and at most 3 x 20 lookups beyond it: in
// its own level, in each id's ordered set of levels (the wider search finds
// its level there instead of trying level after level), and in the level
// found. A build is O(bytes of References + n log n), however long the
// References run.

#include "store/unitMessageViews.h"
#include "store/unitMessageViews_Internal.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <set>
#include <string_view>

namespace {

constexpr int MaxSearchedIds = 20;

// The last `count` ids of a References value (ids separated by blanks).
std::string_view LastIds(std::string_view references, int count)
{
    size_t start = references.size();
    while (start > 0 && count > 0) {
        const size_t blank = references.find_last_of(' ', start - 1);
        const size_t idStart = blank == std::string_view::npos ? 0 : blank + 1;
        if (idStart < start) --count;
        if (blank == std::string_view::npos) return references;
        start = count > 0 ? blank : idStart;
    }
    return references.substr(start);
}

struct cThreadEntry {
    int32_t Level = 0;
    int32_t Parent = -1;  // the entry it answers
    int32_t Top = -1;     // the entry at the top of its conversation
    int32_t Row = -1;     // its row once placed
    // For the first entry of a MessageID: its set in LevelSets when the id
    // occurs in more than this entry's level.
    int32_t LevelSet = -1;
    bool HasUnread = false;  // for a top entry: the conversation holds an unread article
};

// The key of every entry in an index that ignores levels.
constexpr int32_t AnyLevel = -1;

uint64_t MixHash(int32_t level, std::string_view key)
{
    uint64_t h = std::hash<std::string_view>{}(key);
    h ^= (static_cast<uint64_t>(static_cast<uint32_t>(level)) + 1) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 29);
}

// Entries keyed by (level, a text of their record); a later entry replaces
// an earlier one of the same key. Open addressing over 8-byte slots; the
// texts stay in the records. Keyed with AnyLevel, levels are ignored. It
// doubles when three quarters full, so rows appended later fit too.
template <class tKeyOf>
class cLevelIndex {
public:
    cLevelIndex(const std::vector<cThreadEntry>& entries, size_t count, tKeyOf keyOf, bool anyLevel = false)
        : Entries(entries), KeyOf(keyOf), AnyLevelKeys(anyLevel)
    {
        Slots.resize(std::bit_ceil(std::max<size_t>(16, count * 2)));
        Mask = Slots.size() - 1;
    }

    void Put(int32_t entry) { Put(Entries[static_cast<size_t>(entry)].Level, entry); }
    void Put(int32_t level, int32_t entry)
    {
        uint32_t tag = 0;
        cSlot& slot = Slots[Locate(level, KeyOf(entry), tag)];
        if (slot.Entry < 0) ++Used;
        slot.Tag = tag;
        slot.Entry = entry;
        if (Used * 4 > Slots.size() * 3) Grow();
    }

    // The entry already there for the key, or -1 after putting this one.
    int32_t PutIfAbsent(int32_t level, int32_t entry)
    {
        uint32_t tag = 0;
        cSlot& slot = Slots[Locate(level, KeyOf(entry), tag)];
        if (slot.Entry >= 0) return slot.Entry;
        slot.Tag = tag;
        slot.Entry = entry;
        if (++Used * 4 > Slots.size() * 3) Grow();
        return -1;
    }

    // The newest entry of the level with that key, or -1.
    int32_t Find(int32_t level, std::string_view key) const
    {
        uint32_t tag = 0;
        return Slots[Locate(level, key, tag)].Entry;
    }

private:
    struct cSlot {
        uint32_t Tag = 0;
        int32_t Entry = -1;
    };

    // The slot holding the key, or the empty slot where it would go.
    size_t Locate(int32_t level, std::string_view key, uint32_t& tag) const
    {
        const uint64_t h = MixHash(level, key);
        tag = static_cast<uint32_t>(h >> 32);
        for (size_t i = h & Mask;; i = (i + 1) & Mask) {
            const cSlot& slot = Slots[i];
            if (slot.Entry < 0) return i;
            if (slot.Tag == tag &&
                (level == AnyLevel || Entries[static_cast<size_t>(slot.Entry)].Level == level) &&
                KeyOf(slot.Entry) == key)
                return i;
        }
    }

    void Grow()
    {
        std::vector<cSlot> old(Slots.size() * 2);
        old.swap(Slots);
        Mask = Slots.size() - 1;
        for (const cSlot& slot : old) {
            if (slot.Entry < 0) continue;
            const int32_t level = AnyLevelKeys ? AnyLevel : Entries[static_cast<size_t>(slot.Entry)].Level;
            uint32_t tag = 0;
            Slots[Locate(level, KeyOf(slot.Entry), tag)] = slot;
        }
    }

    const std::vector<cThreadEntry>& Entries;
    tKeyOf KeyOf;
    bool AnyLevelKeys;
    std::vector<cSlot> Slots;
    size_t Mask = 0;
    size_t Used = 0;
};

class cThreader : public cThreadIndex {
public:
    cThreader(const cHeaderTable& table, std::vector<int32_t> order, const cViewOptions& options)
        : Table(&table),
          Order(std::move(order)),
          Options(options),
          Paths(Entries, Order.size(), PathOf{Table, &Order}),
          Ids(Entries, Order.size(), IdOf{Table, &Order}),
          FirstOfId(Entries, options.GoTheExtraMile ? Order.size() : 0, IdOf{Table, &Order}, true)
    {
        Entries.reserve(Order.size());
    }

    // Step one, in article number order: find each article's parent.
    void Visit(int32_t i, cViewCounts& counts)
    {
        const int32_t record = Order[static_cast<size_t>(i)];
        const cHeaderRecord& msg = Table->Record(record);
        const bool unread = msg.Read != 1;
        if (unread) ++counts.UnreadCount;
        cThreadEntry& entry = Entries.emplace_back();
        entry.Level = std::max(0, msg.ThreadDepth);
        entry.Parent = entry.Level == 0 ? -1 : FindParent(entry.Level, Table->References(record));
        entry.Top = entry.Parent < 0 ? i : Entries[static_cast<size_t>(entry.Parent)].Top;
        if (unread) Entries[static_cast<size_t>(entry.Top)].HasUnread = true;
        Paths.Put(i);
        if (Table->MessageID(record).empty()) return;  // an empty id occurs in no References
        Ids.Put(i);
        if (Options.GoTheExtraMile) NoteIdLevel(i);
    }

    // Step two, in the same order: a parent always comes before its reply,
    // so every reply whose parent was found lands under the parent's row.
    void Place(cMessageTreeBuilder& rows)
    {
        for (size_t i = 0; i < Entries.size(); ++i) {
            cThreadEntry& entry = Entries[i];
            if (Options.OnlyThreadsWithUnread && !Entries[static_cast<size_t>(entry.Top)].HasUnread)
                continue;
            const int32_t parentRow =
                entry.Parent < 0 ? -1 : Entries[static_cast<size_t>(entry.Parent)].Row;
            entry.Row = rows.AddRow(parentRow, Order[i]);
        }
    }

    // Whether the table's records from firstNew on can follow the ones
    // threaded: a parent is only ever searched among earlier articles, so
    // articles numbered above all of them cannot move an old row. Equal
    // numbers are refused too: an edited record stored again has its old
    // number. With the unread-only filter a new unread reply would bring
    // back a hidden conversation; a purge drops old rows.
    bool CanAppend(int32_t firstNew, int64_t purgeBelow, int32_t rowCount) const
    {
        if (Options.OnlyThreadsWithUnread || rowCount != static_cast<int32_t>(Entries.size())) return false;
        if (Order.empty()) return true;
        if (Table->ArticleNumber(Order.front()) < purgeBelow) return false;
        const int64_t highest = Table->ArticleNumber(Order.back());
        for (int32_t r = firstNew; r < Table->Count(); ++r)
            if (Table->ArticleNumber(r) <= highest) return false;
        return true;
    }

    // Threads the table's records from firstNew on, in article number
    // order, as rows after the old ones (one node per entry, as Place made).
    void Append(int32_t firstNew, std::vector<cMessageNode>& added, cViewCounts& counts)
    {
        const size_t first = Order.size();
        for (int32_t r = firstNew; r < Table->Count(); ++r) Order.push_back(r);
        const auto byNumber = [&](int32_t a, int32_t b) {
            return Table->ArticleNumber(a) < Table->ArticleNumber(b);
        };
        std::stable_sort(Order.begin() + static_cast<ptrdiff_t>(first), Order.end(), byNumber);
        counts.MessageCount += static_cast<int32_t>(Order.size() - first);
        for (size_t i = first; i < Order.size(); ++i) {
            Visit(static_cast<int32_t>(i), counts);
            cThreadEntry& entry = Entries[i];
            entry.Row = static_cast<int32_t>(i);
            cMessageNode& node = added.emplace_back();
            node.Record = Order[i];
            node.Parent = entry.Parent < 0 ? -1 : Entries[static_cast<size_t>(entry.Parent)].Row;
        }
    }

private:
    struct PathOf {
        const cHeaderTable* Table;
        const std::vector<int32_t>* Order;
        std::string_view operator()(int32_t e) const
        {
            return Table->ThreadPath((*Order)[static_cast<size_t>(e)]);
        }
    };
    struct IdOf {
        const cHeaderTable* Table;
        const std::vector<int32_t>* Order;
        std::string_view operator()(int32_t e) const
        {
            return Table->MessageID((*Order)[static_cast<size_t>(e)]);
        }
    };

    int32_t FindParent(int32_t level, std::string_view references) const
    {
        int32_t parent = Paths.Find(level - 1, references);
        if (parent >= 0) return parent;
        const std::string_view ids = LastIds(references, MaxSearchedIds);
        parent = FindById(level, ids);
        if (parent < 0 && Options.GoTheExtraMile) parent = FindInOtherLevels(level, ids);
        return parent;
    }

    // Depth 1 searches from the highest level down to level 1; deeper
    // replies from two levels above their own up to level 0. The first
    // level that holds a parent gives it: the highest level in that range
    // where one of the ids occurs.
    int32_t FindInOtherLevels(int32_t level, std::string_view ids) const
    {
        const int32_t highest = level == 1 ? INT32_MAX : level - 2;
        const int32_t lowest = level == 1 ? 1 : 0;
        int32_t found = -1;
        viewsimpl::ForEachId(ids, [&](std::string_view id) {
            found = std::max(found, HighestLevelOf(id, highest));
        });
        return found >= lowest ? FindById(found, ids) : -1;
    }

    // The newest entry of the level whose MessageID is one of the ids.
    int32_t FindById(int32_t level, std::string_view ids) const
    {
        int32_t best = -1;
        viewsimpl::ForEachId(ids, [&](std::string_view id) { best = std::max(best, Ids.Find(level, id)); });
        return best;
    }

    // The highest level up to `highest` that holds an entry with this id, or -1.
    int32_t HighestLevelOf(std::string_view id, int32_t highest) const
    {
        const int32_t first = FirstOfId.Find(AnyLevel, id);
        if (first < 0) return -1;
        const cThreadEntry& entry = Entries[static_cast<size_t>(first)];
        if (entry.LevelSet < 0) return entry.Level <= highest ? entry.Level : -1;
        const std::set<int32_t>& levels = LevelSets[static_cast<size_t>(entry.LevelSet)];
        const auto above = levels.upper_bound(highest);
        return above == levels.begin() ? -1 : *std::prev(above);
    }

    // Ids are nearly always unique: only an id met in a second level gets a set.
    void NoteIdLevel(int32_t i)
    {
        const int32_t first = FirstOfId.PutIfAbsent(AnyLevel, i);
        if (first < 0) return;
        cThreadEntry& entry = Entries[static_cast<size_t>(first)];
        const int32_t level = Entries[static_cast<size_t>(i)].Level;
        if (entry.LevelSet < 0) {
            if (level == entry.Level) return;
            entry.LevelSet = static_cast<int32_t>(LevelSets.size());
            LevelSets.push_back({entry.Level});
        }
        LevelSets[static_cast<size_t>(entry.LevelSet)].insert(level);
    }

    const cHeaderTable* Table;
    std::vector<int32_t> Order;
    cViewOptions Options;
    std::vector<cThreadEntry> Entries;
    cLevelIndex<PathOf> Paths;
    cLevelIndex<IdOf> Ids;
    cLevelIndex<IdOf> FirstOfId;  // with GoTheExtraMile: the first entry of each id
    std::vector<std::set<int32_t>> LevelSets;
};

}  // namespace

namespace viewsimpl {

void ThreadRecords(const std::vector<int32_t>& order, const cViewOptions& options,
                   cMessageTreeBuilder& rows, cViewCounts& counts)
{
    counts = {};
    counts.MessageCount = static_cast<int32_t>(order.size());
    rows.Reserve(order.size());
    auto threader = std::make_shared<cThreader>(rows.Headers(), order, options);
    for (size_t i = 0; i < order.size(); ++i) threader->Visit(static_cast<int32_t>(i), counts);
    threader->Place(rows);
    // Kept for rows appended later (AppendThreaded); a filtered build never appends.
    if (!options.OnlyThreadsWithUnread) rows.KeepThreading(std::move(threader));
}

bool AppendThreadedRows(cMessageTree& tree, int32_t firstNew, int64_t purgeBelow,
                        std::vector<cMessageNode>& added, cViewCounts& counts)
{
    auto* threader = static_cast<cThreader*>(tree.Threading());
    if (!threader || !threader->CanAppend(firstNew, purgeBelow, tree.NodeCount())) return false;
    threader->Append(firstNew, added, counts);
    tree.AppendRows(added);
    return true;
}

}  // namespace viewsimpl
