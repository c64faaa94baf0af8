/*
 * Plans an older-header fetch: below the lowest held number, above the server's low mark and the
 * 2^31-1 window, newest first.
 */
#include "tasks/unitOlderRange.h"

#include <algorithm>
#include <climits>

cOlderRange PlanOlderRange(const cGroupNumbers& group, int64_t lowestHeld, int64_t highestHeld,
                           int64_t lastFetched, int64_t most)
{
    const int64_t top = std::min(lowestHeld > 0 ? lowestHeld - 1 : lastFetched, group.High);
    int64_t bottom = std::max<int64_t>(group.Low, 1);
    if (highestHeld > 0) bottom = std::max<int64_t>(bottom, highestHeld - INT32_MAX + 1);
    cOlderRange range;
    if (top < bottom) return range;
    const int64_t count = top - bottom + 1;
    most = std::clamp<int64_t>(most, 1, INT32_MAX);
    range.Last = top;
    // Low 1, top 1000, most 300 gives 701..1000 with 700 left on the server.
    range.First = count > most ? top - most + 1 : bottom;
    range.LeftOnServer = range.First - bottom;
    return range;
}
