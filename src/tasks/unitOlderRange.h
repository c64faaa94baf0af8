#pragma once
// Which numbers a fetch of older headers asks for: those below the lowest
// article the store holds (with none held, up to "LastFetchedHeader", where
// the fetch of new headers took over), down to the server's low mark, the
// newest first and at most a given number of them. A store numbers within
// a window of 2^31-1 (unitNumberBasePlan.h): numbers that far below the
// highest held article could never be stored with it and are not asked for.

#include "tasks/unitPurgeRule.h"

#include <cstdint>

struct cOlderRange {
    int64_t First = 0;
    int64_t Last = -1;  // below First: nothing to fetch
    // Older numbers below First that a later run can still fetch.
    int64_t LeftOnServer = 0;
};

// lowestHeld and highestHeld: the store's numbered articles (-1: none).
// most: how many numbers at most (one at least is asked for).
cOlderRange PlanOlderRange(const cGroupNumbers& group, int64_t lowestHeld, int64_t highestHeld,
                           int64_t lastFetched, int64_t most);
