#pragma once
// Operations on whole stores that the main window and tidora-cli both
// offer, written once so that both behave alike: unsubscribing a group and
// compacting every store of the folder tree.

#include "store/unitInterfaceUtils.h"

#include <functional>
#include <string>

struct cUnsubscribeResult {
    // The group's index file is in the trash and it is no longer subscribed:
    // its folder node goes.
    bool Unsubscribed = false;
    // Why nothing changed, or what was left undone; empty when all went well.
    std::string Problem;
};

// The group's index file goes to the desktop trash first, then its body
// file; the group's section of the account's settings is erased only after
// both moved. A refused move of the index changes nothing. A group name
// that is no plain file name is refused. The caller lets go of the store
// before.
cUnsubscribeResult UnsubscribeGroup(const std::string& account, const std::string& group);

struct cCompactProgress {
    // Before each store, with its index file's path.
    std::function<void(const std::string& path)> Starting;
    // After each store compacted.
    std::function<void(const std::string& path)> Compacted;
};

// Compacts every local folder and newsgroup store of the tree in tree order
// and stops at the first that fails (the store reports its own error). A
// store that a compose window holds is refused with a report naming it and
// the walk goes on. Returns the first store left uncompacted, empty when
// every one was compacted. The caller holds no store open.
std::string CompactAllStores(const cFolderTree& tree, const cCompactProgress& progress = {});
