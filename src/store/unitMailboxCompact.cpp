// Compaction: the live records of a pair, copied in file order into a fresh
// pair in the temp directory, which then replaces the old one.

#include "store/unitMailbox.h"

#include "model/unitUtils.h"
#include "platform/unitPlatform.h"
#include "store/unitStoreFile.h"

#include <exception>
#include <memory>

namespace {
// Copies every live record of source into target; the failing operation has
// reported itself when this returns false.
bool CopyLiveRecords(cMailbox& source, cMailbox& target)
{
    cMessageList records;
    if (!source.GetArticlesList(records)) return false;
    for (cMessageRef& msg : records) {
        if (msg->HasBody == 1 && !source.GetFullMessage(msg.get())) return false;
        if (!target.AddMessage(msg.get())) return false;
        msg = cMessageRef();  // the body texts go as soon as they are copied
    }
    return true;
}

bool CompactThrough(const std::string& path, const std::string& tempPath)
{
    auto source = std::make_unique<cMailbox>();
    if (!source->LoadFile(path)) return false;
    if (!cMailbox::CreateEmptyMailbox(tempPath)) return false;
    auto target = std::make_unique<cMailbox>();
    if (!target->LoadFile(tempPath)) return false;
    if (!CopyLiveRecords(*source, *target)) return false;
    source.reset();
    target.reset();

    std::string error;
    if (!ReplaceFile(tempPath, path, error) ||
        !ReplaceFile(BodyFileName(tempPath), BodyFileName(path), error)) {
        ShowFailure("cMailbox.CompactMailbox", error);
        return false;
    }
    return true;
}
}

bool cMailbox::CompactMailbox(const std::string& path)
{
    try {
        return CompactThrough(path, NewTempFileName());
    } catch (const std::exception& e) {
        ShowFailure("cMailbox.CompactMailbox", e.what());
        return false;
    }
}
