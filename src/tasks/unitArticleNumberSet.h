#pragma once
// The article numbers a store already holds, for the range a fetch asked
// for: a bit per number of the range, and a plain set for numbers outside it
// (a server may send those too).

#include <cstdint>
#include <cstddef>
#include <unordered_set>
#include <vector>

class cArticleNumberSet {
public:
    cArticleNumberSet(int32_t first, int32_t last);
    // True when the number was not held yet; it is held afterwards.
    bool Insert(int32_t number);

private:
    int64_t First, Last;
    std::vector<bool> InRange;
    std::unordered_set<int32_t> Others;
};
