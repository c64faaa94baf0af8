/*
 * Parses par2's console lines one at a time: Take notes verdict lines in Result as they pass and
 * returns the step and its percentage for lines shaped like "Scanning: 45.0%".
 */
#include "tasks/unitPar2Output.h"

#include <charconv>

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The number at the start of text; -1 when there is none.
long LeadingNumber(std::string_view text)
{
    long value = -1;
    // from_chars leaves value unchanged on failure, so text not starting with a number gives -1.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// "You have 17 out of 20 data blocks available."
void TakeAvailable(std::string_view line, cPar2Verdict& v)
{
    constexpr std::string_view head = "You have ", middle = " out of ";
    const size_t at = line.find(middle);
    if (at == std::string_view::npos || line.find("data blocks available") == std::string_view::npos) return;
    // The available count follows "You have ", the total follows " out of ": 17 and 20 in the
    // example line.
    v.BlocksAvailable = LeadingNumber(line.substr(head.size()));
    v.DataBlocks = LeadingNumber(line.substr(at + middle.size()));
}

}  // namespace

std::optional<std::pair<std::string, int>> cPar2Output::Take(std::string_view line)
{
    // A verdict line still goes on to the percentage check below, which it passes only if it ends
    // in '%'.
    if (StartsWith(line, "All files are correct")) Result.AllCorrect = true;
    else if (StartsWith(line, "Repair complete")) Result.Repaired = true;
    else if (StartsWith(line, "Repair is not possible")) Result.RepairImpossible = true;
    else if (StartsWith(line, "You have ")) TakeAvailable(line, Result);
    else if (StartsWith(line, "You need ")) Result.RecoveryBlocksNeeded = LeadingNumber(line.substr(9));
    const size_t colon = line.find(": ");
    if (colon == std::string_view::npos || line.empty() || line.back() != '%') return std::nullopt;
    double percent = -1;
    // The number lies between ": " and the final '%': "Scanning: 45.0%" gives "45.0", which the
    // cast cuts to 45.
    const std::string_view number = line.substr(colon + 2, line.size() - colon - 3);
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), percent);
    // The whole text must parse, so "Repair: 5 of 9%" gives nothing.
    if (ec != std::errc() || end != number.data() + number.size() || percent < 0 || percent > 100)
        return std::nullopt;
    return std::make_pair(std::string(line.substr(0, colon)), static_cast<int>(percent));
}
