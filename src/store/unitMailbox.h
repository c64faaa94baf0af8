#pragma once
// cMailbox: one folder's message store, an index file (".mdx", one record per
// article) and a body file (".mwx", the article texts) side by side. Both are
// append-only logs: erasing flips one byte, modifying appends a new record,
// and only compaction gives space back.
//
// Every operation holds the store's own mutex, so the UI thread and a task
// thread may share one store. Failures are reported (a modal "Error" box
// through the platform) after the mutex is let go, and the operation returns
// false.

#include "model/unitArticle.h"
#include "store/unitHeaderTable.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The records a listing appends to: each holds the reference NewMessage gave.
using cMessageList = std::vector<cMessageRef>;

// The body file that pairs with an index file: the path with its last
// extension replaced by ".mwx" (alt.test.mdx -> alt.test.mwx).
std::string BodyFileName(const std::string& indexPath);

class cMailbox {
public:
    cMailbox() = default;
    virtual ~cMailbox();
    cMailbox(const cMailbox&) = delete;
    cMailbox& operator=(const cMailbox&) = delete;

    // Opens an existing pair for reading and writing. Only one store in any
    // process may hold a pair open at a time (an exclusive advisory lock on
    // each file); others may still read the files. A compaction that a
    // crash cut short is finished or undone first (unitMailboxSwitch.h).
    bool LoadFile(const std::string& path);
    // Appends the record (and its body block when HasBody is 1; the four
    // lists must then be present). Sets IndexOffset, BodyOffset and the four
    // stored lengths. On failure both files keep their old length.
    bool AddMessage(cMessage* msg);
    // Marks the record at IndexOffset erased (one byte).
    //
    // This, ModifyMessage and ModifyMessage_Soft first check that the record
    // at IndexOffset is still the article (the same message id): a holder's
    // offset goes stale when the store is compacted or the record moved, and
    // writing through it would damage another record. A stale one is
    // refused with a report and nothing is written.
    bool EraseMessage(cMessage* msg);
    // Appends the record anew and erases the old one; on failure the old
    // record stays as it was. An erased old record is refused: it was
    // deleted or moved, and rewriting it would bring it back.
    bool ModifyMessage(cMessage* msg);
    // Rewrites the record in place: only for changes of fixed-width fields
    // (the read flag). Refuses when the texts no longer have their stored
    // length, and never revives an erased record.
    bool ModifyMessage_Soft(cMessage* msg);
    // AddMessage for many records in one append per file: the fast path for
    // fetched headers. On failure both files keep their old length and no
    // record of the batch is stored.
    bool AddMessages(const std::vector<cMessage*>& msgs);
    // Appends index records made by AppendIndexRecord for articles without a
    // body (HasBody 0), as AddMessages would store them: their BodyOffset is
    // set here, to the body file's size. Records that are not whole, or that
    // claim a body, are refused and nothing is written; on failure the index
    // file keeps its old length.
    // The records must have been made with this store's ArticleNumberBase;
    // made with another base they are refused.
    bool AddHeaderRecords(std::string& records, int64_t numberBase);
    // The article numbers of the live records, in file order. A crash in the
    // middle of an append can leave part of one record at the end of the
    // index file; with cutIncompleteTail that part is cut off (the record
    // was never stored). Other damage: false, with the numbers before it.
    bool GetArticleNumbers(std::vector<int64_t>& numbers, bool cutIncompleteTail);

    // What the store adds to its 32-bit stored article numbers (see
    // unitMailboxRecord.h), read with the pair from unitArticleNumberBase.h.
    int64_t ArticleNumberBase() const;
    // Chooses the base of a store that holds no numbered record yet (the
    // first fetch into a group): written to the settings, then used. A store
    // that holds numbered records is refused with a report; they would read
    // as other numbers.
    bool SetArticleNumberBase(int64_t base);
    // Renumbers a store whose records no longer fit the window of numbers
    // a fetch needs: the live records go, in file order, into a pair whose
    // numbers are relative to newBase, through the compaction's journalled
    // switch; records numbered below dropBelow (expired on the server) are
    // left out. A record that cannot be stored relative to newBase refuses
    // the whole rebase with a report, and nothing changes. Held by a compose
    // window: refused as compaction is. The store stays open throughout;
    // record offsets held by others are stale afterwards, as after a
    // compaction.
    bool RebaseArticleNumbers(int64_t newBase, int64_t dropBelow);
    // Puts header records (made by AppendIndexRecord with numberBase, as
    // AddHeaderRecords takes them, in any order) among the live records so
    // that the pair holds them all in article-number order (unnumbered
    // records last), as one append of them all in that order would have
    // left it. The pair is rewritten through the compaction's journalled
    // switch, numbered relative to numberBase, which becomes the store's
    // base: older articles can reach below the old one. Held records keep
    // their bytes (read flags, bodies) but for number and body offset; a
    // record whose number is held already is left out; erased records and
    // dead body blocks go. inserted counts the records put in. Refused with
    // a report, and nothing changed, for damaged records, a held record
    // that cannot be numbered from numberBase, or a hold by a compose
    // window. Record offsets held by others are stale afterwards.
    bool InsertHeaderRecords(const std::vector<std::string_view>& batches, int64_t numberBase,
                             int64_t& inserted);
    // A crash in the middle of an append can leave part of a record at the
    // end of the index file, which would hide every record appended after
    // it. Every append cuts such a tail first (once per opening); this does
    // it at once. Damage elsewhere is refused with a report: records added
    // behind it could never be listed.
    bool CutIncompleteTail();
    // Gives the record new lists filled from its body block.
    bool GetFullMessage(cMessage* msg);
    // Appends one new record (without lists) per live record, in file order.
    // A damaged file lists the records before the damage and returns false.
    bool GetArticlesList(cMessageList& list);
    // The same records appended to a compact header table, for the views.
    bool GetHeaderTable(cHeaderTable& table);
    // Appends the records stored since the table was listed (past its
    // StoreEnd); false, with nothing appended, when the table was not
    // listed from this store's whole file or the file is shorter now.
    bool AppendNewHeaders(cHeaderTable& table);

    // Path of the index file, set by a successful LoadFile.
    const std::string& FileName() const { return FileName_; }
    bool IsOpen() const { return IndexFd >= 0; }

    // Creates the pair, or truncates it to zero length.
    static bool CreateEmptyMailbox(const std::string& path);
    // Rewrites the pair without erased records and dead body blocks, through
    // a staged pair beside it and a journalled switch: a crash at any point
    // leaves the old pair or the new one, and the next LoadFile finishes a
    // switch that was decided. The pair must not be open, and no compose
    // window may hold it (StoreHeldForEditing): that is refused with a
    // report naming the folder.
    static bool CompactMailbox(const std::string& path);

    // The same operations without the report: false with the failure's
    // message in error. The registry opens stores with this so that it never
    // shows a message box while holding its own lock.
    bool TryLoadFile(const std::string& path, std::string& error);
    // A worker that must never wait on the UI thread (a body search) reads
    // with these.
    bool TryGetFullMessage(cMessage* msg, std::string& error);
    bool TryGetArticlesList(cMessageList& list, std::string& error);
    bool TryGetHeaderTable(cHeaderTable& table, std::string& error);

private:
    friend class cReadFlagWriter;
    bool LoadFileLocked(const std::string& path, std::string& error);
    // Opens (with create: creates or empties) the two files as this
    // store's pair, without looking for a pending switch.
    bool OpenPair(const std::string& indexPath, const std::string& bodyPath, bool create,
                  std::string& error);
    static bool CompactLocked(cMailbox& source, const std::string& path);
    bool RebaseLocked(int64_t newBase, int64_t dropBelow, std::string& error);
    // Writes this store's live records into the staged pair at path's side,
    // numbered relative to newBase and without those below dropBelow; the
    // staged sizes are returned for the journal.
    bool StageLocked(int64_t newBase, int64_t dropBelow, int64_t& indexSize, int64_t& bodySize,
                     std::string& error);
    // Refuses a rewrite of a pair a compose window holds.
    bool CheckNotEdited(const char* rewrite, std::string& error) const;
    // Switches to the staged pair (flushed, of the sizes given) and opens
    // the new pair in place of the old; newBase as SwitchToStagedPair takes it.
    bool SwitchLocked(int64_t indexSize, int64_t bodySize, int64_t newBase, std::string& error);
    bool InsertLocked(const std::vector<std::string_view>& batches, int64_t numberBase,
                      int64_t& inserted, std::string& error);
    bool AddLocked(cMessage* msg, std::string& error);
    bool FullMessageLocked(cMessage* msg, std::string& error);
    bool ListMessagesLocked(cMessageList& list, std::string& error);
    bool CutIncompleteTailLocked(std::string& error);
    bool CutTailAt(int64_t end, std::string& damage);
    bool EraseAt(int32_t indexOffset, std::string& error);
    // The record at msg's IndexOffset is msg's article (and, with
    // mustBeLive, not erased); false with the reason otherwise.
    bool CheckRecordIdentity(const cMessage& msg, bool mustBeLive, std::string& error);
    bool ModifyLocked(cMessage* msg, std::string& error, const char*& failedIn);
    // Calls take(record) for each live record, in file order.
    template <class tTake>
    bool ListLocked(tTake&& take, std::string& error, int64_t start = 0);
    void CloseFiles();

    mutable std::mutex Lock;
    int IndexFd = -1;   // the IndexStream of the design
    int BodyFd = -1;    // the BodyStream
    // Sizes of the open files. The pair's lock keeps every other writer out,
    // so they change only through this store.
    int64_t IndexSize = 0;
    int64_t BodySize = 0;
    // Whether the index file is known to end with a whole record.
    bool TailChecked = false;
    // Set anew by each opening of a pair, unique within the process: a
    // header table listed from another opening (before a rewrite) is stale.
    uint64_t Opening = 0;
    int64_t NumberBase = 0;
    std::string FileName_;
};
