#include "tasks/unitArticleNumberSet.h"

cArticleNumberSet::cArticleNumberSet(int32_t first, int32_t last)
    : First(first), Last(last), InRange(last >= first ? std::size_t(int64_t(last) - first + 1) : 0)
{
}

bool cArticleNumberSet::Insert(int32_t number)
{
    if (number < First || number > Last) return Others.insert(number).second;
    auto bit = InRange[std::size_t(number - First)];
    if (bit) return false;
    bit = true;
    return true;
}
