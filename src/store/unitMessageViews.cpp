// The common frame of both views: read the store's records, sort them by
// article number, purge the expired ones, build, and report a failure.

#include "store/unitMessageViews.h"

#include "model/unitAppPaths.h"
#include "platform/unitPlatform.h"
#include "store/unitMessageViews_Internal.h"

#include <algorithm>
#include <exception>
#include <filesystem>

namespace {

using tBuild = void (*)(cMessageList&, const cViewOptions&, cMessageTreeBuilder&, cViewCounts&);

// Attachment entries of fetched articles are bare names in the downloads
// folder; a purge never reaches outside it, whatever a damaged entry says.
bool LiesInDownloads(const std::string& path)
{
    const std::string downloads = AppPaths().DownloadsDir;
    return !downloads.empty() && path.size() > downloads.size() &&
           path.compare(0, downloads.size(), downloads) == 0 &&
           path.find('/', downloads.size()) == std::string::npos;
}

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

void DeleteExpiredMessage(cMailbox& store, cMessage* msg)
{
    if (msg->HasAttachments == 1) {
        // Without its attachment list the record stays: its files would be
        // left behind for good.
        if (!msg->HasLists() && !store.GetFullMessage(msg)) return;
        for (int i = 0; i < static_cast<int>(msg->Attachments->size()); ++i) {
            const std::string path = GetAttachmentPath(msg, i);
            std::error_code ignored;
            if (LiesInDownloads(path)) std::filesystem::remove(path, ignored);
        }
    }
    store.EraseMessage(msg);
}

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
