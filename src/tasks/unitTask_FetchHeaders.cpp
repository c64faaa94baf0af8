#include "tasks/unitTask_FetchHeaders.h"

#include "config/unitOutgoingSettings.h"
#include "model/unitNewsUtils.h"
#include "platform/unitPlatform.h"
#include "store/unitInterfaceUtils.h"
#include "store/unitMailboxFactory.h"
#include "tasks/unitNumberBasePlan.h"
#include "tasks/unitTaskListeners.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <utility>

namespace {
// Digits grouped by threes with the locale's separator: 12,000
std::string GroupedNumber(int64_t n)
{
    const std::string digits = std::to_string(n);
    const char separator = Platform().Locale().ThousandSeparator;
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += separator;
        grouped += digits[i];
    }
    return grouped;
}

// The progress bar counts in 32 bits; only a fetch of over 2^31 headers
// (the download limit off) would pass that, and its bar stops at the end.
int32_t ProgressBarValue(int64_t count) { return int32_t(std::clamp<int64_t>(count, 0, INT32_MAX)); }

// The status and log line of a run that stopped at the download limit: it
// names the command that fetches the rest.
std::string LimitReachedText(int64_t fetched, int64_t left, bool older)
{
    return GroupedNumber(fetched) + " of " + GroupedNumber(fetched + left) +
           (older ? " older headers fetched; " : " new headers fetched; ") + GroupedNumber(left) +
           (older ? " older ones are still on the server" : " older ones were left on the server") +
           " (Fetch older headers gets them)";
}
}  // namespace

cTask_FetchHeaders::cStoreUse::~cStoreUse() { DereferenceMailbox(Store); }

void cTask_FetchHeaders::AttachEvents()
{
    cTask::AttachEvents();
    if (Connection)
        Connection->OnXOverProgress = [this](TLiteNNTP2&, int64_t number) { Progress(number); };
}

void cTask_FetchHeaders::ShowProgress(int64_t value)
{
    const int64_t done = value - First + 1;
    SetProgressAndStatus(ProgressBarValue(done), "Performing XOVER on header #" + std::to_string(done) +
                                            " out of " + std::to_string(ProgressMaximum));
}

bool cTask_FetchHeaders::BeginOperations()
{
    if (!cTask::BeginOperations()) return false;
    AttachEvents();
    try {
        FetchHeaders();
    } catch (const std::exception& e) {
        ReportFailure("cTask_FetchHeaders.BeginOperations", e.what());
    }
    Fetched.reset();
    Terminate();
    return !ErrorFlag;
}

void cTask_FetchHeaders::FetchHeaders()
{
    SetStatus("Selecting " + Newsgroup + "...");
    if (!Connection->SelectGroup(Newsgroup)) return;
    Group = {Connection->TotalMessages, Connection->MessageLow, Connection->MessageHigh};
    HighestHeld.reset();
    UnreadStored = 0;
    NewsMarked = false;
    int64_t most = Most;
    {
        const auto settings = OpenServerSettings(ServerName);
        NewLastFetched = settings->LastFetchedHeader(Newsgroup);
        if (most < 0) most = settings->DownloadLimitExists() ? settings->DownloadLimit() : AllHeaders;
    }
    if (Older) return FetchOlderHeaders(NewLastFetched, most);
    ComputeRange(NewLastFetched, most);
    if (Last < First) {
        SetStatus("No new messages");
        ProgressMaximum = 0;
        SetProgressMax(0);
        if (Automatic) Refresh();
        return;
    }
    bool prepared = false;
    RebaseNote.clear();
    OnUiThread([&] { prepared = PrepareNumberBase(); });
    if (!RebaseNote.empty()) LogText(RebaseNote, lkTask);
    if (!prepared) return;
    if (!FetchOverview()) return;
    NewLastFetched = std::max(NewLastFetched, Fetched->HighestNumber());
    SetStatus("Storing messages...");
    bool stored = false;
    OnUiThread([&] { stored = StoreHeaders(); });
    Fetched.reset();
    // A failed store is not followed by a count of new messages.
    if (!stored) return;
    SetStatus("Displaying messages...");
    Refresh();
    ReportFetched();
}

bool cTask_FetchHeaders::FetchOverview()
{
    ProgressMaximum = Last - First + 1;
    SetProgressMax(ProgressBarValue(ProgressMaximum));
    SetStatus("Performing XOVER on " + std::to_string(ProgressMaximum) + " messages");
    Fetched = std::make_unique<cFetchedHeaders>(ServerName, OwnIdentity(ServerName), First, Last,
                                                NumberBase);
    if (!Connection->XOverEach(First, Last, [this](cXOverBlock& record) { Fetched->Add(record); }))
        return false;
    FlushProgress();
    return true;
}

void cTask_FetchHeaders::ReportFetched()
{
    const std::string kind = Older ? " older" : " new";
    if (LeftOnServer == 0) return SetStatus(std::to_string(ProgressMaximum) + kind + " message(s)");
    // Said where the user looks: the log and the status bar.
    const std::string limited = LimitReachedText(ProgressMaximum, LeftOnServer, Older);
    LogText(limited, lkTask);
    SetStatus(limited);
}

// The new numbers after lastFetched, within the group's range and only the
// newest most of them.
void cTask_FetchHeaders::ComputeRange(int64_t lastFetched, int64_t most)
{
    const int64_t high = Group.High;
    int64_t first = std::max<int64_t>(lastFetched + 1, Group.Low);
    LeftOnServer = 0;
    // A store numbers within a window of 2^31-1; a range past it (the limit
    // off on a busy group) takes the newest that fit, as a limit would.
    most = std::min<int64_t>(most, INT32_MAX);
    if (high - first + 1 > most) {
        LeftOnServer = high - most + 1 - first;
        first = high - most + 1;
    }
    // An empty range stays empty: First never passes high + 1.
    First = std::min(first, high + 1);
    Last = high;
}

bool cTask_FetchHeaders::OpenGroupStore(cMailboxHandle& store)
{
    const std::string path = GroupStorePath(ServerName, Newsgroup);
    if (GetMailboxForFile(path, store)) return true;
    ReportError("Couldn't obtain table for file! (" + path + ")");
    return false;
}

bool cTask_FetchHeaders::PrepareNumberBase()
{
    try {
        cStoreUse use;
        return OpenGroupStore(use.Store) && ApplyNumberBasePlan(*use.Store);
    } catch (const std::exception& e) {
        ReportFailure("cTask_FetchHeaders.PrepareNumberBase", e.what());
        return false;
    }
}

bool cTask_FetchHeaders::HeldNumbers(cMailbox& store, std::vector<int64_t>& held, int64_t& highest)
{
    if (!store.GetArticleNumbers(held, true)) {
        ReportFailure("cTask_FetchHeaders.StoreHeaders", "The index file of " + store.FileName() + " is damaged");
        return false;
    }
    highest = held.empty() ? -1 : *std::max_element(held.begin(), held.end());
    return true;
}

bool cTask_FetchHeaders::ApplyNumberBasePlan(cMailbox& store)
{
    std::vector<int64_t> held;
    int64_t highest = -1;
    if (!HeldNumbers(store, held, highest)) return false;
    // Only records the purge would drop anyway may go in a rebase.
    std::string ignored;
    const int64_t dropBelow = SafePurgeBelow(Group, highest, ignored);
    const cNumberBasePlan plan = PlanNumberBase(store.ArticleNumberBase(), held, First, Last, dropBelow);
    bool ok = true;
    switch (plan.Action) {
    case cNumberBasePlan::Keep: break;
    case cNumberBasePlan::Choose: ok = store.SetArticleNumberBase(plan.Base); break;
    case cNumberBasePlan::Rebase:
        ok = store.RebaseArticleNumbers(plan.Base, plan.DropBelow);
        if (!ok) break;
        RebaseNote = "The store of " + Newsgroup + " was renumbered to hold articles after " +
                     std::to_string(plan.Base);
        // The list on screen holds the old places of the records.
        if (cMainWindowListener* window = MainWindowListener(); window && IsOnScreen(*window))
            window->RebuildMessageList(0);
        break;
    case cNumberBasePlan::Refuse:
        ReportFailure("cTask_FetchHeaders.StoreHeaders", plan.Problem);
        return false;
    }
    // The failing store has reported why.
    if (ok) NumberBase = store.ArticleNumberBase();
    return ok;
}

bool cTask_FetchHeaders::StoreHeaders()
{
    try {
        cStoreUse use;
        if (!OpenGroupStore(use.Store) || !StoreRecords(*use.Store)) return false;
        // Only once every record is in the store: a run that stops before
        // fetches the same range again.
        const auto settings = OpenServerSettings(ServerName);
        if (!settings->SetLastFetchedHeader(Newsgroup, NewLastFetched)) {
            ReportFailure("cTask_FetchHeaders.StoreHeaders", settings->LastError());
            return false;
        }
        MarkNewsOffScreen();
        return true;
    } catch (const std::exception& e) {
        ReportFailure("cTask_FetchHeaders.StoreHeaders", e.what());
        return false;
    }
}

bool cTask_FetchHeaders::StoreRecords(cMailbox& store)
{
    // The numbers already stored: those of a run that was killed after it
    // appended records but before it wrote "LastFetchedHeader".
    std::vector<int64_t> held;
    int64_t highest = -1;
    if (!HeldNumbers(store, held, highest)) return false;
    HighestHeld = highest;
    int64_t stored = 0;
    const bool ok = Fetched->StoreInto(store, held, stored);
    UnreadStored = int32_t(std::min<int64_t>(stored, INT32_MAX));
    if (!ok)
        ReportFailure("cTask_FetchHeaders.StoreHeaders",
                      "The headers could not be added to " + store.FileName());
    return ok;
}

void cTask_FetchHeaders::Refresh()
{
    PurgeRefusal.clear();
    OnUiThread([this] { RefreshMessageListing(); });
    if (!PurgeRefusal.empty()) LogText(PurgeRefusal, lkTask);
}

bool cTask_FetchHeaders::IsOnScreen(const cMainWindowListener& window) const
{
    return window.SelectedServer() == ServerName && window.SelectedGroup() == Newsgroup;
}

// In the hand-over that stored the records, so no one on the user-interface
// thread sees the new records without the raised count (a count read from
// the store meanwhile would take them in twice).
void cTask_FetchHeaders::MarkNewsOffScreen()
{
    cMainWindowListener* window = MainWindowListener();
    NewsMarked = window && !IsOnScreen(*window);
    if (NewsMarked) window->MarkGroupHasNews(ServerName, Newsgroup, UnreadStored);
}

bool cTask_FetchHeaders::RefreshMessageListing()
{
    try {
        cMainWindowListener* window = MainWindowListener();
        // The group may have been left since the records were stored.
        if (window && IsOnScreen(*window))
            window->RebuildMessageList(PurgeBelow());
        else if (window && ProgressMaximum > 0 && !NewsMarked)
            window->MarkGroupHasNews(ServerName, Newsgroup, UnreadStored);
        return true;
    } catch (const std::exception& e) {
        ReportFailure("cTask_FetchHeaders.RefreshMessageListing", e.what());
        return false;
    }
}

// Without a highest held number from storing, the store is asked; one that
// cannot say is purged of nothing.
int64_t cTask_FetchHeaders::PurgeBelow()
{
    if (!HighestHeld) {
        cStoreUse use;
        std::vector<int64_t> held;
        if (!GetMailboxForFile(GroupStorePath(ServerName, Newsgroup), use.Store) ||
            !use.Store->GetArticleNumbers(held, false)) {
            PurgeRefusal = "Nothing purged: the group's store could not be read.";
            return 0;
        }
        HighestHeld = held.empty() ? -1 : *std::max_element(held.begin(), held.end());
    }
    return SafePurgeBelow(Group, *HighestHeld, PurgeRefusal);
}
