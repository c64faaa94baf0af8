/*
 * Lists a store's records, keeps those with a stored body and reads each one in turn, folding its
 * lines and testing them for the folded search text. Progress goes out at most every 50 ms and
 * once more at the end. Read errors are collected instead of ending the loop.
 */
#include "store/unitBodySearch.h"

#include "store/unitFoldedText.h"

#include <chrono>
#include <exception>

namespace {

using tClock = std::chrono::steady_clock;
// Progress is told at most this often, and always at the end.
constexpr auto ProgressInterval = std::chrono::milliseconds(50);

cMessageList StoredBodies(cMessageList& records)
{
    cMessageList bodies;
    for (cMessageRef& msg : records)
        if (msg->HasBody == 1) bodies.push_back(std::move(msg));
    return bodies;
}

// Reads one body and tests it; a body that cannot be read keeps its error
// (the first one) and the search goes on with the next.
void SearchOne(cMailbox& store, cMessage& msg, const std::string& folded, cBodySearchResult& result)
{
    std::string error;
    if (!store.TryGetFullMessage(&msg, error)) {
        if (result.Error.empty()) result.Error = error;
        return;
    }
    if (BodyContains(*msg.Body, folded)) result.Matches.push_back({msg.IndexOffset, msg.MessageID});
    FreeMessageLists(&msg);  // only the verdict is kept
}

}  // namespace

bool BodyContains(const cStringList& body, const std::string& foldedText)
{
    if (foldedText.empty()) return false;
    std::string line;
    for (const std::string& text : body) {
        line.clear();
        AppendFolded(text, line);
        if (line.find(foldedText) != std::string::npos) return true;
    }
    return false;
}

bool SearchStoredBodies(cMailbox& store, const std::string& text, const std::atomic<bool>& stop,
                        const tBodySearchProgress& progress, cBodySearchResult& result)
{
    result = {};
    try {
        cMessageList records;
        // A failed listing does not return here: any records that were got are still searched, and
        // the result is false at the end.
        const bool listed = store.TryGetArticlesList(records, result.Error);
        cMessageList bodies = StoredBodies(records);
        records.clear();
        result.BodiesTotal = static_cast<int32_t>(bodies.size());
        const std::string folded = Folded(text);
        auto told = tClock::now();
        for (cMessageRef& msg : bodies) {
            if (stop.load(std::memory_order_relaxed)) {
                result.Stopped = true;
                break;
            }
            // An empty text reads no body but still counts each one, so progress still runs up to
            // the total.
            if (!folded.empty()) SearchOne(store, *msg, folded, result);
            ++result.BodiesSearched;
            if (progress && tClock::now() - told >= ProgressInterval) {
                told = tClock::now();
                progress(result.BodiesSearched, result.BodiesTotal);
            }
        }
        if (progress) progress(result.BodiesSearched, result.BodiesTotal);
        return listed && result.Error.empty();
    } catch (const std::exception& e) {
        result.Error = e.what();
        return false;
    }
}
