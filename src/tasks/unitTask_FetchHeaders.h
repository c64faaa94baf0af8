#pragma once
// cTask_FetchHeaders: brings a subscribed group up to date. It selects the
// group, works out the new article numbers since "LastFetchedHeader" within
// the download limit, fetches their overview records with one XOVER, stores
// them as message records in the group's store (on the user-interface
// thread), writes the new "LastFetchedHeader" (the highest number the
// overview actually brought, never a number the server merely announced),
// and refreshes the main window's list or marks the group as having news.
// The refresh purges expired records only as unitPurgeRule.h allows.
//
// A run killed at any moment leaves a store that opens: records go in
// chunks, an append cut short is cut off by the next run, and records
// whose article number the store already holds are skipped, so the rerun of
// the same range stores each article once.
//
// With SetOlder the run fetches older headers instead: the numbers below
// the lowest stored one (unitOlderRange.h), newest first, put among the
// stored records in article-number order by a rewrite of the store
// (cMailbox::InsertHeaderRecords). Read marks and bodies stay, and
// "LastFetchedHeader" is left alone: it marks where new headers start.

#include "tasks/unitFetchedHeaders.h"
#include "tasks/unitPurgeRule.h"
#include "tasks/unitTask.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class cMailbox;
class cMainWindowListener;

class cTask_FetchHeaders : public cTask {
public:
    // Set by entering the group (as opposed to the user's command).
    void SetAutomatic(bool automatic) { Automatic = automatic; }
    // Fetches the older headers instead of the new ones.
    void SetOlder(bool older) { Older = older; }
    // How many headers one run fetches at most; without it, the account's
    // download limit says (when it is on).
    void SetMostHeaders(int64_t most) { Most = most; }
    static constexpr int64_t AllHeaders = INT64_MAX;
    void AttachEvents() override;
    bool BeginOperations() override;
    std::string GetDescription() const override { return Older ? "Fetch older headers" : "Fetch headers"; }
    std::string RowDescription() const override { return GetDescription() + ": " + Newsgroup; }

    // The range of the last run (for the tests and the CLI).
    int64_t FirstAsked() const { return First; }
    int64_t LastAsked() const { return Last; }
    // The "LastFetchedHeader" the last run wrote (or would have written).
    int64_t LastReceived() const { return NewLastFetched; }

protected:
    void ShowProgress(int64_t value) override;
    // Both run on the user-interface thread; false after a reported failure.
    bool StoreHeaders();
    bool RefreshMessageListing();
    // Raises the group's count when it is not on screen (user-interface thread).
    void MarkNewsOffScreen();
    bool IsOnScreen(const cMainWindowListener& window) const;

private:
    // Gives the store back to the registry however a step ends.
    struct cStoreUse {
        std::shared_ptr<cMailbox> Store;
        ~cStoreUse();
    };

    void FetchHeaders();
    // XOVER of First..Last into Fetched, made with NumberBase; false when
    // the connection failed (it reported why).
    bool FetchOverview();
    // The status (and, when the limit left some, the log line) at the end.
    void ReportFetched();
    // RefreshMessageListing on the user-interface thread, then the log line
    // of a refused purge.
    void Refresh();
    // The article number below which the refresh may purge (0: none); a
    // refusal leaves its reason in PurgeRefusal.
    int64_t PurgeBelow();
    void ComputeRange(int64_t lastFetched, int64_t most);
    // The older headers (unitTask_FetchHeaders_Older.cpp).
    void FetchOlderHeaders(int64_t lastFetched, int64_t most);
    // Reads what the store holds and sets the range and the base the
    // records are made with; false after a reported failure.
    // User-interface thread.
    bool PlanOlderFetch(int64_t lastFetched, int64_t most);
    bool StoreOlderHeaders();
    // Makes the store's article number base fit the range (unitNumberBasePlan.h);
    // false after a reported failure. The user-interface thread runs it.
    // The group's store into use; false after reporting why not.
    bool OpenGroupStore(std::shared_ptr<cMailbox>& store);
    bool PrepareNumberBase();
    bool ApplyNumberBasePlan(cMailbox& store);
    // The numbers the store holds and the highest of them (-1: none);
    // false after reporting a damaged index.
    bool HeldNumbers(cMailbox& store, std::vector<int64_t>& held, int64_t& highest);
    bool StoreRecords(cMailbox& store);

    int64_t First = 0;
    int64_t Last = 0;
    cGroupNumbers Group;
    int64_t NewLastFetched = -1;
    // The base of the group's store, which the fetched records are stored with.
    int64_t NumberBase = 0;
    // Set when this run renumbered the store: the log says so.
    std::string RebaseNote;
    // New article numbers the download limit kept out of the range.
    int64_t LeftOnServer = 0;
    // Unread records this run added to the store.
    int32_t UnreadStored = 0;
    // The count was raised when the records were stored.
    bool NewsMarked = false;
    // The highest article number stored before this run, once read (-1: none).
    std::optional<int64_t> HighestHeld;
    std::string PurgeRefusal;
    int64_t ProgressMaximum = 0;
    // Decoded and encoded on the task thread as the records arrive.
    std::unique_ptr<cFetchedHeaders> Fetched;
    bool Automatic = false;
    bool Older = false;
    int64_t Most = -1;  // below 0: the account's download limit
};
