#pragma once
// What the par2 program says while it verifies and repairs, read line by
// line: the percentage of the step it is in, and at the end whether the
// files were whole, were repaired, or how many blocks are missing.

#include <optional>
#include <string>
#include <string_view>

struct cPar2Verdict {
    bool AllCorrect = false;      // "All files are correct"
    bool Repaired = false;        // "Repair complete"
    bool RepairImpossible = false;
    long DataBlocks = -1;         // of the whole set, -1: not said
    long BlocksAvailable = -1;
    long RecoveryBlocksNeeded = -1;  // more needed to repair
    long MissingBlocks() const
    {
        return DataBlocks >= 0 && BlocksAvailable >= 0 ? DataBlocks - BlocksAvailable : -1;
    }
};

class cPar2Output {
public:
    // Takes one line; returns the step and its percentage (0 to 100) when
    // the line gives one, as "Scanning: 45.0%".
    std::optional<std::pair<std::string, int>> Take(std::string_view line);
    const cPar2Verdict& Verdict() const { return Result; }

private:
    cPar2Verdict Result;
};
