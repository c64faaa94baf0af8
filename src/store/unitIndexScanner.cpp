/*
 * Reads an index file through one reusable buffer and hands out each record as a pointer into that
 * buffer, after checking its length and its CR LF ending. Next does the checks and advances the
 * in-buffer cursor and its file offset together. Ensure keeps the bytes from the cursor on in the
 * buffer, either sliding leftovers to the front or growing the buffer, and reads the rest from the
 * matching file offset.
 */
#include "store/unitIndexScanner.h"

#include "store/unitMailboxRecord.h"
#include "store/unitStoreFile.h"

#include <algorithm>
#include <cstring>

cIndexScanner::cIndexScanner(int fd, int64_t fileSize, size_t blockSize, int64_t start)
    : Fd(fd), FileSize(fileSize), BlockSize(std::max<size_t>(blockSize, RecordMinSize)), CursorOffset(start)
{
}

namespace {
std::string RecordAt(int64_t offset) { return "The record at offset " + std::to_string(offset); }
}

cIndexScanner::Step cIndexScanner::Next(cRecord& record, std::string& error)
{
    const int64_t remaining = FileSize - CursorOffset;
    if (remaining <= 0) return Step::End;
    if (remaining < static_cast<int64_t>(RecordMinSize)) {
        error = "The index file ends inside the record at offset " + std::to_string(CursorOffset);
        return Step::Damaged;
    }
    if (!Ensure(RecordFixedSize, error)) return Step::Damaged;
    const int32_t blockLength = ReadLE32(Buffer.get() + Cursor + RecordBlockLengthOffset);
    if (blockLength < 0) {
        error = RecordAt(CursorOffset) + " has a negative text length (" +
                std::to_string(blockLength) + ")";
        return Step::Damaged;
    }
    // A record is the minimal size plus its string block, so a block length of 10 makes a record
    // RecordMinSize + 10 bytes long.
    const int64_t size = static_cast<int64_t>(RecordMinSize) + blockLength;
    if (size > remaining) {
        error = RecordAt(CursorOffset) + " runs past the end of the index file (text length " +
                std::to_string(blockLength) + ")";
        return Step::Damaged;
    }
    if (!Ensure(static_cast<size_t>(size), error)) return Step::Damaged;
    const char* bytes = Buffer.get() + Cursor;
    if (bytes[size - 2] != '\r' || bytes[size - 1] != '\n') {
        error = RecordAt(CursorOffset) + " does not end with CR LF";
        return Step::Damaged;
    }
    // Bytes points into the buffer, which the next Ensure may shift or replace.
    record = {bytes, CursorOffset, blockLength, bytes[RecordErasedOffset] != 0};
    Cursor += static_cast<size_t>(size);
    CursorOffset += size;
    return Step::Record;
}

bool cIndexScanner::Ensure(size_t n, std::string& error)
{
    if (Buffered() >= n) return true;
    const size_t kept = Buffered();
    const auto leftInFile = static_cast<size_t>(FileSize - CursorOffset);
    if (n > Capacity) {
        // Grow for one long record, but never beyond what the file holds.
        const size_t capacity = std::min(std::max(n, BlockSize), leftInFile);
        auto grown = std::make_unique_for_overwrite<char[]>(capacity);
        if (kept > 0) std::memcpy(grown.get(), Buffer.get() + Cursor, kept);
        Buffer = std::move(grown);
        Capacity = capacity;
    } else if (kept > 0) {
        std::memmove(Buffer.get(), Buffer.get() + Cursor, kept);
    }
    Cursor = 0;
    BufferEnd = kept;
    // The kept bytes start at CursorOffset in the file, so the read continues right after them,
    // and want is at least n - kept.
    const size_t want = std::min(Capacity - kept, leftInFile - kept);
    if (!ReadExactly(Fd, Buffer.get() + kept, want, CursorOffset + static_cast<int64_t>(kept),
                     "index file", error))
        return false;
    BufferEnd += want;
    return true;
}
