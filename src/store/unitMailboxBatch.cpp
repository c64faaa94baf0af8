// Batched appends and the quick scan of article numbers, used when a fetch
// stores thousands of headers at once.

#include "store/unitMailbox.h"

#include "platform/unitPlatform.h"
#include "store/unitIndexScanner.h"
#include "store/unitMailboxRecord.h"
#include "store/unitMailboxReport.h"
#include "store/unitStoreFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

namespace {
constexpr const char* IndexFile = "index file";
constexpr const char* BodyFile = "body file";
// Checks that records holds whole fresh records without a body and gives
// each the body offset; false with the reason otherwise.
bool PrepareHeaderRecords(std::string& records, int32_t bodyOffset, std::string& error)
{
    for (size_t at = 0; at < records.size();) {
        const size_t length = HeaderRecordLength(std::string_view(records).substr(at));
        if (length == 0) {
            error = "The records to add are damaged at byte " + std::to_string(at);
            return false;
        }
        PutLE32(records.data() + at + RecordBodyOffsetOffset, bodyOffset);
        at += length;
    }
    return true;
}

// True when the bytes from offset to the end of the file are all zero: a
// file system can leave an append's length without its data after a power
// loss.
bool IsZeroFilled(int fd, int64_t offset, int64_t size, std::string& error)
{
    char chunk[1 << 16];
    while (offset < size) {
        const auto n = static_cast<size_t>(std::min<int64_t>(size - offset, sizeof chunk));
        if (!ReadExactly(fd, chunk, n, offset, IndexFile, error)) return false;
        for (size_t i = 0; i < n; ++i)
            if (chunk[i] != 0) return false;
        offset += static_cast<int64_t>(n);
    }
    return true;
}

// True when the records from offset on are whole and end exactly at the end
// of the file.
bool ChainReachesEnd(int fd, int64_t offset, int64_t size, std::string& error)
{
    while (offset < size) {
        char fixed[RecordFixedSize], trailer[RecordTrailerSize];
        if (size - offset < static_cast<int64_t>(RecordMinSize)) return false;
        if (!ReadExactly(fd, fixed, sizeof fixed, offset, IndexFile, error)) return false;
        const int32_t blockLength = ReadLE32(fixed + RecordBlockLengthOffset);
        const int64_t end = offset + static_cast<int64_t>(RecordMinSize) + blockLength;
        if (blockLength < 0 || end > size ||
            !ReadExactly(fd, trailer, sizeof trailer, end - 2, IndexFile, error) ||
            trailer[0] != '\r' || trailer[1] != '\n')
            return false;
        offset = end;
    }
    return true;
}

// True when whole records follow the damage at offset and run to the end of
// the file: a damaged record in the middle, not an unfinished append, and
// cutting would lose them. Candidates start after each CR LF.
bool WholeRecordsFollow(int fd, int64_t offset, int64_t size, std::string& error)
{
    char chunk[1 << 16];
    char previous = 0;
    for (int64_t at = offset; at < size;) {
        const auto n = static_cast<size_t>(std::min<int64_t>(size - at, sizeof chunk));
        if (!ReadExactly(fd, chunk, n, at, IndexFile, error)) return false;
        for (size_t i = 0; i < n; ++i) {
            const int64_t next = at + static_cast<int64_t>(i) + 1;
            if (previous == '\r' && chunk[i] == '\n' && next < size &&
                ChainReachesEnd(fd, next, size, error))
                return true;
            if (!error.empty()) return false;
            previous = chunk[i];
        }
        at += static_cast<int64_t>(n);
    }
    return false;
}

// True when the bytes from offset to the end of the file are what an
// interrupted append leaves: the start of a record (a fresh one, erased
// flag 0) that the file ends inside, or zero bytes a file system extended
// the file by without writing them, with no whole record after them.
bool IsIncompleteTail(int fd, int64_t offset, int64_t size, std::string& error)
{
    const int64_t remaining = size - offset;
    char fixed[RecordFixedSize];
    const auto head = static_cast<size_t>(std::min<int64_t>(remaining, sizeof fixed));
    if (!ReadExactly(fd, fixed, head, offset, IndexFile, error) || fixed[RecordErasedOffset] != 0 ||
        WholeRecordsFollow(fd, offset, size, error) || !error.empty())
        return false;
    if (remaining < static_cast<int64_t>(RecordFixedSize)) return true;
    const int32_t blockLength = ReadLE32(fixed + RecordBlockLengthOffset);
    if (blockLength >= 0 && static_cast<int64_t>(RecordMinSize) + blockLength > remaining)
        return true;
    return IsZeroFilled(fd, offset, size, error);
}
}  // namespace

bool cMailbox::AddMessages(const std::vector<cMessage*>& msgs)
{
    return Reported("cMailbox.AddMessage", [&](std::string& error) {
        std::lock_guard guard(Lock);
        if (!IsOpen()) return error = "The store is not open", false;
        if (!CutIncompleteTailLocked(error)) return false;
        const int64_t indexSize = IndexSize, bodySize = BodySize;
        std::string records, blocks;
        std::vector<int32_t> indexOffsets, bodyOffsets;
        for (cMessage* msg : msgs) {
            if (msg->HasBody == 1 && !msg->HasLists()) {
                error = "The article has a body but its texts are not loaded";
                return false;
            }
            const int64_t indexAt = indexSize + static_cast<int64_t>(records.size());
            const int64_t bodyAt = bodySize + static_cast<int64_t>(blocks.size());
            if (indexAt > MaxStoreFileSize || bodyAt > MaxStoreFileSize) break;
            indexOffsets.push_back(static_cast<int32_t>(indexAt));
            bodyOffsets.push_back(static_cast<int32_t>(bodyAt));
            // The record is encoded with its new body offset; the offsets
            // stay set only when the whole batch is written.
            const int32_t oldBody = msg->BodyOffset;
            msg->BodyOffset = bodyOffsets.back();
            ComputeStoredLengths(*msg);
            AppendIndexRecord(records, *msg, NumberBase);
            if (msg->HasBody == 1) AppendBodyBlock(blocks, *msg);
            msg->BodyOffset = oldBody;
        }
        if (indexOffsets.size() < msgs.size() ||
            indexSize + static_cast<int64_t>(records.size()) > MaxStoreFileSize ||
            bodySize + static_cast<int64_t>(blocks.size()) > MaxStoreFileSize) {
            error = "The store would grow beyond 2147483647 bytes; compact it first";
            return false;
        }
        // Bodies first: no record is ever written before the block it points to.
        if (!WriteExactly(BodyFd, blocks.data(), blocks.size(), bodySize, BodyFile, error) ||
            !WriteExactly(IndexFd, records.data(), records.size(), indexSize, IndexFile, error)) {
            TruncateTo(BodyFd, bodySize);
            TruncateTo(IndexFd, indexSize);
            return false;
        }
        IndexSize += static_cast<int64_t>(records.size());
        BodySize += static_cast<int64_t>(blocks.size());
        for (size_t i = 0; i < msgs.size(); ++i) {
            msgs[i]->IndexOffset = indexOffsets[i];
            msgs[i]->BodyOffset = bodyOffsets[i];
        }
        return true;
    });
}

bool cMailbox::AddHeaderRecords(std::string& records, int64_t numberBase)
{
    return Reported("cMailbox.AddMessage", [&](std::string& error) {
        std::lock_guard guard(Lock);
        if (!IsOpen()) return error = "The store is not open", false;
        if (numberBase != NumberBase) {
            error = "The records to add were numbered from " + std::to_string(numberBase) +
                    ", the store's numbers start after " + std::to_string(NumberBase);
            return false;
        }
        if (!CutIncompleteTailLocked(error)) return false;
        if (IndexSize + static_cast<int64_t>(records.size()) > MaxStoreFileSize) {
            error = "The store would grow beyond 2147483647 bytes; compact it first";
            return false;
        }
        if (!PrepareHeaderRecords(records, static_cast<int32_t>(BodySize), error)) return false;
        if (!WriteExactly(IndexFd, records.data(), records.size(), IndexSize, IndexFile, error)) {
            TruncateTo(IndexFd, IndexSize);
            return false;
        }
        IndexSize += static_cast<int64_t>(records.size());
        return true;
    });
}

bool cMailbox::GetArticleNumbers(std::vector<int64_t>& numbers, bool cutIncompleteTail)
{
    return Reported("cMailbox.GetArticlesList", [&](std::string& error) {
        std::lock_guard guard(Lock);
        if (!IsOpen()) return error = "The store is not open", false;
        cIndexScanner scanner(IndexFd, IndexSize);
        cIndexScanner::cRecord record;
        int64_t end = 0;  // of the last whole record
        for (;;) {
            switch (scanner.Next(record, error)) {
            case cIndexScanner::Step::End:
                TailChecked = true;
                return true;
            case cIndexScanner::Step::Damaged:
                return cutIncompleteTail && CutTailAt(end, error);
            case cIndexScanner::Step::Record:
                break;
            }
            end = record.Offset + static_cast<int64_t>(RecordMinSize) + record.BlockLength;
            if (record.Erased) continue;
            numbers.push_back(ArticleNumberFromStored(ReadLE32(record.Bytes + RecordArticleNumberOffset), NumberBase));
        }
    });
}

int64_t cMailbox::ArticleNumberBase() const
{
    std::lock_guard guard(Lock);
    return NumberBase;
}

bool cMailbox::CutIncompleteTail()
{
    return Reported("cMailbox.CutIncompleteTail", [&](std::string& error) {
        std::lock_guard guard(Lock);
        if (!IsOpen()) return error = "The store is not open", false;
        return CutIncompleteTailLocked(error);
    });
}

bool cMailbox::CutIncompleteTailLocked(std::string& error)
{
    if (TailChecked) return true;
    cIndexScanner scanner(IndexFd, IndexSize);
    cIndexScanner::cRecord record;
    int64_t end = 0;
    for (;;) {
        switch (scanner.Next(record, error)) {
        case cIndexScanner::Step::End:
            TailChecked = true;
            return true;
        case cIndexScanner::Step::Damaged:
            return CutTailAt(end, error);
        case cIndexScanner::Step::Record:
            end = record.Offset + static_cast<int64_t>(RecordMinSize) + record.BlockLength;
            break;
        }
    }
}

// The index file is damaged from end on (damage says how): cut it there
// when what follows is an unfinished record, refuse otherwise.
bool cMailbox::CutTailAt(int64_t end, std::string& damage)
{
    std::string error;
    if (!IsIncompleteTail(IndexFd, end, IndexSize, error)) {
        damage = error.empty() ? damage + "; nothing is written behind the damage" : error;
        return false;
    }
    if (!TruncateTo(IndexFd, end)) {
        damage = "Cannot cut the unfinished record at the end of the index file: " +
                 std::string(std::strerror(errno));
        return false;
    }
    IndexSize = end;
    TailChecked = true;
    return true;
}
