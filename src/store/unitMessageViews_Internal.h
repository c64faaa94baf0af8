#pragma once
// What the files of the message views share among themselves.

#include "store/unitMessageViews.h"

#include <string_view>
#include <vector>

namespace viewsimpl {

// Calls fn with each id of a References value (ids separated by blanks).
template <class tFn>
void ForEachId(std::string_view references, tFn&& fn)
{
    while (!references.empty()) {
        const size_t blank = references.find(' ');
        const std::string_view id = references.substr(0, blank);
        if (!id.empty()) fn(id);
        if (blank == std::string_view::npos) break;
        references.remove_prefix(blank + 1);
    }
}

// The records of the table by article number, ascending; equal numbers
// keep their order in the table.
std::vector<int32_t> ByArticleNumber(const cHeaderTable& table);

// The two views over the rows' table, taking its records in the given order
// (by article number, purged). They may throw (memory); the rows added
// before stay in rows.
void ThreadRecords(const std::vector<int32_t>& order, const cViewOptions& options,
                   cMessageTreeBuilder& rows, cViewCounts& counts);
// Threads the records of tree's table from firstNew on as rows after its
// old ones (see AppendStoredThreaded); false, nothing changed, when refused.
bool AppendThreadedRows(cMessageTree& tree, int32_t firstNew, int64_t purgeBelow,
                        std::vector<cMessageNode>& added, cViewCounts& counts);
void JoinSeries(const std::vector<int32_t>& order, const cViewOptions& options,
                cMessageTreeBuilder& rows, cViewCounts& counts);

}  // namespace viewsimpl
