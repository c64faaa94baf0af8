/*
 * Replaces a store's index and body files with their compacted staged copies so that an
 * interrupted switch can be completed later. SwitchToStagedPair commits a journal of the expected
 * sizes and the optional new article number base by renaming a draft into place. RollForward then
 * renames each staged file over its live one, writes the base and removes the journal. When the
 * switch is cut short, FinishPendingSwitch finds the journal the next time the store is opened and
 * runs RollForward again. An exclusive flock on the journal keeps a running switch and a finisher
 * from acting at the same time.
 */
#include "store/unitMailboxSwitch.h"

#include "store/unitArticleNumberBase.h"
#include "store/unitMailbox.h"
#include "store/unitStoreFile.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr const char* JournalTag = "Halbrek Tidora compaction";
// This name is used in the write and sync error messages.
constexpr const char* JournalFile = "compaction journal";

std::string JournalDraftName(const std::string& indexPath) { return indexPath + ".journal.new"; }

struct cJournal {
    int64_t IndexSize = -1;
    int64_t BodySize = -1;
    int64_t NewBase = -1;  // -1: the switch keeps the base
};
constexpr const char* BaseTag = "base";

// Closes the descriptor, and with it the journal's lock, however a step ends.
struct cOpenFile {
    int Fd = -1;
    ~cOpenFile() { CloseFile(Fd); }
};

std::string JournalText(const cJournal& journal)
{
    // The journal is the tag line, then a line holding the index and body sizes, such as "1024
    // 2048", then an optional line such as "base 5000".
    std::string text = std::string(JournalTag) + "\r\n" + std::to_string(journal.IndexSize) +
                       " " + std::to_string(journal.BodySize) + "\r\n";
    if (journal.NewBase >= 0)
        text += std::string(BaseTag) + " " + std::to_string(journal.NewBase) + "\r\n";
    return text;
}

bool ReadJournal(int fd, const std::string& path, cJournal& journal, std::string& error)
{
    // The buffer is zero-filled and at most 159 bytes are read, so the text always ends with a
    // zero byte for strncmp and sscanf.
    char text[160] = {};
    const ssize_t got = pread(fd, text, sizeof text - 1, 0);
    const size_t tagLength = std::strlen(JournalTag);
    // Spaces in the format also skip the CR LF line ends. fields counts how many numbers were
    // read.
    const std::string baseFormat = " %" SCNd64 " %" SCNd64 " " + std::string(BaseTag) + " %" SCNd64;
    const int fields =
        got > 0 && std::strncmp(text, JournalTag, tagLength) == 0
            ? std::sscanf(text + tagLength, baseFormat.c_str(), &journal.IndexSize, &journal.BodySize,
                          &journal.NewBase)
            : 0;
    // A journal of a plain compaction has no base line; a base line that
    // does not read is damage, not its absence.
    const bool plain = fields == 2 && std::strstr(text + tagLength, BaseTag) == nullptr;
    if (plain) journal.NewBase = -1;
    // When a base line is present, the base must be 0 or above.
    const bool baseOk = plain || (fields == 3 && journal.NewBase >= 0);
    if (baseOk && journal.IndexSize >= 0 && journal.BodySize >= 0) return true;
    error = "The compaction journal \"" + path + "\" is damaged; the store is left as it is";
    return false;
}

// Renames each staged file still there over its live file (one that is
// gone was renamed before a crash), then drops the journal.
bool RollForward(const std::string& indexPath, const cJournal& journal, std::string& error)
{
    // The index is renamed before the body file.
    const std::pair<std::string, int64_t> files[] = {{indexPath, journal.IndexSize},
                                                     {BodyFileName(indexPath), journal.BodySize}};
    for (const auto& [live, size] : files) {
        const std::string staged = StagedFileName(live);
        struct stat st {};
        // A missing staged file was already renamed by an earlier run, so it is skipped.
        if (stat(staged.c_str(), &st) != 0) {
            if (errno == ENOENT) continue;
            error = OpenFailure(staged, errno);
            return false;
        }
        // A staged file of any other size than the journal names is not renamed.
        if (st.st_size != size) {
            error = "The compacted file \"" + staged + "\" holds " + std::to_string(st.st_size) +
                    " bytes, not the " + std::to_string(size) + " its journal names";
            return false;
        }
        if (!RenameFile(staged, live, error)) return false;
    }
    // The renames are made durable before the base is written. The journal is removed last, so a
    // crash before that point leads to a rerun that renames nothing and writes the base again.
    return SyncDirectoryOf(indexPath, error) &&
           (journal.NewBase < 0 || WriteArticleNumberBase(indexPath, journal.NewBase, error)) &&
           RemoveFile(SwitchJournalName(indexPath), error) && SyncDirectoryOf(indexPath, error);
}

// Writes the journal under a draft name and renames it into place: the
// rename is the moment the switch is decided. The lock stays with out.
bool CommitJournal(const std::string& indexPath, const cJournal& journal, cOpenFile& out,
                   std::string& error)
{
    const std::string path = SwitchJournalName(indexPath), draft = JournalDraftName(indexPath);
    // A leftover draft is removed first, since O_EXCL would refuse to create over it.
    if (!RemoveFile(draft, error)) return false;
    out.Fd = open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out.Fd < 0) {
        error = OpenFailure(draft, errno);
        return false;
    }
    const std::string text = JournalText(journal);
    // The lock is taken before the rename, so a finisher's non-blocking flock on the journal fails
    // while this switch runs. The lock belongs to the open descriptor and stays with it across the
    // rename.
    if (flock(out.Fd, LOCK_EX) == 0 &&
        WriteExactly(out.Fd, text.data(), text.size(), 0, JournalFile, error) &&
        SyncFile(out.Fd, JournalFile, error) && RenameFile(draft, path, error))
        return true;
    // A failed flock sets no error text, so errno is reported instead.
    if (error.empty()) error = OpenFailure(draft, errno);
    std::string ignored;
    // The removal's own error is dropped so that the first failure is the one reported.
    RemoveFile(draft, ignored);
    return false;
}
}  // namespace

std::string StagedFileName(const std::string& file) { return file + ".compacted"; }

std::string SwitchJournalName(const std::string& indexPath) { return indexPath + ".journal"; }

bool FinishPendingSwitch(const std::string& indexPath, std::string& error)
{
    const std::string path = SwitchJournalName(indexPath);
    cOpenFile journalFile;
    journalFile.Fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (journalFile.Fd < 0) {
        // With no journal there is nothing pending.
        if (errno == ENOENT) return true;
        error = OpenFailure(path, errno);
        return false;
    }
    // Non-blocking, so a switch that is still running makes the store report itself as being
    // compacted instead of waiting.
    if (flock(journalFile.Fd, LOCK_EX | LOCK_NB) != 0) {
        error = "Cannot open file \"" + indexPath + "\". The store is being compacted";
        return false;
    }
    // A compaction that finished while we waited has removed its journal.
    struct stat st {};
    // A link count of 0 means the journal was unlinked after it was opened here. That switch is
    // already complete.
    if (fstat(journalFile.Fd, &st) == 0 && st.st_nlink == 0) return true;
    cJournal journal;
    return ReadJournal(journalFile.Fd, path, journal, error) &&
           RollForward(indexPath, journal, error);
}

bool RemoveUncommittedSwitch(const std::string& indexPath, std::string& error)
{
    // Stops at the first removal that fails.
    return RemoveFile(StagedFileName(indexPath), error) &&
           RemoveFile(StagedFileName(BodyFileName(indexPath)), error) &&
           RemoveFile(JournalDraftName(indexPath), error);
}

bool SwitchToStagedPair(const std::string& indexPath, int64_t indexSize, int64_t bodySize,
                        int64_t newBase, std::string& error)
{
    const cJournal journal{indexSize, bodySize, newBase};
    cOpenFile journalFile;
    if (!CommitJournal(indexPath, journal, journalFile, error)) return false;
    // The journal's rename is made durable before any staged file replaces a live one.
    if (SyncDirectoryOf(indexPath, error) && RollForward(indexPath, journal, error)) return true;
    // Once the journal is committed, a failure leaves it in place for FinishPendingSwitch to
    // complete.
    error += "; the compaction is finished when the store is next opened";
    return false;
}
