// The binary view: articles whose subjects differ only in their part
// counter form one series, shown as one row. The first part met is the
// series' head and stands for it: it collects the article numbers of the
// parts (its series parts, given as the row is made) and their sizes, and
// shows the subject of part 1. These are display data of the view, kept in
// the view's own header table; the store keeps its own values.

#include "model/unitPartCounter.h"
#include "store/unitMessageViews.h"
#include "store/unitMessageViews_Internal.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace {

struct cSeriesKey {
    std::string Key;
    int32_t Total = 0;
    bool operator==(const cSeriesKey&) const = default;
};

// A series still waiting for parts. It keeps only the parts met, so memory
// follows the parts present, never the total a subject announces.
struct cPendingSeries {
    const cSeriesKey* Key;  // the one in the index
    int32_t Head = -1;       // its record
    int32_t SubjectOf = -1;  // the record whose subject it shows
    int32_t Total = 0;
    std::vector<cSeriesParts::Entry> Parts;  // (index, article number), in the order met
    int32_t HighestPart = 0;
    // Parts met so far, made only once a part comes out of order: in order,
    // a part above every one met cannot be a second copy.
    std::unique_ptr<std::unordered_set<int32_t>> Met;

    int32_t Seen() const { return static_cast<int32_t>(Parts.size()); }
};

struct cSeriesKeyHash {
    size_t operator()(const cSeriesKey& k) const
    {
        return std::hash<std::string>{}(k.Key) ^ (static_cast<size_t>(k.Total) * 0x9E3779B97F4A7C15ull);
    }
};

class cSeriesJoiner {
public:
    cSeriesJoiner(const cViewOptions& options, cMessageTreeBuilder& rows)
        : Options(options), Rows(rows), Table(rows.Headers())
    {
    }

    void Visit(int32_t record)
    {
        int32_t part = 0;
        if (!DetectPartNumbers(Table.Text(record, htSubject), Key.Key, part, Key.Total))
            return;  // not a part of a series: not shown in this view
        if (Key.Total > 1) {
            const auto found = Index.find(Key);
            if (found != Index.end()) {
                AddPart(found->second, part, record);
                return;  // the head stands for the series
            }
        }
        StartSeries(part, record);
    }

    // Series still pending at the end are incomplete.
    void Finish()
    {
        for (cPendingSeries& series : Pending) {
            if (!Options.ShowIncomplete) continue;
            Table.Record(series.Head).Incomplete = 1;
            AddSeriesRow(series);
        }
        Pending.clear();
        Index.clear();
    }

private:
    // A series starts with the key of the part just read.
    void StartSeries(int32_t part, int32_t head)
    {
        cPendingSeries series{nullptr, head, head, Key.Total, {}, 0, nullptr};
        RecordPart(series, part, head, false);
        if (series.Seen() == series.Total) {
            AddSeriesRow(series);
            return;
        }
        series.Key = &Index.emplace(std::move(Key), Pending.size()).first->first;
        Pending.push_back(std::move(series));
    }

    void AddPart(size_t at, int32_t part, int32_t record)
    {
        cPendingSeries& series = Pending[at];
        // A second copy of a part already met changes nothing.
        if (AlreadyMet(series, part)) return;
        RecordPart(series, part, record, true);
        if (series.Seen() == series.Total) Complete(at);
    }

    static bool AlreadyMet(cPendingSeries& series, int32_t part)
    {
        if (!series.Met) {
            if (part > series.HighestPart) return false;
            series.Met = std::make_unique<std::unordered_set<int32_t>>();
            for (const cSeriesParts::Entry& e : series.Parts) series.Met->insert(e.first + 1);
        }
        return series.Met->count(part) != 0;
    }

    void RecordPart(cPendingSeries& series, int32_t part, int32_t record, bool addSize)
    {
        cHeaderRecord& head = Table.Record(series.Head);
        const cHeaderRecord& msg = Table.Record(record);
        series.Parts.emplace_back(part - 1, Table.ArticleNumber(record));
        series.HighestPart = std::max(series.HighestPart, part);
        if (series.Met) series.Met->insert(part);
        if (addSize) {
            const int64_t size = int64_t(head.Size) + msg.Size;
            head.Size = static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
        }
        if (part == 1) series.SubjectOf = record;
    }

    // The head takes the series' parts as it becomes a row.
    void AddSeriesRow(cPendingSeries& series)
    {
        Table.MakeSeriesHead(series.Head, series.SubjectOf,
                             cSeriesParts(static_cast<size_t>(series.Total), std::move(series.Parts)));
        Rows.AddRow(-1, series.Head);
    }

    // The series becomes a row and leaves the pending list; the last
    // pending series takes its place there.
    void Complete(size_t at)
    {
        AddSeriesRow(Pending[at]);
        Index.erase(*Pending[at].Key);
        if (at + 1 != Pending.size()) {
            Pending[at] = std::move(Pending.back());
            Index.find(*Pending[at].Key)->second = at;
        }
        Pending.pop_back();
    }

    const cViewOptions& Options;
    cMessageTreeBuilder& Rows;
    cHeaderTable& Table;
    cSeriesKey Key;  // of the part being looked at, in a buffer that is kept
    std::vector<cPendingSeries> Pending;
    std::unordered_map<cSeriesKey, size_t, cSeriesKeyHash> Index;
};

}  // namespace

namespace viewsimpl {

void JoinSeries(const std::vector<int32_t>& order, const cViewOptions& options,
                cMessageTreeBuilder& rows, cViewCounts& counts)
{
    cSeriesJoiner joiner(options, rows);
    for (int32_t record : order) joiner.Visit(record);
    joiner.Finish();
    counts = {};
    counts.MessageCount = rows.RowCount();
}

}  // namespace viewsimpl
