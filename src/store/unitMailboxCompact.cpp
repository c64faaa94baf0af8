// Compaction: the live records of a pair, copied in file order into a staged
// pair beside it, which then replaces the old one through a journalled
// switch (unitMailboxSwitch.h): a crash leaves the old pair or the new one.

#include "store/unitMailbox.h"

#include "platform/unitPlatform.h"
#include "store/unitEditHolds.h"
#include "store/unitMailboxSwitch.h"
#include "store/unitStoreFile.h"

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
    if (!SwitchToStagedPair(path, indexSize, bodySize, error)) {
        ShowFailure(Operation, error);
        return false;
    }
    return true;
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
