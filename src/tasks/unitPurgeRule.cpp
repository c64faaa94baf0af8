#include "tasks/unitPurgeRule.h"

namespace {

// Numbers no sound server sends: negative ones, a low mark above the high
// mark of a group said to hold articles, or more articles than the range.
bool Plausible(const cGroupNumbers& g)
{
    if (g.Count < 0 || g.Low < 0 || g.High < 0) return false;
    if (g.Count == 0) return true;
    return g.Low <= g.High && g.Count <= g.High - g.Low + 1;
}

std::string Numbers(const cGroupNumbers& g)
{
    return std::to_string(g.Count) + " " + std::to_string(g.Low) + " " + std::to_string(g.High);
}

}  // namespace

int64_t SafePurgeBelow(const cGroupNumbers& group, int64_t highestHeld, std::string& why)
{
    why.clear();
    if (!Plausible(group)) {
        why = "Nothing purged: the server's group numbers (" + Numbers(group) +
              ") are not plausible.";
        return 0;
    }
    if (group.Low <= 1 || highestHeld < 0) return 0;
    if (group.Low > highestHeld) {
        why = "Nothing purged: the server's lowest article number " + std::to_string(group.Low) +
              " is above every stored article (the highest is " + std::to_string(highestHeld) +
              ").";
        return 0;
    }
    return group.Low;
}
