/*
 * Marks articles read or unread by writing one byte per index record through a shared mapping of
 * the store's index file, instead of rewriting whole records. The constructor locks the store and
 * the lock stays held until the writer is destroyed. The file is mapped on the first Write and
 * unmapped by the destructor. Each Write first checks that the offset still holds the expected
 * article before touching the byte.
 */
#include "store/unitMailboxReadFlags.h"

#include "store/unitMailboxRecord.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>

namespace {
#ifdef MADV_POPULATE_WRITE
constexpr int PopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int PopulateWrite = 23;  // Linux 5.14 and later
#endif
}  // namespace

// Guard locks store.Lock here, so the store stays locked from construction until the destructor
// has run and the members are destroyed.
cReadFlagWriter::cReadFlagWriter(cMailbox& store) : Store(store), Guard(store.Lock) {}

cReadFlagWriter::~cReadFlagWriter()
{
    // Mapped stays null until a Map succeeds, so a writer that never wrote unmaps nothing. The
    // unmapping happens before Guard releases the lock.
    if (Mapped) munmap(Mapped, size_t(MappedSize));
}

cReadFlagWriter::eResult cReadFlagWriter::Write(int32_t indexOffset, int64_t articleNumber,
                                                uint8_t read, std::string& error)
{
    // The map is made once, on the first Write. A failed Map leaves Mapped null, so the next Write
    // tries again.
    if (!Mapped && !Map(error)) return eResult::Failed;
    const int64_t at = indexOffset;
    const char* record = Mapped + at;
    // Widened to 64 bits so at + 52 cannot wrap. The fixed part plus its CR LF must lie inside the
    // mapped bytes before any field is read.
    const bool fits = at >= 0 && at + int64_t(RecordMinSize) <= MappedSize;
    // An erased record is reported as Replaced without its article number being compared.
    if (fits && record[RecordErasedOffset] != 0) return eResult::Replaced;
    const int32_t length = fits ? ReadLE32(record + RecordBlockLengthOffset) : -1;
    // The stored number is made absolute with the store's base before it is compared. The string
    // block must also end inside the mapping: offset 1000 with L 30 needs MappedSize of at least
    // 1082.
    if (!fits ||
        ArticleNumberFromStored(ReadLE32(record + RecordArticleNumberOffset), Store.NumberBase) != articleNumber ||
        length < 0 ||
        at + int64_t(RecordMinSize) + length > MappedSize) {
        error = "The record at offset " + std::to_string(at) + " of " + Store.FileName() +
                " is not the one of article " + std::to_string(articleNumber) +
                "; its read mark is left as it was";
        return eResult::Failed;
    }
    // Only the read flag byte changes. It reaches the file through the MAP_SHARED mapping.
    Mapped[at + RecordReadFlagOffset] = static_cast<char>(read);
    return eResult::Written;
}

// Maps the whole index file as the store holds it now.
bool cReadFlagWriter::Map(std::string& error)
{
    // An empty index cannot be mapped, since mmap rejects a length of 0.
    if (!Store.IsOpen() || Store.IndexSize == 0) {
        error = "The store " + Store.FileName() + " is not open or holds no record";
        return false;
    }
    void* map = mmap(nullptr, size_t(Store.IndexSize), PROT_READ | PROT_WRITE, MAP_SHARED,
                     Store.IndexFd, 0);
    if (map == MAP_FAILED) {
        error = Store.FileName() + ": " + std::strerror(errno);
        return false;
    }
    Mapped = static_cast<char*>(map);
    // The size is fixed when the file is mapped. A record appended later lies beyond it and fails
    // the fits check.
    MappedSize = Store.IndexSize;
    // Making every page writable in one call is several times cheaper than
    // a fault per page; a kernel without it takes the faults instead.
    madvise(Mapped, size_t(MappedSize), PopulateWrite);
    return true;
}
