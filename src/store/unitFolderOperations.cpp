/*
 * Whole-store actions on the data directory. Unsubscribing a group moves its index file and then
 * its body file to the trash, and only then erases its settings section; it stops at the first
 * refusal. Compacting walks the folder tree and compacts each local folder and newsgroup store
 * through cMailbox, reporting each store to the optional progress callbacks.
 */
#include "store/unitFolderOperations.h"

#include "model/unitUtils.h"
#include "platform/unitPlatform.h"
#include "store/unitEditHolds.h"
#include "store/unitMailbox.h"

#include <filesystem>

namespace {

bool Exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

} // namespace

cUnsubscribeResult UnsubscribeGroup(const std::string& account, const std::string& group)
{
    cUnsubscribeResult result;
    if (!IsPlainName(account) || !IsPlainName(group)) {
        result.Problem = "'" + group + "' cannot be a group name";
        return result;
    }
    const std::string index = GroupStorePath(account, group);
    if (!Platform().MoveToRecycleBin(index)) {
        result.Problem = "The store of " + group + " could not be moved to the trash; " +
                         "the group stays subscribed";
        return result;
    }
    // This is set as soon as the index is gone, so a later failure still reports Unsubscribed
    // together with a Problem, and the caller drops the node either way.
    result.Unsubscribed = true;
    const std::string body = BodyFileName(index);
    if (Exists(body) && !Platform().MoveToRecycleBin(body)) {
        result.Problem = "The body file " + body + " could not be moved to the trash; " +
                         "the settings of " + group + " are kept";
        return result;
    }
    auto settings = OpenServerSettings(account);
    if (!settings->EraseGroup(group))
        result.Problem = "The settings of " + group + " could not be erased: " + settings->LastError();
    return result;
}

std::string CompactAllStores(const cFolderTree& tree, const cCompactProgress& progress)
{
    std::string failed;
    bool stopped = false;
    tree.ForEachNode([&](cFolderNode& node) {
        // Once stopped is set, every remaining node is skipped, though ForEachNode still visits
        // each of them.
        if (stopped || (node.Info.Kind != fkLocalFolder && node.Info.Kind != fkNewsgroup)) return;
        const std::string& path = node.Info.Path;
        if (progress.Starting) progress.Starting(path);
        if (cMailbox::CompactMailbox(path)) {
            if (progress.Compacted) progress.Compacted(path);
            return;
        }
        // Only the first failure is returned, even when held stores let the walk go on past
        // several failures.
        if (failed.empty()) failed = path;
        // A store held by a compose window is only left alone; the others
        // are still compacted.
        stopped = !StoreHeldForEditing(path);
    });
    return failed;
}
