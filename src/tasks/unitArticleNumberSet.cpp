#include "tasks/unitArticleNumberSet.h"

namespace {
// Bits are cheap up to here whatever the count: 128 KB.
constexpr int64_t FreeBits = int64_t(1) << 20;
// Past that, at most this many bits per number held.
constexpr int64_t BitsPerHeld = 64;
}  // namespace

cArticleNumberSet::cArticleNumberSet(int64_t first, int64_t last) : First(first), Last(last) {}

bool cArticleNumberSet::MayGrowTo(int64_t offset) const
{
    return offset < FreeBits || offset / BitsPerHeld <= Held;
}

bool cArticleNumberSet::Insert(int64_t number)
{
    const int64_t offset = number - First;
    const bool inBits = number >= First && number <= Last &&
                        (offset < int64_t(InRange.size()) || MayGrowTo(offset));
    if (!inBits) {
        if (!Others.insert(number).second) return false;
        ++Held;
        return true;
    }
    if (offset >= int64_t(InRange.size())) InRange.resize(std::size_t(offset) + 1);
    auto bit = InRange[std::size_t(offset)];
    // A number set aside before the bits reached it stays in the set.
    if (bit || (!Others.empty() && Others.count(number) > 0)) return false;
    bit = true;
    ++Held;
    return true;
}
