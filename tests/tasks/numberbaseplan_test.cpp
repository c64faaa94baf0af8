// What a header fetch does with its store's article number base: keep it,
// choose one for a store without numbered articles, or renumber the store
// from the lowest number it must keep; refused when that cannot be done.

#include "tasks/unitNumberBasePlan.h"

#include <gtest/gtest.h>

TEST(NumberBasePlan, KeepsChoosesRenumbersOrRefuses)
{
    using P = cNumberBasePlan;
    constexpr int64_t Big = 100000000000;
    constexpr int64_t Window = 2147483647;
    struct Case {
        const char* Name;
        int64_t Base;
        std::vector<int64_t> Held;
        int64_t First, Last, DropBelow;
        P::eAction Action;
        int64_t NewBase;
    } const cases[] = {
        {"fits as before bases", 0, {1, 2}, 3, Window, 0, P::Keep, 0},
        {"nothing new", 0, {1, 2}, 3, 2, 0, P::Keep, 0},
        {"fits the base", Big - 1, {Big}, Big + 1, Big + 5, 0, P::Keep, Big - 1},
        {"empty store, small numbers", 0, {}, 1, 5, 0, P::Keep, 0},
        {"empty store past 2^31", 0, {}, 4294967297, 4294967301, 0, P::Choose, 4294967296},
        {"only local articles past 2^31", 0, {0, 0}, Big, Big + 5, 0, P::Choose, Big - 1},
        {"empty store, server numbered anew", Big - 1, {}, 5, 10, 0, P::Choose, 0},
        {"past the window, three expired", Big - 1, {Big, Big + 1, Big + 2, Big + 3, Big + 4}, Big + Window - 2499,
         Big + Window, Big + 3, P::Rebase, Big + 2},
        {"past the window, local ones stay", Big - 1, {0, Big + 3}, Big + 4, Big + Window, Big + 3, P::Rebase,
         Big + 2},
        {"below the base", 50, {100}, 40, 60, 0, P::Rebase, 39},
        {"past the window, none expired", Big - 1, {Big, Big + 4}, Big + 5, Big + Window, 0, P::Refuse, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const P plan = PlanNumberBase(c.Base, c.Held, c.First, c.Last, c.DropBelow);
        EXPECT_EQ(plan.Action, c.Action);
        if (c.Action != P::Refuse) EXPECT_EQ(plan.Base, c.NewBase);
        if (c.Action == P::Rebase) EXPECT_EQ(plan.DropBelow, c.DropBelow);
        EXPECT_EQ(plan.Problem.empty(), c.Action != P::Refuse) << plan.Problem;
    }
}
