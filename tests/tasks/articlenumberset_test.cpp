// The set of article numbers a fetch has seen: each number is new once,
// wherever it is kept (the bits of the range or the set beside them).

#include "tasks/unitArticleNumberSet.h"

#include <gtest/gtest.h>

TEST(ArticleNumberSet, EachNumberIsNewOnceWhereverItIsKept)
{
    constexpr int64_t Far = int64_t(1) << 22;  // past what the bits may cover at first
    cArticleNumberSet set(1, 100000000000);
    EXPECT_TRUE(set.Insert(Far));
    EXPECT_FALSE(set.Insert(Far));
    EXPECT_TRUE(set.Insert(0));            // below the range
    EXPECT_TRUE(set.Insert(200000000000)); // past it
    EXPECT_FALSE(set.Insert(200000000000));
    // Enough numbers held that the bits may grow as far as Far: the number
    // set aside before is still known.
    for (int64_t n = 1; n <= 70000; ++n) ASSERT_TRUE(set.Insert(n)) << n;
    EXPECT_FALSE(set.Insert(70000));
    EXPECT_FALSE(set.Insert(Far));
    EXPECT_TRUE(set.Insert(Far + 1));
    EXPECT_FALSE(set.Insert(Far + 1));
    EXPECT_FALSE(set.Insert(0));
}
