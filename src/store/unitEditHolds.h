#pragma once
// Stores that an open editor (a compose window) holds a record of. The
// editor keeps the record's place in the store and writes it back there, so
// compaction, which moves records, must leave these stores alone until the
// editor lets go.

#include <string>

class cStoreEditHold {
public:
    cStoreEditHold() = default;
    explicit cStoreEditHold(std::string storePath);
    ~cStoreEditHold();
    cStoreEditHold(cStoreEditHold&& other) noexcept;
    cStoreEditHold& operator=(cStoreEditHold&& other) noexcept;
    cStoreEditHold(const cStoreEditHold&) = delete;
    cStoreEditHold& operator=(const cStoreEditHold&) = delete;

    const std::string& StorePath() const { return Path; }

private:
    void Release();
    std::string Path;
};

// True while at least one hold on the store exists.
bool StoreHeldForEditing(const std::string& storePath);
