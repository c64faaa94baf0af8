#pragma once
// The article numbers a store already holds, for the range a fetch asked
// for: a bit per number from the range's start, grown as numbers come, and a
// plain set for the others (numbers below the range, or far past what came
// so far). The bits never outgrow a bound set by the numbers held, so a
// range of 10^9 numbers with a handful of articles costs a handful of bytes.

#include <cstdint>
#include <cstddef>
#include <unordered_set>
#include <vector>

class cArticleNumberSet {
public:
    cArticleNumberSet(int64_t first, int64_t last);
    // True when the number was not held yet; it is held afterwards.
    bool Insert(int64_t number);

private:
    // Whether the bits may reach offset (from First) without costing more
    // than a few bits per number held.
    bool MayGrowTo(int64_t offset) const;

    int64_t First, Last;
    int64_t Held = 0;
    std::vector<bool> InRange;
    std::unordered_set<int64_t> Others;
};
