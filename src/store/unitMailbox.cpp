/*
 * Implements the store over its index and body file pair: opening (with recovery of a cut-short
 * compaction), appends, erasure, modification by append or in place, body reads and listings.
 * Public entry points take Lock and run a helper that fills an error string; the failure is shown
 * once the lock is released. IndexSize and BodySize mirror the file lengths and advance only after
 * both writes of an append succeed, so each rollback truncates back to them. Opening stamps every
 * open of a pair, and NumberBase feeds record encoding and decoding. Writes through a held
 * IndexOffset first pass CheckRecordIdentity.
 */
#include "store/unitMailbox.h"

#include "model/unitUtils.h"
#include "platform/unitPlatform.h"
#include "store/unitArticleNumberBase.h"
#include "store/unitIndexScanner.h"
#include "store/unitMailboxRecord.h"
#include "store/unitMailboxSwitch.h"
#include "store/unitMailboxReport.h"
#include "store/unitStoreFile.h"

#include <atomic>
#include <cerrno>
#include <exception>

namespace {
// Numbers the openings of pairs in this process (see cMailbox::Opening).
std::atomic<uint64_t> Openings{0};

// Passed with each descriptor to the read, write and size helpers.
constexpr const char* IndexFile = "index file";
constexpr const char* BodyFile = "body file";


// The offsets and lengths AddMessage sets, kept to undo a failed append.
struct cPlacement {
    int32_t IndexOffset, BodyOffset, HeadersLen, BodyLen, HtmlLen, AttachmentsLen;

    // Snapshot taken before AddLocked changes the message; RestoreTo puts it back after a failure,
    // so the caller's message still points at its old, valid record.
    static cPlacement Of(const cMessage& m)
    {
        return {m.IndexOffset, m.BodyOffset, m.HeadersLen, m.BodyLen, m.HtmlLen, m.AttachmentsLen};
    }
    void RestoreTo(cMessage& m) const
    {
        m.IndexOffset = IndexOffset;
        m.BodyOffset = BodyOffset;
        m.HeadersLen = HeadersLen;
        m.BodyLen = BodyLen;
        m.HtmlLen = HtmlLen;
        m.AttachmentsLen = AttachmentsLen;
    }
};

// A record needs at least RecordMinSize bytes at offset. The sum is taken in 64 bits so an offset
// near the int32 limit cannot wrap. With a 1000-byte file, an offset of 1000 - RecordMinSize
// passes and one byte later fails.
bool CheckRecordOffset(int64_t size, int32_t offset, std::string& error)
{
    if (offset < 0 || offset + static_cast<int64_t>(RecordMinSize) > size) {
        error = "No record at offset " + std::to_string(offset) + " of the index file (" +
                std::to_string(size) + " bytes)";
        return false;
    }
    return true;
}

std::string NotOpen() { return "The store is not open"; }
}

// Only a dot after the last delimiter starts an extension: "News/a.b/grp" becomes
// "News/a.b/grp.mwx", and "a.b.mdx" becomes "a.b.mwx".
std::string BodyFileName(const std::string& indexPath)
{
    const size_t slash = indexPath.rfind(PathDelim);
    const size_t dot = indexPath.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? indexPath.substr(0, dot) : indexPath) + ".mwx";
}

cMailbox::~cMailbox() { CloseFiles(); }

// Sizes are zeroed so a later OpenPair starts from the reopened files' own lengths. FileName_
// keeps the last path.
void cMailbox::CloseFiles()
{
    CloseFile(IndexFd);
    CloseFile(BodyFd);
    IndexSize = BodySize = 0;
}

bool cMailbox::LoadFile(const std::string& path)
{
    return Reported("cMailbox.LoadFile", [&](std::string& error) { return TryLoadFile(path, error); });
}

// An exception thrown on the open path closes both files, so the store is never left half open.
bool cMailbox::TryLoadFile(const std::string& path, std::string& error)
{
    std::lock_guard guard(Lock);
    try {
        return LoadFileLocked(path, error);
    } catch (const std::exception& e) {
        CloseFiles();
        error = e.what();
        return false;
    }
}

bool cMailbox::LoadFileLocked(const std::string& path, std::string& error)
{
    // A compaction cut short after it committed is finished first, so the
    // pair opened is always one whole pair.
    if (!FinishPendingSwitch(path, error) || !OpenPair(path, BodyFileName(path), false, error))
        return false;
    // With the pair locked no compaction of it runs: staged files lying
    // beside it were never committed. The base is read after any switch was
    // finished: finishing one writes the base its journal carries.
    if (!RemoveUncommittedSwitch(path, error) || !ReadArticleNumberBase(path, NumberBase, error)) {
        // Closing here keeps IsOpen false, so a later LoadFile can try again instead of hitting
        // "already open".
        CloseFiles();
        return false;
    }
    return true;
}

bool cMailbox::OpenPair(const std::string& indexPath, const std::string& bodyPath, bool create,
                        std::string& error)
{
    if (IsOpen()) {
        error = "The store is already open on \"" + FileName_ + "\"";
        return false;
    }
    // The chain stops at the first failure. The index file is opened and locked before the body
    // file, and with create both are emptied before their sizes are read.
    const bool opened = (IndexFd = OpenLockedForWriting(indexPath, create, error)) >= 0 &&
                        (BodyFd = OpenLockedForWriting(bodyPath, create, error)) >= 0 &&
                        (!create || (TruncateTo(IndexFd, 0) && TruncateTo(BodyFd, 0))) &&
                        (IndexSize = OpenFileSize(IndexFd, IndexFile, error)) >= 0 &&
                        (BodySize = OpenFileSize(BodyFd, BodyFile, error)) >= 0;
    if (!opened) {
        // Steps that fill no message (the truncations) fall back to an errno-based one.
        if (error.empty()) error = OpenFailure(indexPath, errno);
        CloseFiles();
        return false;
    }
    // A freshly opened file may end in a partial record, so appends must scan the tail again.
    // Openings starts at 0, so the first stamp is 1 and each later open gets a new value.
    TailChecked = false;
    Opening = ++Openings;
    FileName_ = indexPath;
    return true;
}

bool cMailbox::AddMessage(cMessage* msg)
{
    return Reported("cMailbox.AddMessage", [&](std::string& error) {
        std::lock_guard guard(Lock);
        return AddLocked(msg, error);
    });
}

bool cMailbox::AddLocked(cMessage* msg, std::string& error)
{
    if (!IsOpen()) return error = NotOpen(), false;
    // A body block is built from the lists, so they must be loaded.
    if (msg->HasBody == 1 && !msg->HasLists()) {
        error = "The article has a body but its texts are not loaded";
        return false;
    }
    if (!CutIncompleteTailLocked(error)) return false;
    const int64_t indexSize = IndexSize, bodySize = BodySize;
    const cPlacement before = cPlacement::Of(*msg);
    // The clamp keeps the int32 cast from wrapping; a file already at MaxStoreFileSize then fails
    // the size check below.
    msg->IndexOffset = static_cast<int32_t>(std::min(indexSize, MaxStoreFileSize));
    msg->BodyOffset = static_cast<int32_t>(std::min(bodySize, MaxStoreFileSize));
    // The lengths go into the record, so they are computed before encoding.
    ComputeStoredLengths(*msg);
    const std::string record = EncodeIndexRecord(*msg, NumberBase);
    std::string block;
    if (msg->HasBody == 1) AppendBodyBlock(block, *msg);

    bool ok = true;
    if (indexSize + static_cast<int64_t>(record.size()) > MaxStoreFileSize ||
        bodySize + static_cast<int64_t>(block.size()) > MaxStoreFileSize) {
        error = "The store would grow beyond 2147483647 bytes; compact it first";
        ok = false;
    }
    // The body goes first: a record is never written before the block it
    // points to, and a failure cuts both files back to where they were.
    ok = ok && WriteExactly(BodyFd, block.data(), block.size(), bodySize, BodyFile, error) &&
         WriteExactly(IndexFd, record.data(), record.size(), indexSize, IndexFile, error);
    if (!ok) {
        TruncateTo(BodyFd, bodySize);
        TruncateTo(IndexFd, indexSize);
        before.RestoreTo(*msg);
        return false;
    }
    // Sizes move only now, so every earlier exit leaves them matching the files.
    IndexSize += static_cast<int64_t>(record.size());
    BodySize += static_cast<int64_t>(block.size());
    return true;
}

bool cMailbox::EraseMessage(cMessage* msg)
{
    return Reported("cMailbox.EraseMessage", [&](std::string& error) {
        std::lock_guard guard(Lock);
        if (!IsOpen()) return error = NotOpen(), false;
        // The offset is checked first so the identity read never runs past the file.
        if (!CheckRecordOffset(IndexSize, msg->IndexOffset, error)) return false;
        return CheckRecordIdentity(*msg, false, error) && EraseAt(msg->IndexOffset, error);
    });
}

// A record's place is only known to its holders: compaction, or a move of
// the same record by someone else, puts another record (or the middle of
// one) there. Writing through a stale place would damage that record.
bool cMailbox::CheckRecordIdentity(const cMessage& msg, bool mustBeLive, std::string& error)
{
    // Reads the fixed part, takes its block length and, when the whole record fits inside
    // IndexSize, reads it all. Example: offset 100 and block length 50 read RecordMinSize + 50
    // bytes. It counts as whole only when it ends in CRLF and its first byte is 0 or 1.
    const std::string where = "The record at offset " + std::to_string(msg.IndexOffset);
    char fixed[RecordFixedSize];
    if (!ReadExactly(IndexFd, fixed, sizeof fixed, msg.IndexOffset, IndexFile, error)) return false;
    const int32_t blockLength = ReadLE32(fixed + RecordBlockLengthOffset);
    const int64_t end = int64_t{msg.IndexOffset} + int64_t{RecordMinSize} + blockLength;
    std::string record;
    if (blockLength >= 0 && end <= IndexSize) {
        record.resize(static_cast<size_t>(end - msg.IndexOffset));
        if (!ReadExactly(IndexFd, record.data(), record.size(), msg.IndexOffset, IndexFile, error))
            return false;
    }
    cMessage stored;
    const bool whole = !record.empty() && record.ends_with("\r\n") && (fixed[0] == 0 || fixed[0] == 1);
    if (whole) DecodeIndexRecord(record.data(), blockLength, stored, NumberBase);
    if (!whole || stored.MessageID != msg.MessageID) {
        error = where + " of the index file is not the article " + msg.MessageID +
                "; the store changed since it was read (compacted or moved), so nothing was written";
        return false;
    }
    // A first byte other than 0 means erased. ModifyMessage needs a live record; erasing and soft
    // rewrites do not.
    if (mustBeLive && fixed[0] != 0) {
        error = where + " (" + msg.MessageID + ") was erased or moved from this store; nothing was written";
        return false;
    }
    return true;
}

// Also reached straight from ModifyLocked, so it repeats the open and offset checks. Erasing twice
// writes the same byte again.
bool cMailbox::EraseAt(int32_t indexOffset, std::string& error)
{
    if (!IsOpen()) return error = NotOpen(), false;
    if (!CheckRecordOffset(IndexSize, indexOffset, error)) return false;
    const char erased = 1;
    return WriteExactly(IndexFd, &erased, 1, indexOffset + RecordErasedOffset, IndexFile, error);
}

bool cMailbox::ModifyMessage(cMessage* msg)
{
    // Reported is not used here: failedIn is handed down by reference and names the step that
    // failed. ShowFailure runs after the guard's scope closes.
    const char* failedIn = "cMailbox.ModifyMessage";
    std::string error;
    bool ok = false;
    {
        std::lock_guard guard(Lock);
        try {
            ok = ModifyLocked(msg, error, failedIn);
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    if (!ok) ShowFailure(failedIn, error);
    return ok;
}

bool cMailbox::ModifyLocked(cMessage* msg, std::string& error, const char*& failedIn)
{
    // Appending first and erasing second means a failure at any step leaves
    // the old record live: the article is never lost from its store.
    if (!IsOpen()) return error = NotOpen(), false;
    failedIn = "cMailbox.AddMessage";
    // The tail is cut before the sizes below are saved, so a rollback never brings a partial tail
    // back.
    if (!CutIncompleteTailLocked(error)) return false;
    failedIn = "cMailbox.EraseMessage";
    if (!CheckRecordOffset(IndexSize, msg->IndexOffset, error)) return false;
    failedIn = "cMailbox.ModifyMessage";
    if (!CheckRecordIdentity(*msg, true, error)) return false;
    const int64_t indexSize = IndexSize, bodySize = BodySize;
    const cPlacement before = cPlacement::Of(*msg);
    failedIn = "cMailbox.AddMessage";
    if (!AddLocked(msg, error)) return false;
    failedIn = "cMailbox.EraseMessage";
    // When erasing the old record fails, the new copy is truncated away and the sizes and offsets
    // are put back, leaving only the old record live.
    if (EraseAt(before.IndexOffset, error)) return true;
    TruncateTo(BodyFd, bodySize);
    TruncateTo(IndexFd, indexSize);
    IndexSize = indexSize;
    BodySize = bodySize;
    before.RestoreTo(*msg);
    return false;
}

bool cMailbox::ModifyMessage_Soft(cMessage* msg)
{
    return Reported("ModifyMessage_Soft", [&](std::string& error) {
        std::lock_guard guard(Lock);
        if (!IsOpen()) return error = NotOpen(), false;
        if (!CheckRecordOffset(IndexSize, msg->IndexOffset, error)) return false;
        char fixed[RecordFixedSize];
        if (!ReadExactly(IndexFd, fixed, sizeof fixed, msg->IndexOffset, IndexFile, error))
            return false;
        // The stored length is read before the message is re-encoded, to compare with the new
        // record's size.
        const int32_t storedLength = ReadLE32(fixed + RecordBlockLengthOffset);
        if (!CheckRecordIdentity(*msg, false, error)) return false;
        ComputeStoredLengths(*msg);
        const std::string record = EncodeIndexRecord(*msg, NumberBase);
        // A record of another size would spill into the next record or leave a gap, so only an
        // equal total size is rewritten.
        if (storedLength < 0 || record.size() != RecordMinSize + static_cast<size_t>(storedLength)) {
            error = "The texts of the record at offset " + std::to_string(msg->IndexOffset) +
                    " changed length; it cannot be rewritten in place";
            return false;
        }
        // The erased flag on disk stays as it is: an erased record is not
        // brought back by a change of its read flag.
        return WriteExactly(IndexFd, record.data() + 1, record.size() - 1, msg->IndexOffset + 1,
                            IndexFile, error);
    });
}

bool cMailbox::GetFullMessage(cMessage* msg)
{
    return Reported("method cMailbox.GetFullMessage",
                    [&](std::string& error) { return TryGetFullMessage(msg, error); });
}

bool cMailbox::TryGetFullMessage(cMessage* msg, std::string& error)
{
    std::lock_guard guard(Lock);
    return FullMessageLocked(msg, error);
}

bool cMailbox::FullMessageLocked(cMessage* msg, std::string& error)
{
    if (!IsOpen()) return error = NotOpen(), false;
    const int64_t bodySize = BodySize;
    const int64_t span = BodyReadSpan(*msg);
    // The span is checked against BodySize before any bytes are read.
    if (msg->BodyOffset < 0 || msg->BodyOffset + span > bodySize) {
        error = "The body block at offset " + std::to_string(msg->BodyOffset) + " (" +
                std::to_string(span) + " bytes) runs past the end of the body file (" +
                std::to_string(bodySize) + " bytes)";
        return false;
    }
    std::string bytes(static_cast<size_t>(span), '\0');
    if (!ReadExactly(BodyFd, bytes.data(), bytes.size(), msg->BodyOffset, BodyFile, error))
        return false;
    // The lists are replaced only after a full read, so a failed read leaves the old lists in
    // place.
    FreeMessageLists(msg);
    CreateMessageLists(msg);
    DecodeBodyBlock(bytes.data(), *msg);
    return true;
}

bool cMailbox::GetArticlesList(cMessageList& list)
{
    return Reported("cMailbox.GetArticlesList",
                    [&](std::string& error) { return TryGetArticlesList(list, error); });
}

template <class tTake>
bool cMailbox::ListLocked(tTake&& take, std::string& error, int64_t start)
{
    if (!IsOpen()) return error = NotOpen(), false;
    // The scan runs from start to IndexSize. On damage, records taken before it stay with the
    // caller.
    cIndexScanner scanner(IndexFd, IndexSize, cIndexScanner::DefaultBlockSize, start);
    cIndexScanner::cRecord record;
    for (;;) {
        switch (scanner.Next(record, error)) {
        case cIndexScanner::Step::End:
            // Also reached from a nonzero start, since reaching End shows the file ends in a whole
            // record either way.
            TailChecked = true;  // a listing to the end saves the appends' scan
            return true;
        case cIndexScanner::Step::Damaged:
            return false;
        case cIndexScanner::Step::Record:
            break;
        }
        if (!record.Erased) take(record);
    }
}

bool cMailbox::TryGetArticlesList(cMessageList& list, std::string& error)
{
    std::lock_guard guard(Lock);
    return ListMessagesLocked(list, error);
}

bool cMailbox::ListMessagesLocked(cMessageList& list, std::string& error)
{
    return ListLocked(
        [&](const cIndexScanner::cRecord& record) {
            // Each listed message owns the reference NewMessage returned; its IndexOffset is the
            // scanner's offset.
            cMessageRef msg = cMessageRef::Adopt(NewMessage(false));
            msg->IndexOffset = static_cast<int32_t>(record.Offset);
            DecodeIndexRecord(record.Bytes, record.BlockLength, *msg, NumberBase);
            list.push_back(std::move(msg));
        },
        error);
}

bool cMailbox::SetArticleNumberBase(int64_t base)
{
    return Reported("cMailbox.SetArticleNumberBase", [&](std::string& error) {
        std::lock_guard guard(Lock);
        // An unchanged base succeeds without scanning or writing.
        if (base == NumberBase) return true;
        bool numbered = false;
        const bool listed = ListLocked(
            [&](const cIndexScanner::cRecord& record) {
                // Only live records are seen, so erased numbered records do not block a new base.
                numbered = numbered || ReadLE32(record.Bytes + RecordArticleNumberOffset) != 0;
            },
            error);
        if (listed && numbered)
            error = "The store " + FileName_ + " holds numbered articles; its numbers cannot start anew";
        // The base is written to disk before NumberBase changes, so a failed write leaves the old
        // base in use. A closed store fails inside ListLocked.
        if (!listed || numbered || !WriteArticleNumberBase(FileName_, base, error)) return false;
        NumberBase = base;
        return true;
    });
}

bool cMailbox::GetHeaderTable(cHeaderTable& table)
{
    return Reported("cMailbox.GetArticlesList",
                    [&](std::string& error) { return TryGetHeaderTable(table, error); });
}

bool cMailbox::TryGetHeaderTable(cHeaderTable& table, std::string& error)
{
    std::lock_guard guard(Lock);
    // A table that already holds rows must share this base; rows decoded from two bases would mix
    // numbers.
    if (table.Count() > 0 && table.NumberBase() != NumberBase) {
        error = "The listed records of " + FileName_ + " were numbered from another base";
        return false;
    }
    table.SetNumberBase(NumberBase);
    table.ReserveForIndexFile(IndexSize);
    const bool listed = ListLocked(
        [&](const cIndexScanner::cRecord& record) {
            table.AppendStored(record.Bytes, record.BlockLength, static_cast<int32_t>(record.Offset));
        },
        error);
    // A failed listing stores -1 as the end, so a later AppendNewHeaders refuses the table and a
    // full listing is needed.
    table.SetStoreEnd(Opening, listed ? IndexSize : -1);
    return listed;
}

bool cMailbox::AppendNewHeaders(cHeaderTable& table)
{
    std::lock_guard guard(Lock);
    // Example: a table listed to 4000 bytes, with the file now at 4600, scans from 4000 and
    // appends only the records stored since.
    const int64_t start = table.StoreEnd();
    // A rewrite of the pair (a rebase, an ordered insert) opens it anew:
    // the offsets of a table listed before are stale.
    if (!IsOpen() || start < 0 || start > IndexSize || table.StoreOpening() != Opening ||
        table.NumberBase() != NumberBase)
        return false;
    // This method shows no report; the error is dropped and only false is returned.
    std::string error;
    const int32_t before = table.Count();
    const bool listed = ListLocked(
        [&](const cIndexScanner::cRecord& record) {
            table.AppendStored(record.Bytes, record.BlockLength, static_cast<int32_t>(record.Offset));
        },
        error, start);
    // A damage past the old end is for a full listing to report.
    if (!listed) {
        // Rows added by this call are removed, leaving the table as it was.
        table.TruncateTo(before);
        return false;
    }
    // Recording the new end lets the next call continue from here.
    table.SetStoreEnd(Opening, IndexSize);
    return true;
}

bool cMailbox::CreateEmptyMailbox(const std::string& path)
{
    return Reported("CreateEmptyMailbox", [&](std::string& error) {
        // Truncating a pair that a store holds open would pull the files
        // from under it: the lock refuses that, as the sharing mode would.
        for (const std::string& file : {path, BodyFileName(path)}) {
            // Opening with create makes a missing file; the lock fails when any store holds the
            // pair open.
            int fd = OpenLockedForWriting(file, true, error);
            if (fd < 0) return false;
            const bool emptied = TruncateTo(fd, 0);
            CloseFile(fd);
            // errno is read right after the failed truncate, before any other call can change it.
            if (!emptied) return error = OpenFailure(file, errno), false;
        }
        return SyncDirectoryOf(path, error);
    });
}
