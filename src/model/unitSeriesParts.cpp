/*
 * Builds and reads the sparse part list. Both constructors leave Present ascending by index, with
 * one entry at most per index and every index below Total. operator[] relies on that for its
 * binary search, and so does const_iterator's two-cursor walk. The iterator steps Index over every
 * part while Next trails to the first entry not yet passed, so a full walk costs Total plus the
 * number of entries.
 */
#include "model/unitSeriesParts.h"

#include <algorithm>

// Index i of the array becomes the entry's index, so walking the array in order yields entries
// already ascending and unique.
cSeriesParts::cSeriesParts(const std::vector<int64_t>& numbers) : Total(numbers.size())
{
    for (size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i] >= 0) Present.emplace_back(static_cast<int32_t>(i), numbers[i]);
}

cSeriesParts::cSeriesParts(size_t total, std::vector<Entry> present)
    : Total(total), Present(std::move(present))
{
    const auto byIndex = [](const Entry& a, const Entry& b) { return a.first < b.first; };
    // Parts mostly arrive in order: a sorted list stays as it is.
    if (!std::is_sorted(Present.begin(), Present.end(), byIndex))
        std::stable_sort(Present.begin(), Present.end(), byIndex);
    // Out-of-range entries are removed after sorting; erase keeps the order, so the list stays
    // ascending.
    const auto outside = [total](const Entry& e) { return e.first < 0 || size_t(e.first) >= total; };
    Present.erase(std::remove_if(Present.begin(), Present.end(), outside), Present.end());
    const auto sameIndex = [](const Entry& a, const Entry& b) { return a.first == b.first; };
    // After the sort, entries with the same index sit next to each other, and unique keeps the
    // first of each run. Because the sort is stable, that is the first one given: {(2,50),(2,60)}
    // keeps 50.
    Present.erase(std::unique(Present.begin(), Present.end(), sameIndex), Present.end());
}

int64_t cSeriesParts::operator[](size_t index) const
{
    // Binary search for the first entry whose index is not below `index`; only an exact index
    // match is a part met.
    const auto at = std::lower_bound(Present.begin(), Present.end(), index,
                                     [](const Entry& e, size_t i) { return size_t(e.first) < i; });
    return at != Present.end() && size_t(at->first) == index ? at->second : -1;
}

cSeriesParts::operator std::vector<int64_t>() const
{
    std::vector<int64_t> numbers(Total, -1);
    for (const Entry& e : Present) numbers[size_t(e.first)] = e.second;
    return numbers;
}

int64_t cSeriesParts::const_iterator::operator*() const
{
    const auto& present = Parts->Present;
    // Next already points at the first entry at or after Index, so one comparison tells whether
    // this part was met.
    return Next < present.size() && size_t(present[Next].first) == Index ? present[Next].second : -1;
}

cSeriesParts::const_iterator& cSeriesParts::const_iterator::operator++()
{
    const auto& present = Parts->Present;
    // Next moves only past the entry of the index being left. Since indices are unique and below
    // Total, it never skips an entry.
    if (Next < present.size() && size_t(present[Next].first) == Index) ++Next;
    ++Index;
    return *this;
}
