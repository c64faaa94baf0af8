// The common frame of both views: read the store's records, sort them by
// article number, purge the expired ones, build, and report a failure.

#include "store/unitMessageViews.h"

#include "platform/unitPlatform.h"
#include "store/unitMessageViews_Internal.h"

#include <algorithm>
#include <exception>

namespace {

using tBuild = void (*)(cMessageList&, const cViewOptions&, cMessageTreeBuilder&, cViewCounts&);

void PurgeExpired(cMailbox& store, int32_t lowest, cMessageList& records)
{
    const auto kept = std::stable_partition(records.begin(), records.end(), [&](const cMessageRef& m) {
        return m->ArticleNumber >= lowest;
    });
    for (auto i = kept; i != records.end(); ++i) DeleteExpiredMessage(store, i->get());
    records.erase(kept, records.end());
}

bool Display(const char* operation, tBuild build, cMailbox& store, const cViewOptions& options,
             cMessageTree& tree, cViewCounts& counts)
{
    cMessageTreeBuilder rows;
    counts = {};
    bool ok = true;
    try {
        cMessageList records;
        // A damaged store lists the records before the damage (and has said so).
        ok = store.GetArticlesList(records);
        SortByArticleNumber(records);
        if (options.Purge) PurgeExpired(store, options.LowestArticleNumber, records);
        build(records, options, rows, counts);
    } catch (const std::exception& e) {
        ShowFailure(operation, e.what());
        ok = false;
    }
    rows.Finish(tree);
    return ok;
}

}  // namespace

void SortByArticleNumber(cMessageList& records)
{
    const auto byNumber = [](const cMessageRef& a, const cMessageRef& b) {
        return a->ArticleNumber < b->ArticleNumber;
    };
    // A store lists its records in the order they were fetched: mostly sorted already.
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

bool DisplayPostsBinary(cMailbox& store, const cViewOptions& options, cMessageTree& tree,
                        cViewCounts& counts)
{
    return Display("DisplayPostsBinary", viewsimpl::JoinSeries, store, options, tree, counts);
}

void BuildThreadedView(cMessageList records, const cViewOptions& options, cMessageTree& tree,
                       cViewCounts& counts)
{
    cMessageTreeBuilder rows;
    SortByArticleNumber(records);
    viewsimpl::ThreadRecords(records, options, rows, counts);
    rows.Finish(tree);
}

void BuildBinaryView(cMessageList records, const cViewOptions& options, cMessageTree& tree,
                     cViewCounts& counts)
{
    cMessageTreeBuilder rows;
    SortByArticleNumber(records);
    viewsimpl::JoinSeries(records, options, rows, counts);
    rows.Finish(tree);
}
