// Older headers into a store that holds newer ones: the pair is written
// anew with every live record in article-number order, through the same
// staged pair and journalled switch as compaction (unitMailboxSwitch.h), so
// a crash leaves the old pair or the new one. Records are copied as bytes:
// only their article number (relative to the new base) and their body
// offset change.

#include "store/unitMailbox.h"

#include "store/unitMailboxRecord.h"
#include "store/unitMailboxReport.h"
#include "store/unitMailboxSwitch.h"
#include "store/unitIndexScanner.h"
#include "store/unitStoreFile.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace {
constexpr const char* IndexFile = "index file";
constexpr const char* BodyFile = "body file";
// Staged bytes are written out in pieces of about this size.
constexpr size_t FlushBytes = size_t(8) << 20;
constexpr int64_t Unnumbered = std::numeric_limits<int64_t>::max();

// One record of the new pair: a held one (its place in the old index file)
// or an inserted one (its bytes in the caller's batch).
struct cPlacedRecord {
    int64_t Number;  // the sort key; Unnumbered for a record without a number
    int64_t Offset;  // held: in the old index file
    const char* Bytes;  // inserted: null for a held record
    size_t Length;
};

// The inserted records, checked whole and numbered; false with the reason.
bool ReadInsertedRecords(const std::vector<std::string_view>& batches, int64_t base,
                         std::vector<cPlacedRecord>& out, std::string& error)
{
    for (size_t b = 0; b < batches.size(); ++b) {
        const std::string_view batch = batches[b];
        for (size_t at = 0; at < batch.size();) {
            const size_t length = HeaderRecordLength(batch.substr(at));
            const int32_t stored = length ? ReadLE32(batch.data() + at + RecordArticleNumberOffset) : 0;
            if (stored == 0) {
                error = "The records to insert are damaged or unnumbered at byte " + std::to_string(at) +
                        " of batch " + std::to_string(b + 1) + "; the store is left as it is";
                return false;
            }
            out.push_back({ArticleNumberFromStored(stored, base), -1, batch.data() + at, length});
            at += length;
        }
    }
    return true;
}

// The staged pair, written in large appends: bodies before the records
// that point to them.
class cStagedWriter {
public:
    cStagedWriter(int indexFd, int bodyFd) : IndexFd(indexFd), BodyFd(bodyFd) {}

    int32_t BodyEnd() const { return static_cast<int32_t>(BodyWritten + int64_t(Blocks.size())); }
    // The records buffered and one more block stay within the offsets.
    bool Fits(size_t block) const
    {
        return IndexWritten + int64_t(Records.size()) <= MaxStoreFileSize &&
               BodyWritten + int64_t(Blocks.size() + block) <= MaxStoreFileSize;
    }
    std::string& RecordBuffer() { return Records; }
    std::string& BlockBuffer() { return Blocks; }
    bool FlushIfFull(std::string& error) { return Records.size() + Blocks.size() < FlushBytes || Flush(error); }
    bool Flush(std::string& error)
    {
        if (!WriteExactly(BodyFd, Blocks.data(), Blocks.size(), BodyWritten, BodyFile, error) ||
            !WriteExactly(IndexFd, Records.data(), Records.size(), IndexWritten, IndexFile, error))
            return false;
        BodyWritten += int64_t(Blocks.size());
        IndexWritten += int64_t(Records.size());
        Blocks.clear();
        Records.clear();
        return true;
    }

private:
    int IndexFd, BodyFd;
    std::string Records, Blocks;
    int64_t IndexWritten = 0, BodyWritten = 0;
};

// The live records of the index file, in file order; false at damage.
bool ListHeldRecords(int indexFd, int64_t indexSize, int64_t base, std::vector<cPlacedRecord>& out,
                     std::string& error)
{
    cIndexScanner scanner(indexFd, indexSize);
    cIndexScanner::cRecord record;
    for (;;) {
        switch (scanner.Next(record, error)) {
        case cIndexScanner::Step::End: return true;
        case cIndexScanner::Step::Damaged: return false;
        case cIndexScanner::Step::Record: break;
        }
        if (record.Erased) continue;
        const int32_t stored = ReadLE32(record.Bytes + RecordArticleNumberOffset);
        out.push_back({stored == 0 ? Unnumbered : ArticleNumberFromStored(stored, base), record.Offset,
                       nullptr, RecordMinSize + size_t(record.BlockLength)});
    }
}

// The open pair the held records are read from.
struct cSourcePair {
    int IndexFd, BodyFd;
    int64_t IndexSize, BodySize;
};

// Reads held records through a window of the index file: they mostly come
// in file order, so a few large reads serve a million records.
class cIndexWindow {
public:
    explicit cIndexWindow(const cSourcePair& source) : Source(source) {}
    bool Copy(int64_t offset, size_t length, char* to, std::string& error)
    {
        if (offset < Start || offset + int64_t(length) > Start + int64_t(Bytes.size())) {
            const int64_t size = std::min(Source.IndexSize - offset, std::max<int64_t>(WindowBytes, length));
            if (size < int64_t(length)) {
                error = "The record at offset " + std::to_string(offset) + " runs past the end of the index file";
                return false;
            }
            Bytes.resize(size_t(size));
            if (!ReadExactly(Source.IndexFd, Bytes.data(), Bytes.size(), offset, IndexFile, error)) {
                Bytes.clear();
                return false;
            }
            Start = offset;
        }
        std::copy_n(Bytes.data() + (offset - Start), length, to);
        return true;
    }

private:
    static constexpr int64_t WindowBytes = 4 << 20;
    const cSourcePair& Source;
    std::string Bytes;
    int64_t Start = 0;
};

// The body block of a held record, as AddMessage would write its texts: the
// stored texts as they are, their closing CR LF and the separator line.
bool ReadBodyBlock(const cSourcePair& source, const char* record, std::string& block, std::string& error)
{
    cMessage lengths;
    CopyRecordFields(DecodeRecordFields(record), lengths);
    const int64_t span = BodyReadSpan(lengths);
    if (lengths.BodyOffset < 0 || lengths.BodyOffset + span > source.BodySize) {
        error = "The body block at offset " + std::to_string(lengths.BodyOffset) + " (" +
                std::to_string(span) + " bytes) runs past the end of the body file (" +
                std::to_string(source.BodySize) + " bytes); the store is left as it is";
        return false;
    }
    block.resize(static_cast<size_t>(span));
    if (!ReadExactly(source.BodyFd, block.data(), block.size(), lengths.BodyOffset, BodyFile, error))
        return false;
    if (lengths.AttachmentsLen > 0) block += "\r\n";
    block += BodyBlockEnd;
    return true;
}

// Writes the records in the order given into the staged pair.
bool WriteInOrder(const std::vector<cPlacedRecord>& order, int64_t numberBase,
                  const cSourcePair& source, cStagedWriter& out, std::string& error)
{
    std::string block;
    cIndexWindow held(source);
    for (const cPlacedRecord& placed : order) {
        std::string& records = out.RecordBuffer();
        const size_t start = records.size();
        records.resize(start + placed.Length);
        char* record = records.data() + start;
        if (placed.Bytes) std::copy_n(placed.Bytes, placed.Length, record);
        else if (!held.Copy(placed.Offset, placed.Length, record, error))
            return false;
        block.clear();
        if (record[RecordHasBodyOffset] != 0 && !ReadBodyBlock(source, record, block, error)) return false;
        if (!out.Fits(block.size())) {
            error = "The store would grow beyond 2147483647 bytes; compact it first";
            return false;
        }
        if (placed.Number != Unnumbered)
            PutLE32(record + RecordArticleNumberOffset, StoredArticleNumber(placed.Number, numberBase));
        PutLE32(record + RecordBodyOffsetOffset, out.BodyEnd());
        out.BlockBuffer() += block;
        if (!out.FlushIfFull(error)) return false;
    }
    return out.Flush(error);
}
}  // namespace

bool cMailbox::InsertHeaderRecords(const std::vector<std::string_view>& batches, int64_t numberBase,
                                   int64_t& inserted)
{
    inserted = 0;
    return Reported("cMailbox.InsertHeaderRecords", [&](std::string& error) {
        std::lock_guard guard(Lock);
        if (InsertLocked(batches, numberBase, inserted, error)) return true;
        inserted = 0;
        return false;
    });
}

bool cMailbox::InsertLocked(const std::vector<std::string_view>& batches, int64_t numberBase,
                            int64_t& inserted, std::string& error)
{
    if (!IsOpen()) return error = "The store is not open", false;
    if (!CheckNotEdited("add older headers to", error) || !CutIncompleteTailLocked(error)) return false;
    std::vector<cPlacedRecord> order;
    if (!ListHeldRecords(IndexFd, IndexSize, NumberBase, order, error)) return false;
    std::unordered_set<int64_t> numbers;
    // Every held record is checked before a byte is written.
    for (const cPlacedRecord& held : order) {
        if (held.Number != Unnumbered && !ArticleNumberFits(held.Number, numberBase)) {
            error = "The stored article " + std::to_string(held.Number) +
                    " cannot be kept with numbers starting after " + std::to_string(numberBase) +
                    "; the store is left as it is";
            return false;
        }
        numbers.insert(held.Number);
    }
    std::vector<cPlacedRecord> fresh;
    if (!ReadInsertedRecords(batches, numberBase, fresh, error)) return false;
    const size_t held = order.size();
    for (const cPlacedRecord& record : fresh)
        if (numbers.insert(record.Number).second) order.push_back(record);
    inserted = int64_t(order.size() - held);
    // Held records come first in the list: an equal number keeps them first.
    std::stable_sort(order.begin(), order.end(),
                     [](const cPlacedRecord& a, const cPlacedRecord& b) { return a.Number < b.Number; });

    const std::string path = FileName_;
    const std::string stagedIndex = StagedFileName(path), stagedBody = StagedFileName(BodyFileName(path));
    bool staged = false;
    {
        cMailbox target;
        if (target.OpenPair(stagedIndex, stagedBody, true, error)) {
            cStagedWriter out(target.IndexFd, target.BodyFd);
            staged = WriteInOrder(order, numberBase, {IndexFd, BodyFd, IndexSize, BodySize}, out, error);
        }
    }
    int64_t indexSize = -1, bodySize = -1;
    if (staged) indexSize = SyncPath(stagedIndex, error) ? FileSizeOf(stagedIndex, error) : -1;
    if (indexSize >= 0) bodySize = SyncPath(stagedBody, error) ? FileSizeOf(stagedBody, error) : -1;
    if (bodySize < 0) {
        // Nothing was decided: the old pair is whole and the staged one goes.
        std::string ignored;
        RemoveFile(stagedIndex, ignored);
        RemoveFile(stagedBody, ignored);
        return false;
    }
    return SwitchLocked(indexSize, bodySize, numberBase == NumberBase ? -1 : numberBase, error);
}
