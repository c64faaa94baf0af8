#pragma once
// Walks the records of an index file in file order, reading it in large
// blocks. Each record is checked before it is handed out (a complete fixed
// part, a string block length within the file, the closing CR LF), so a
// damaged file yields the records before the damage and then a report.
// The buffer never grows beyond the file's size.

#include <cstdint>
#include <memory>
#include <string>

class cIndexScanner {
public:
    enum class Step { Record, End, Damaged };

    struct cRecord {
        const char* Bytes = nullptr;  // the whole record, valid until the next call
        int64_t Offset = 0;           // of its first byte in the file
        int32_t BlockLength = 0;      // L
        bool Erased = false;
    };

    // Reads from start, the offset of a record, to the end of the file.
    cIndexScanner(int fd, int64_t fileSize, size_t blockSize = DefaultBlockSize, int64_t start = 0);

    // The next record, End at the end of the file, or Damaged with the
    // reason in error.
    Step Next(cRecord& record, std::string& error);

    static constexpr size_t DefaultBlockSize = 4u << 20;

private:
    // Makes n bytes from the cursor available in the buffer (n is known to
    // lie within the file).
    bool Ensure(size_t n, std::string& error);
    size_t Buffered() const { return BufferEnd - Cursor; }

    int Fd;
    int64_t FileSize;
    size_t BlockSize;
    std::unique_ptr<char[]> Buffer;
    size_t Capacity = 0;
    size_t Cursor = 0;     // next record's first byte, within the buffer
    size_t BufferEnd = 0;  // bytes of the buffer that hold file data
    int64_t CursorOffset = 0;
};
