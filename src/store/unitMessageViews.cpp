// The common frame of both views: read the store's records into a header
// table, order them by article number, purge the expired ones, build, and
// report a failure.

#include "store/unitMessageViews.h"

#include "platform/unitPlatform.h"
#include "store/unitMessageViews_Internal.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <numeric>

namespace {

using tBuild = void (*)(const std::vector<int32_t>&, const cViewOptions&, cMessageTreeBuilder&,
                        cViewCounts&);

void PurgeExpired(cMailbox& store, int64_t lowest, const cHeaderTable& table,
                  std::vector<int32_t>& order)
{
    const auto kept = std::stable_partition(order.begin(), order.end(), [&](int32_t r) {
        return table.ArticleNumber(r) >= lowest;
    });
    for (auto i = kept; i != order.end(); ++i) DeleteExpiredMessage(store, table.MakeMessage(*i).get());
    order.erase(kept, order.end());
}

bool Display(const char* operation, tBuild build, cMailbox& store, const cViewOptions& options,
             cMessageTree& tree, cViewCounts& counts)
{
    auto table = std::make_shared<cHeaderTable>();
    cMessageTreeBuilder rows(table);
    counts = {};
    bool ok = true;
    try {
        // A damaged store lists the records before the damage (and has said so).
        ok = store.GetHeaderTable(*table);
        std::vector<int32_t> order = viewsimpl::ByArticleNumber(*table);
        if (options.Purge) PurgeExpired(store, options.LowestArticleNumber, *table, order);
        build(order, options, rows, counts);
    } catch (const std::exception& e) {
        ShowFailure(operation, e.what());
        ok = false;
    }
    rows.Finish(tree);
    return ok;
}

// Records in memory may come from a store numbered past 2^31: the table
// keeps them relative to the lowest number when the highest needs it.
int64_t NumberBaseFor(const cMessageList& records)
{
    int64_t lowest = INT64_MAX, highest = 0;
    for (const cMessageRef& msg : records)
        if (msg->ArticleNumber != 0) {
            lowest = std::min(lowest, msg->ArticleNumber);
            highest = std::max(highest, msg->ArticleNumber);
        }
    return highest <= INT32_MAX ? 0 : lowest - 1;
}

std::shared_ptr<cHeaderTable> TableOf(const cMessageList& records)
{
    auto table = std::make_shared<cHeaderTable>();
    table->SetNumberBase(NumberBaseFor(records));
    for (const cMessageRef& msg : records) table->AppendMessage(*msg);
    return table;
}

void Build(tBuild build, std::shared_ptr<cHeaderTable> table, const cViewOptions& options,
           cMessageTree& tree, cViewCounts& counts)
{
    const std::vector<int32_t> order = viewsimpl::ByArticleNumber(*table);
    cMessageTreeBuilder rows(std::move(table));
    build(order, options, rows, counts);
    rows.Finish(tree);
}

}  // namespace

namespace viewsimpl {

std::vector<int32_t> ByArticleNumber(const cHeaderTable& table)
{
    std::vector<int32_t> order(size_t(table.Count()));
    std::iota(order.begin(), order.end(), 0);
    const auto byNumber = [&](int32_t a, int32_t b) {
        return table.ArticleNumber(a) < table.ArticleNumber(b);
    };
    // A store lists its records in the order they were fetched: mostly sorted already.
    if (!std::is_sorted(order.begin(), order.end(), byNumber))
        std::stable_sort(order.begin(), order.end(), byNumber);
    return order;
}

}  // namespace viewsimpl

void SortByArticleNumber(cMessageList& records)
{
    const auto byNumber = [](const cMessageRef& a, const cMessageRef& b) {
        return a->ArticleNumber < b->ArticleNumber;
    };
    if (!std::is_sorted(records.begin(), records.end(), byNumber))
        std::stable_sort(records.begin(), records.end(), byNumber);
}

// The purge acts on the server's word (its lowest article number), which
// anyone on the path of a plain connection can forge: it may drop records,
// which the server can send again, but never the user's files. Attachments
// saved into the downloads folder stay there until the user deletes them.
void DeleteExpiredMessage(cMailbox& store, cMessage* msg) { store.EraseMessage(msg); }

bool DisplayPostsThreaded(cMailbox& store, const cViewOptions& options, cMessageTree& tree,
                          cViewCounts& counts)
{
    return Display("DisplayPostsThreaded", viewsimpl::ThreadRecords, store, options, tree, counts);
}

bool AppendStoredThreaded(cMailbox& store, int64_t purgeBelow, cMessageTree& tree,
                          std::vector<cMessageNode>& added, cViewCounts& counts)
{
    cHeaderTable* table = tree.MutableHeaders();
    if (!table || !tree.Threading()) return false;
    const int32_t firstNew = table->Count();
    if (!store.AppendNewHeaders(*table)) return false;
    const size_t before = added.size();
    bool appended = false;
    try {
        appended = viewsimpl::AppendThreadedRows(tree, firstNew, purgeBelow, added, counts);
    } catch (const std::exception&) {
        added.resize(before);  // out of memory halfway: the caller builds again
    }
    if (!appended) table->TruncateTo(firstNew);
    return appended;
}

bool DisplayPostsBinary(cMailbox& store, const cViewOptions& options, cMessageTree& tree,
                        cViewCounts& counts)
{
    return Display("DisplayPostsBinary", viewsimpl::JoinSeries, store, options, tree, counts);
}

void BuildThreadedView(const cMessageList& records, const cViewOptions& options, cMessageTree& tree,
                       cViewCounts& counts)
{
    Build(viewsimpl::ThreadRecords, TableOf(records), options, tree, counts);
}

void BuildBinaryView(const cMessageList& records, const cViewOptions& options, cMessageTree& tree,
                     cViewCounts& counts)
{
    Build(viewsimpl::JoinSeries, TableOf(records), options, tree, counts);
}

void BuildThreadedView(std::shared_ptr<cHeaderTable> table, const cViewOptions& options,
                       cMessageTree& tree, cViewCounts& counts)
{
    Build(viewsimpl::ThreadRecords, std::move(table), options, tree, counts);
}

void BuildBinaryView(std::shared_ptr<cHeaderTable> table, const cViewOptions& options,
                     cMessageTree& tree, cViewCounts& counts)
{
    Build(viewsimpl::JoinSeries, std::move(table), options, tree, counts);
}
