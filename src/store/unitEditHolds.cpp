/*
 * Counts holds per store path in one lock-guarded multiset. Each constructed hold adds its path
 * and each release removes one copy, so a store stays held until its last hold goes.
 */
#include "store/unitEditHolds.h"

#include <mutex>
#include <set>
#include <utility>

namespace {

std::mutex HoldsLock;
std::multiset<std::string> Holds;

}  // namespace

cStoreEditHold::cStoreEditHold(std::string storePath) : Path(std::move(storePath))
{
    if (Path.empty()) return;
    std::lock_guard lock(HoldsLock);
    Holds.insert(Path);
}

cStoreEditHold::~cStoreEditHold() { Release(); }

// The moved-from hold is left with an empty path, so its destructor releases nothing.
cStoreEditHold::cStoreEditHold(cStoreEditHold&& other) noexcept : Path(std::exchange(other.Path, {})) {}

cStoreEditHold& cStoreEditHold::operator=(cStoreEditHold&& other) noexcept
{
    if (this != &other) {
        Release();
        Path = std::exchange(other.Path, {});
    }
    return *this;
}

void cStoreEditHold::Release()
{
    if (Path.empty()) return;
    std::lock_guard lock(HoldsLock);
    if (auto it = Holds.find(Path); it != Holds.end()) Holds.erase(it);
    Path.clear();
}

bool StoreHeldForEditing(const std::string& storePath)
{
    std::lock_guard lock(HoldsLock);
    return Holds.count(storePath) > 0;
}
