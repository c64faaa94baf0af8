#pragma once
// The article numbers of a binary series' parts. It reads as an array with
// one element per part the subject announces (-1 for a part never met), but
// keeps only the parts met: a subject ending "(1/100000)" with one part
// present holds one entry, not 100,000.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

class cSeriesParts {
public:
    // A part met: its index (from 0) and its article number.
    using Entry = std::pair<int32_t, int64_t>;

    cSeriesParts() = default;
    // From the array form; a negative number is a part not met.
    cSeriesParts(std::initializer_list<int64_t> numbers) : cSeriesParts(std::vector<int64_t>(numbers)) {}
    cSeriesParts(const std::vector<int64_t>& numbers);
    // A series of `total` parts of which `present` were met, in any order;
    // entries outside the series or for a part already given are dropped.
    cSeriesParts(size_t total, std::vector<Entry> present);

    size_t size() const { return Total; }
    bool empty() const { return Total == 0; }
    // The article number of part index + 1, -1 when it was not met.
    int64_t operator[](size_t index) const;
    size_t PresentCount() const { return Present.size(); }
    // The parts met, by index.
    const std::vector<Entry>& Entries() const { return Present; }

    // The array form, one element per part: only for callers that walk every
    // part anyway (a fetch, a report).
    operator std::vector<int64_t>() const;
    bool operator==(const cSeriesParts&) const = default;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = int64_t;
        using difference_type = std::ptrdiff_t;
        using pointer = const int64_t*;
        using reference = int64_t;

        const_iterator() = default;
        const_iterator(const cSeriesParts* parts, size_t index, size_t next)
            : Parts(parts), Index(index), Next(next)
        {
        }
        int64_t operator*() const;
        const_iterator& operator++();
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return Index == other.Index; }

    private:
        const cSeriesParts* Parts = nullptr;
        size_t Index = 0;
        size_t Next = 0;  // the first entry at or after Index
    };
    const_iterator begin() const { return const_iterator(this, 0, 0); }
    const_iterator end() const { return const_iterator(this, Total, Present.size()); }

private:
    size_t Total = 0;
    std::vector<Entry> Present;  // ascending by index
};
