/*
 * Writes a read mark in one of two ways: through the store's own record rewrite, or by changing
 * one byte in a shared mapping of the index file. Before that byte is written, the record at the
 * mapped offset is checked: it must not be erased, it must hold the article's own number, and its
 * block length must fit inside the mapping. When a record lies past the mapping, the whole file is
 * mapped again. A reported failure is sticky, so every later Write returns false at once.
 */
#include "ui/unitReadMarkWriter.h"

#include "platform/unitPlatform.h"
#include "store/unitMailboxRecord.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Offsets inside an index record.
constexpr int64_t ArticleNumberOffset = 21;
constexpr int64_t ReadFlagOffset = 41;
}  // namespace

cReadMarkWriter::cReadMarkWriter(cMailbox& store, eHow how) : Store(store), How(how) {}

cReadMarkWriter::~cReadMarkWriter()
{
    Unmap();
    if (IndexFd >= 0) close(IndexFd);
}

bool cReadMarkWriter::Write(cMessage& msg, uint8_t read)
{
    if (Failure) return false;
    if (How == eHow::FlagOnly) return WriteFlag(msg, read);
    // The mark is set before the store rewrites the record and put back if the rewrite fails, so
    // memory never shows a mark the store lacks.
    const uint8_t old = msg.Read;
    msg.Read = read;
    if (Store.ModifyMessage_Soft(&msg)) return true;
    msg.Read = old;
    Failure = true;  // the store has said why
    return false;
}

bool cReadMarkWriter::WriteFlag(cMessage& msg, uint8_t read)
{
    const int64_t at = msg.IndexOffset;
    // A record appended since the mapping was made lies past its end.
    if (at < 0 || (at + int64_t(RecordMinSize) > MappedSize && !Map(at + int64_t(RecordMinSize))))
        return false;
    const char* record = Mapped + at;
    if (record[RecordErasedOffset] != 0) return false;  // replaced since the list was built
    const int32_t length = ReadLE32(record + RecordBlockLengthOffset);
    if (ReadLE32(record + ArticleNumberOffset) != msg.ArticleNumber || length < 0 ||
        at + int64_t(RecordMinSize) + length > MappedSize) {
        Report("The record at offset " + std::to_string(at) + " of " + Store.FileName() +
               " is not the article's own; its read mark is left as it was");
        return false;
    }
    // The shared mapping carries this byte to the file; the record in memory changes only after
    // that.
    Mapped[at + ReadFlagOffset] = static_cast<char>(read);
    msg.Read = read;
    return true;
}

// Maps the whole index file as it is now; false (reported) when that fails
// or the file is shorter than needed.
bool cReadMarkWriter::Map(int64_t needed)
{
    // The old mapping is dropped before the file is mapped again at its present size; the
    // descriptor stays open.
    Unmap();
    if (IndexFd < 0) IndexFd = open(Store.FileName().c_str(), O_RDWR | O_CLOEXEC);
    struct stat info {};
    if (IndexFd < 0 || fstat(IndexFd, &info) != 0) {
        Report(Store.FileName() + ": " + std::strerror(errno));
        return false;
    }
    if (info.st_size < needed) {
        Report("The index file " + Store.FileName() + " ends before offset " + std::to_string(needed));
        return false;
    }
    void* map = mmap(nullptr, size_t(info.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, IndexFd, 0);
    if (map == MAP_FAILED) {
        Report(Store.FileName() + ": " + std::strerror(errno));
        return false;
    }
    Mapped = static_cast<char*>(map);
    MappedSize = info.st_size;
    return true;
}

void cReadMarkWriter::Unmap()
{
    if (Mapped) munmap(Mapped, size_t(MappedSize));
    Mapped = nullptr;
    MappedSize = 0;
}

void cReadMarkWriter::Report(const std::string& error)
{
    Failure = true;
    ShowFailure("ModifyMessage_Soft", error);
}
