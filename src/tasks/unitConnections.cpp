#include "tasks/unitConnections.h"

namespace {
struct cConnectionRegistryImpl : cConnectionRegistry {
    cConnectionRegistryImpl()
    {
        OnRelease = [](cConnectionRegistry&, cRefItem<cConnectionHandle>& item) {
            if (!item.Holder) return;
            // A connection kept for reuse must not report into a task that
            // has ended.
            item.Holder->OnError = nullptr;
            item.Holder->OnReadFromSocket = nullptr;
            item.Holder->OnWriteToSocket = nullptr;
            if (item.Holder->Connected()) item.Holder->Disconnect();
            item.Holder.reset();
        };
    }
};
}  // namespace

cConnectionRegistry& ConnectionRegistry()
{
    static cConnectionRegistryImpl registry;
    return registry;
}

void ReleaseMainFormConnection(const std::string& server)
{
    auto& registry = ConnectionRegistry();
    auto guard = registry.Lock();
    int index = -1;
    if (!registry.IndexOfKeyAndTag(server, MainFormTag, index)) return;
    // A task still using the connection holds it for itself from now on.
    if (!registry.ReleaseItem(index)) registry[index].Tag.clear();
}
