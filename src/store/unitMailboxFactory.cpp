#include "store/unitMailboxFactory.h"

#include "platform/unitPlatform.h"

#include <exception>

namespace {
struct cMailboxRegistry : cRefList<cMailboxHandle> {
    cMailboxRegistry()
    {
        // The entry's handle is the registry's own use; once the last user
        // has cleared theirs, dropping it destroys the store and closes it.
        OnRelease = [](cRefList<cMailboxHandle>&, cRefItem<cMailboxHandle>& item) {
            item.Holder.reset();
        };
    }
};
}

cRefList<cMailboxHandle>& MailboxRegistry()
{
    static cMailboxRegistry registry;
    return registry;
}

namespace {
// The look-up, the raise of Uses, and the opening and registering of a new
// store act as one step. False with error set when the pair cannot be opened.
bool AcquireLocked(const std::string& path, cMailboxHandle& mailbox, std::string& error)
{
    auto& registry = MailboxRegistry();
    auto guard = registry.Lock();
    int index = -1;
    if (registry.IndexOfKey(path, index)) {
        ++registry[index].Uses;
        mailbox = registry[index].Holder;
        return true;
    }
    auto store = std::make_shared<cMailbox>();
    if (!store->TryLoadFile(path, error)) return false;
    registry.AddItem(path, "", store);
    mailbox = std::move(store);
    return true;
}
}

bool GetMailboxForFile(const std::string& path, cMailboxHandle& mailbox)
{
    std::string error;
    const char* failedIn = "cMailbox.LoadFile";
    bool ok = false;
    try {
        ok = AcquireLocked(path, mailbox, error);
    } catch (const std::exception& e) {
        failedIn = "GetMailboxForFile";
        error = e.what();
    }
    // Reported outside the registry's lock: the report waits for the UI
    // thread, which may itself be waiting for the registry.
    if (!ok) {
        mailbox.reset();
        ShowFailure(failedIn, error);
    }
    return ok;
}

bool DereferenceMailbox(cMailboxHandle& mailbox)
{
    cMailboxHandle mine = std::move(mailbox);
    mailbox.reset();
    if (!mine) return false;
    try {
        auto& registry = MailboxRegistry();
        auto guard = registry.Lock();
        int index = -1;
        bool closed = false;
        if (registry.IndexOfKey(mine->FileName(), index) && registry[index].Holder == mine)
            closed = registry.ReleaseItem(index);
        mine.reset();  // closes the files, still within the step, when it was the last use
        return closed;
    } catch (const std::exception& e) {
        ShowFailure("DereferenceMailbox", e.what());
        return false;
    }
}
