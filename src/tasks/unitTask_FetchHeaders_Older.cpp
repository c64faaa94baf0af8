// cTask_FetchHeaders fetching older headers: the range below what the store
// holds, and the records put in among the stored ones in number order.

#include "tasks/unitTask_FetchHeaders.h"

#include "store/unitInterfaceUtils.h"
#include "store/unitMailbox.h"
#include "tasks/unitNumberBasePlan.h"
#include "tasks/unitOlderRange.h"

#include <algorithm>
#include <exception>

void cTask_FetchHeaders::FetchOlderHeaders(int64_t lastFetched, int64_t most)
{
    bool planned = false;
    OnUiThread([&] { planned = PlanOlderFetch(lastFetched, most); });
    if (!planned) return;
    if (Last < First) {
        SetStatus("No older messages on the server");
        ProgressMaximum = 0;
        SetProgressMax(0);
        return;
    }
    if (!FetchOverview()) return;
    SetStatus("Storing messages...");
    bool stored = false;
    PurgeRefusal.clear();
    // The store is written anew, which leaves the rows on screen with stale
    // places in it: the list is built again in the same step.
    OnUiThread([&] {
        stored = StoreOlderHeaders();
        if (stored) RefreshMessageListing();
    });
    Fetched.reset();
    if (!PurgeRefusal.empty()) LogText(PurgeRefusal, lkTask);
    if (stored) ReportFetched();
}

bool cTask_FetchHeaders::PlanOlderFetch(int64_t lastFetched, int64_t most)
{
    try {
        cStoreUse use;
        std::vector<int64_t> held;
        int64_t highest = -1;
        if (!OpenGroupStore(use.Store) || !HeldNumbers(*use.Store, held, highest)) return false;
        int64_t lowest = -1;
        for (int64_t n : held)
            if (n > 0 && (lowest < 0 || n < lowest)) lowest = n;
        const cOlderRange range = PlanOlderRange(Group, lowest, highest, lastFetched, most);
        First = range.First;
        Last = range.Last;
        LeftOnServer = range.LeftOnServer;
        HighestHeld = highest;
        if (Last < First) return true;
        // The records are made with the base the whole store will have
        // once they are in: it may reach lower than the present one.
        const cNumberBasePlan plan =
            PlanNumberBase(use.Store->ArticleNumberBase(), held, First, std::max(Last, highest), 0);
        if (plan.Action == cNumberBasePlan::Refuse) {
            ReportFailure("cTask_FetchHeaders.StoreHeaders", plan.Problem);
            return false;
        }
        NumberBase = plan.Base;
        return true;
    } catch (const std::exception& e) {
        ReportFailure("cTask_FetchHeaders.StoreHeaders", e.what());
        return false;
    }
}

bool cTask_FetchHeaders::StoreOlderHeaders()
{
    try {
        cStoreUse use;
        if (!OpenGroupStore(use.Store)) return false;
        int64_t stored = 0;
        if (!Fetched->InsertInto(*use.Store, stored)) {
            ReportFailure("cTask_FetchHeaders.StoreHeaders",
                          "The headers could not be added to " + use.Store->FileName());
            return false;
        }
        UnreadStored = int32_t(std::min<int64_t>(stored, INT32_MAX));
        MarkNewsOffScreen();
        return true;
    } catch (const std::exception& e) {
        ReportFailure("cTask_FetchHeaders.StoreHeaders", e.what());
        return false;
    }
}
