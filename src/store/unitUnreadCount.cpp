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
