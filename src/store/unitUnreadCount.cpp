#include "store/unitUnreadCount.h"

#include "store/unitIndexScanner.h"
#include "store/unitMailboxRecord.h"
#include "store/unitStoreFile.h"

#include <fcntl.h>

namespace {

bool CountUnreadIn(int fd, int64_t size, int32_t& unread)
{
    cIndexScanner scanner(fd, size);
    cIndexScanner::cRecord record;
    std::string error;
    for (;;) {
        switch (scanner.Next(record, error)) {
        case cIndexScanner::Step::End: return true;
        case cIndexScanner::Step::Damaged: return false;
        case cIndexScanner::Step::Record:
            if (!record.Erased && record.Bytes[RecordReadFlagOffset] != 1) ++unread;
            break;
        }
    }
}

}  // namespace

bool CountUnreadRecords(const std::string& indexPath, int32_t& unread)
{
    unread = 0;
    int fd = open(indexPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string error;
    const int64_t size = OpenFileSize(fd, "index file", error);
    const bool whole = size >= 0 && CountUnreadIn(fd, size, unread);
    CloseFile(fd);
    return whole;
}

cUnreadCounter::cUnreadCounter(tResult result) : Result(std::move(result)), Worker([this] { Run(); }) {}

cUnreadCounter::~cUnreadCounter()
{
    {
        std::lock_guard guard(Lock);
        Stopping = true;
        Jobs.clear();
    }
    Wake.notify_one();
    Worker.join();
}

void cUnreadCounter::Queue(const std::string& indexPath, uint64_t tag)
{
    {
        std::lock_guard guard(Lock);
        Jobs.emplace_back(indexPath, tag);
    }
    Wake.notify_one();
}

void cUnreadCounter::Run()
{
    for (;;) {
        std::unique_lock guard(Lock);
        Wake.wait(guard, [this] { return Stopping || !Jobs.empty(); });
        if (Stopping) return;
        const auto [path, tag] = std::move(Jobs.front());
        Jobs.pop_front();
        guard.unlock();
        int32_t unread = 0;
        CountUnreadRecords(path, unread);
        Result(path, tag, unread);
    }
}
