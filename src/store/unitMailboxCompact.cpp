// Compaction: the live records of a pair, copied in file order into a staged
// pair beside it, which then replaces the old one through a journalled
// switch (unitMailboxSwitch.h): a crash leaves the old pair or the new one.
// A rebase is the same copy with the article numbers stored anew.

#include "store/unitMailbox.h"

#include "model/unitUtils.h"
#include "platform/unitPlatform.h"
#include "store/unitEditHolds.h"
#include "store/unitMailboxRecord.h"
#include "store/unitMailboxSwitch.h"
#include "store/unitStoreFile.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>

namespace {
constexpr const char* Operation = "cMailbox.CompactMailbox";

// Copies every live record of source into target; the failing operation has
// reported itself when this returns false.
bool CopyLiveRecords(cMailbox& source, cMailbox& target)
{
    cMessageList records;
    if (!source.CutIncompleteTail() || !source.GetArticlesList(records)) return false;
    for (cMessageRef& msg : records) {
        if (msg->HasBody == 1 && !source.GetFullMessage(msg.get())) return false;
        if (!target.AddMessage(msg.get())) return false;
        msg = cMessageRef();  // the body texts go as soon as they are copied
    }
    return true;
}

// Flushes a staged file and takes the size its journal records.
int64_t FlushStaged(const std::string& file, std::string& error)
{
    return SyncPath(file, error) ? FileSizeOf(file, error) : -1;
}
}  // namespace

bool cMailbox::CompactLocked(cMailbox& source, const std::string& path)
{
    const std::string stagedIndex = StagedFileName(path);
    const std::string stagedBody = StagedFileName(BodyFileName(path));
    std::string error;
    int64_t indexSize = -1, bodySize = -1;
    auto target = std::make_unique<cMailbox>();
    target->NumberBase = source.ArticleNumberBase();
    const bool opened = target->OpenPair(stagedIndex, stagedBody, true, error);
    const bool staged = opened && CopyLiveRecords(source, *target);
    target.reset();
    if (staged) indexSize = FlushStaged(stagedIndex, error);
    if (indexSize >= 0) bodySize = FlushStaged(stagedBody, error);
    if (bodySize < 0) {
        // Nothing was decided: the old pair is whole and the staged one goes.
        std::string ignored;
        RemoveFile(stagedIndex, ignored);
        RemoveFile(stagedBody, ignored);
        if (!error.empty()) ShowFailure(Operation, error);
        return false;
    }
    if (!SwitchToStagedPair(path, indexSize, bodySize, -1, error)) {
        ShowFailure(Operation, error);
        return false;
    }
    return true;
}

bool cMailbox::RebaseArticleNumbers(int64_t newBase, int64_t dropBelow)
{
    constexpr const char* operation = "cMailbox.RebaseArticleNumbers";
    std::string error;
    bool ok = false;
    {
        std::lock_guard guard(Lock);
        try {
            ok = RebaseLocked(newBase, dropBelow, error);
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    if (!ok) ShowFailure(operation, error);
    return ok;
}

bool cMailbox::RebaseLocked(int64_t newBase, int64_t dropBelow, std::string& error)
{
    if (!IsOpen()) return error = "The store is not open", false;
    if (!CheckNotEdited("renumber", error)) return false;
    int64_t indexSize = -1, bodySize = -1;
    if (!StageLocked(newBase, dropBelow, indexSize, bodySize, error)) {
        std::string ignored;
        RemoveFile(StagedFileName(FileName_), ignored);
        RemoveFile(StagedFileName(BodyFileName(FileName_)), ignored);
        return false;
    }
    return SwitchLocked(indexSize, bodySize, newBase, error);
}

bool cMailbox::CheckNotEdited(const char* rewrite, std::string& error) const
{
    if (!StoreHeldForEditing(FileName_)) return true;
    error = "The folder \"" + std::filesystem::path(FileName_).stem().string() +
            "\" is open in a compose window; close the window to " + rewrite + " it";
    return false;
}

bool cMailbox::SwitchLocked(int64_t indexSize, int64_t bodySize, int64_t newBase, std::string& error)
{
    const std::string path = FileName_;
    const bool switched = SwitchToStagedPair(path, indexSize, bodySize, newBase, error);
    // Not committed: the old pair and base stand, and are still open.
    if (!switched && !FileExists(SwitchJournalName(path))) return false;
    // The files held are the old ones now; opening again finishes a switch
    // left pending and reads the base the switch wrote.
    CloseFiles();
    std::string reopenError;
    if (!LoadFileLocked(path, reopenError)) {
        error += (error.empty() ? "" : "; ") + reopenError;
        return false;
    }
    return switched && (newBase < 0 || NumberBase == newBase);
}

bool cMailbox::StageLocked(int64_t newBase, int64_t dropBelow, int64_t& indexSize, int64_t& bodySize,
                           std::string& error)
{
    if (!CutIncompleteTailLocked(error)) return false;
    cMessageList records;
    if (!ListMessagesLocked(records, error)) return false;
    const auto expired = [dropBelow](const cMessageRef& msg) {
        return msg->ArticleNumber != 0 && msg->ArticleNumber < dropBelow;
    };
    records.erase(std::remove_if(records.begin(), records.end(), expired), records.end());
    // Every record is checked before a byte is written.
    for (const cMessageRef& msg : records)
        if (!ArticleNumberFits(msg->ArticleNumber, newBase)) {
            error = "The article " + std::to_string(msg->ArticleNumber) + " (" + msg->MessageID +
                    ") cannot be kept with numbers starting after " + std::to_string(newBase) +
                    "; the store is left as it is";
            return false;
        }
    const std::string stagedIndex = StagedFileName(FileName_);
    const std::string stagedBody = StagedFileName(BodyFileName(FileName_));
    {
        cMailbox target;
        target.NumberBase = newBase;
        if (!target.OpenPair(stagedIndex, stagedBody, true, error)) return false;
        for (cMessageRef& msg : records) {
            if (msg->HasBody == 1 && !FullMessageLocked(msg.get(), error)) return false;
            if (!target.AddLocked(msg.get(), error)) return false;
            msg = cMessageRef();  // the body texts go as soon as they are copied
        }
    }
    indexSize = FlushStaged(stagedIndex, error);
    if (indexSize >= 0) bodySize = FlushStaged(stagedBody, error);
    return bodySize >= 0;
}

bool cMailbox::CompactMailbox(const std::string& path)
{
    // A compose window writes its record back at the place it was read
    // from; compaction would move it.
    if (StoreHeldForEditing(path)) {
        ShowFailure(Operation, "The folder \"" + std::filesystem::path(path).stem().string() +
                                   "\" is open in a compose window; close the window to compact it");
        return false;
    }
    try {
        // The old pair stays open, and so locked, until the switch is done.
        cMailbox source;
        return source.LoadFile(path) && CompactLocked(source, path);
    } catch (const std::exception& e) {
        ShowFailure(Operation, e.what());
        return false;
    }
}
