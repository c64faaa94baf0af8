// When a header fetch may purge: the GROUP numbers must be plausible and
// keep at least the highest article held before the fetch.

#include "tasks/unitPurgeRule.h"

#include <gtest/gtest.h>

TEST(PurgeRule, PurgesOnlyBelowAPlausibleLowMarkThatKeepsWhatIsHeld)
{
    struct cCase {
        const char* Name;
        cGroupNumbers Group;
        int64_t HighestHeld;
        int32_t PurgeBelow;
        bool Refused;  // with a reason for the log
    };
    const cCase cases[] = {
        {"expired articles", {6, 3, 8}, 5, 3, false},
        {"the low mark is the highest held", {4, 5, 8}, 5, 5, false},
        {"the low mark just above it", {3, 6, 8}, 5, 0, true},
        {"every number at the top", {1, 2147483647, 2147483647}, 5, 0, true},
        {"nothing held", {6, 3, 8}, -1, 0, false},
        {"nothing expired", {8, 1, 8}, 5, 0, false},
        {"an empty group, numbers 0", {0, 0, 0}, 5, 0, false},
        {"an empty group past what is held", {0, 5001, 5000}, 5, 0, true},
        {"an empty group within it", {0, 4, 3}, 5, 4, false},
        {"low above high", {5, 10, 3}, 5, 0, true},
        {"more articles than numbers", {900, 3, 8}, 5, 0, true},
        {"a negative count", {-1, 3, 8}, 5, 0, true},
        {"a negative low mark", {1, -3, 8}, 5, 0, true},
    };
    for (const auto& c : cases) {
        std::string why = "left over";
        EXPECT_EQ(SafePurgeBelow(c.Group, c.HighestHeld, why), c.PurgeBelow) << c.Name;
        EXPECT_EQ(!why.empty(), c.Refused) << c.Name << ": " << why;
        if (c.Refused) {
            EXPECT_TRUE(why.starts_with("Nothing purged: ")) << c.Name;
        }
    }
}
