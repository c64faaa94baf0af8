/*
 * Decides what a header fetch does with its store's number base before asking for first..last:
 * keep it, choose one anew, rebase the store, or refuse.
 */
#include "tasks/unitNumberBasePlan.h"

#include <algorithm>
#include <climits>

namespace {
bool RangeFits(int64_t base, int64_t first, int64_t last)
{
    // A number n is stored as n - base, so it must lie above the base and at most INT32_MAX past
    // it.
    return first > base && last - base <= INT32_MAX;
}
}  // namespace

cNumberBasePlan PlanNumberBase(int64_t currentBase, const std::vector<int64_t>& held, int64_t first,
                               int64_t last, int64_t dropBelow)
{
    cNumberBasePlan plan;
    plan.Base = currentBase;
    // An empty or reversed range keeps the current base, as does one that already fits.
    if (last < first || RangeFits(currentBase, first, last)) return plan;
    const bool numbered = std::any_of(held.begin(), held.end(), [](int64_t n) { return n != 0; });
    if (!numbered) {
        plan.Action = cNumberBasePlan::Choose;
        plan.Base = last <= INT32_MAX ? 0 : first - 1;
        return plan;
    }
    int64_t lowest = first;
    for (int64_t n : held)
        if (n != 0 && n >= dropBelow) lowest = std::min(lowest, n);
    plan.Base = lowest - 1;
    plan.DropBelow = dropBelow;
    plan.Action = cNumberBasePlan::Rebase;
    if (last - plan.Base > INT32_MAX) {
        plan.Action = cNumberBasePlan::Refuse;
        plan.Problem = "The stored articles from number " + std::to_string(lowest) +
                       " on and the new ones up to " + std::to_string(last) +
                       " span more than 2147483647 numbers, which one store cannot hold; "
                       "the store was left as it is";
    }
    return plan;
}
