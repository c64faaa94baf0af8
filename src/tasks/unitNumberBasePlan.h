#pragma once
// What a header fetch does with its group store's article number base
// (store/unitMailboxRecord.h) before it asks for a range: the store keeps
// 32-bit numbers relative to the base, so every number of the range must
// land in base+1 .. base+2^31-1.
//
// - The range fits the base: nothing to do.
// - The store holds no numbered article: the base is chosen anew, 0 when
//   the range fits as numbers did before bases, else first - 1.
// - Otherwise the store is renumbered (a rebase) from the lowest number it
//   must keep: min(lowest held at or above dropBelow, first) - 1. Records
//   below dropBelow (expired on the server) are dropped. When the kept
//   records and the range together span more than the window, nothing is
//   done and Problem says why.

#include <cstdint>
#include <string>
#include <vector>

struct cNumberBasePlan {
    enum eAction { Keep, Choose, Rebase, Refuse };
    eAction Action = Keep;
    int64_t Base = 0;       // the base to use (Keep: the current one)
    int64_t DropBelow = 0;  // Rebase: records numbered below it are dropped
    std::string Problem;    // Refuse: why
};

// held: the numbers of the store's live records (0 for an unnumbered one).
// first..last: the range the fetch asks for. dropBelow: the number below
// which records may be dropped (the purge's, 0 for none).
cNumberBasePlan PlanNumberBase(int64_t currentBase, const std::vector<int64_t>& held, int64_t first,
                               int64_t last, int64_t dropBelow);
