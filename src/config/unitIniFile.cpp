/*
 * Reads and writes settings files through one parsed document per file, shared by every cIniFile
 * on that path. Reads go through WithText, which locks the document and rereads the file only when
 * its identity on disk changed. Writes go through Edit: it takes the document lock and the
 * writers' lock, rereads, applies the change to a copy, and replaces the file. A failed write
 * stores the error and calls the optional reporter; a failed read keeps the last parsed text and
 * stores the error.
 */
#include "config/unitIniFile.h"

#include "config/unitIniText.h"
#include "config/unitSafeFileWrite.h"
#include "model/unitArticleNumber.h"
#include "model/unitUtils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Settings files are a few kilobytes; anything past this is not one of ours.
constexpr off_t MaxIniFileSize = 16 * 1024 * 1024;

// What tells one version of the file from another: every rewrite renames a
// new file into place, so the inode changes; size and times catch editors
// that write in place.
struct cFileIdentity {
    // A default identity stands for a file that was not there; two such identities compare equal.
    bool Exists = false;
    dev_t Dev = 0;
    ino_t Ino = 0;
    off_t Size = 0;
    timespec MTime{};
    timespec CTime{};

    static cFileIdentity Of(const struct stat& st)
    {
        return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    bool operator==(const cFileIdentity& o) const
    {
        return Exists == o.Exists && Dev == o.Dev && Ino == o.Ino && Size == o.Size &&
               MTime.tv_sec == o.MTime.tv_sec && MTime.tv_nsec == o.MTime.tv_nsec &&
               CTime.tv_sec == o.CTime.tv_sec && CTime.tv_nsec == o.CTime.tv_nsec;
    }
};

std::string ErrnoText() { return std::strerror(errno); }

// Retries reads interrupted by a signal. A file that shrank after fstat ends at end of file and
// keeps what was read; a read error returns false with errno left for ErrnoText.
bool ReadWholeFile(int fd, off_t size, std::string& bytes)
{
    bytes.resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return true;
}

} // namespace

// The parsed content of one file, shared by every cIniFile open on it.
class cIniDocument {
public:
    explicit cIniDocument(std::string path) : Path(std::move(path)) {}

    // Guards Text, Identity and Loaded, and also each owning cIniFile's LastErrorText.
    std::mutex Lock;
    const std::string Path;
    cIniText Text;

    // Brings Text up to date with the disk. False when the file is there
    // but cannot be read; Text then keeps what was last read.
    bool Refresh(std::string& error);
    bool Rewrite(const cIniText& changed, std::string& error);

private:
    bool Load(std::string& error);

    bool Loaded = false;
    cFileIdentity Identity;
};

bool cIniDocument::Refresh(std::string& error)
{
    struct stat st {};
    if (stat(Path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            error = "Unable to read " + Path + " (" + ErrnoText() + ")";
            return false;
        }
        // A missing file reads as empty text, not as an error. Text is reset on the first look and
        // when the file existed at the last one.
        if (!Loaded || Identity.Exists) Text = cIniText();
        Loaded = true;
        Identity = {};
        return true;
    }
    // Any change of device, inode, size or either time rereads the whole file.
    if (Loaded && Identity == cFileIdentity::Of(st)) return true;
    return Load(error);
}

bool cIniDocument::Load(std::string& error)
{
    const int fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    std::string bytes;
    // The identity comes from the open descriptor, not the path, so it belongs to the bytes
    // actually read even if the file is replaced between Refresh's stat and the open.
    bool ok = fd >= 0 && fstat(fd, &st) == 0;
    // Directories, devices and files over 16 MiB are refused before any read; on every failure
    // Text, Identity and Loaded keep their earlier values.
    if (ok && !S_ISREG(st.st_mode))
        error = "Unable to read " + Path + " (not a plain file)";
    else if (ok && st.st_size > MaxIniFileSize)
        error = "Unable to read " + Path + " (the file is too large)";
    else if (!ok || !ReadWholeFile(fd, st.st_size, bytes))
        error = "Unable to read " + Path + " (" + ErrnoText() + ")";
    else {
        Text.Parse(bytes);
        Identity = cFileIdentity::Of(st);
        Loaded = true;
    }
    if (fd >= 0) close(fd);
    return error.empty();
}

bool cIniDocument::Rewrite(const cIniText& changed, std::string& error)
{
    const std::string bytes = changed.Serialize();
    // Identical content is not rewritten, which leaves the file and its identity alone. With no
    // file and nothing to write, no empty file is created.
    if (bytes == Text.Serialize() && (Identity.Exists || bytes.empty())) return true;
    if (!WriteFileReplacing(Path, bytes, error)) return false;
    Text = changed;
    struct stat st {};
    // Taken after the replacement so the next Refresh does not reread this write. If stat fails,
    // the identity is empty and the next Refresh reloads.
    Identity = stat(Path.c_str(), &st) == 0 ? cFileIdentity::Of(st) : cFileIdentity{};
    return true;
}

namespace {

// One document per file in the process, so that two objects on one file
// never overwrite each other's changes.
std::shared_ptr<cIniDocument> SharedDocument(const std::string& fileName)
{
    static std::mutex lock;
    // Weak pointers let a document go when its last cIniFile does; expired entries are purged on
    // each call.
    static std::map<std::string, std::weak_ptr<cIniDocument>> documents;
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(fileName, ec);
    // "dir/../Settings.ini" and "Settings.ini" in the same directory share one document. When the
    // absolute path cannot be formed, the name as given is the key.
    const std::string key = ec ? fileName : path.lexically_normal().string();
    std::lock_guard guard(lock);
    std::erase_if(documents, [](const auto& entry) { return entry.second.expired(); });
    // operator[] inserts an empty pointer for a new key, and lock() of that gives null.
    if (auto doc = documents[key].lock()) return doc;
    auto doc = std::make_shared<cIniDocument>(key);
    documents[key] = doc;
    return doc;
}

} // namespace

cIniFile::cIniFile(const std::string& fileName)
    : Path(fileName), Doc(SharedDocument(fileName))
{
}

cIniFile::~cIniFile() = default;

void cIniFile::WithText(const std::function<void(const cIniText&)>& use) const
{
    std::lock_guard guard(Doc->Lock);
    std::string error;
    // A read failure does not stop the read: the callback gets the last text, and LastError says
    // why it may be stale.
    if (!Doc->Refresh(error)) LastErrorText = error;
    use(Doc->Text);
}

bool cIniFile::Edit(const std::string& operation, const std::function<void(cIniText&)>& change)
{
    std::string error;
    {
        std::lock_guard guard(Doc->Lock);
        // Read anew under the writers' lock: another program's change since
        // the last read is kept, not written over.
        cSettingsWriteLock writers;
        // The writers' lock comes before the reread, so another program's change made up to that
        // moment is in the copy.
        if (writers.Take(Doc->Path, error) && Doc->Refresh(error)) {
            // The change goes to a copy, so a failed rewrite leaves Text matching the disk.
            cIniText changed = Doc->Text;
            change(changed);
            if (Doc->Rewrite(changed, error)) return true;
        }
    }
    // Reported outside the lock: the report may wait for the UI thread,
    // which may be waiting to read this file.
    return Fail(operation, error);
}

// Stores the message under the lock, then reports without it.
bool cIniFile::Fail(const std::string& operation, const std::string& message)
{
    {
        std::lock_guard guard(Doc->Lock);
        LastErrorText = message;
    }
    if (Reporter) Reporter(operation, message);
    return false;
}

std::string cIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const
{
    std::string result = def;
    WithText([&](const cIniText& text) {
        if (const std::string* value = text.Find(section, key)) result = *value;
    });
    return result;
}

int32_t cIniFile::ReadInteger(const std::string& section, const std::string& key,
                              int32_t def) const
{
    int32_t value = def;
    // A missing, empty or non-numeric value gives def: "abc" reads as def.
    return TryStrToInt(ReadString(section, key, ""), value) ? value : def;
}

int64_t cIniFile::ReadInt64(const std::string& section, const std::string& key, int64_t def) const
{
    int64_t value = def;
    return TryStrToInt64(ReadString(section, key, ""), value) ? value : def;
}

bool cIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const
{
    // Any nonzero number is true ("2" included); text such as "yes" is no number and gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool cIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value)
{
    // Checked before Edit, so an unstorable value never takes the writers' lock or touches the
    // file.
    const std::string problem = cIniText::CheckStorable(section, key, value);
    if (!problem.empty()) return Fail("cIniFile.WriteString", problem);
    return Edit("cIniFile.WriteString", [&](cIniText& text) { text.Set(section, key, value); });
}

bool cIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value)
{
    return WriteString(section, key, std::to_string(value));
}

bool cIniFile::WriteInt64(const std::string& section, const std::string& key, int64_t value)
{
    return WriteString(section, key, std::to_string(value));
}

bool cIniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    return WriteString(section, key, value ? "1" : "0");
}

bool cIniFile::WriteValues(const std::string& section, const cIniValues& values)
{
    // Every pair is checked before any is written, so the batch is written whole or not at all.
    for (auto& [key, value] : values) {
        const std::string problem = cIniText::CheckStorable(section, key, value);
        if (!problem.empty()) return Fail("cIniFile.WriteValues", problem);
    }
    return Edit("cIniFile.WriteValues", [&](cIniText& text) {
        for (auto& [key, value] : values) text.Set(section, key, value);
    });
}

bool cIniFile::ReplaceSection(const std::string& section, const cIniValues& values)
{
    // The section name is checked alone with a placeholder key, so an empty list still validates
    // it.
    std::string problem = cIniText::CheckStorable(section, "key", "");
    for (auto& [key, value] : values)
        if (problem.empty()) problem = cIniText::CheckStorable(section, key, value);
    if (!problem.empty()) return Fail("cIniFile.ReplaceSection", problem);
    return Edit("cIniFile.ReplaceSection",
                [&](cIniText& text) { text.ReplaceSection(section, values); });
}

bool cIniFile::EraseSection(const std::string& section)
{
    return Edit("cIniFile.EraseSection", [&](cIniText& text) { text.Erase(section); });
}

bool cIniFile::DeleteKey(const std::string& section, const std::string& key)
{
    return Edit("cIniFile.DeleteKey", [&](cIniText& text) { text.DeleteKey(section, key); });
}

bool cIniFile::SectionExists(const std::string& section) const
{
    bool exists = false;
    WithText([&](const cIniText& text) { exists = text.HasSection(section); });
    return exists;
}

bool cIniFile::ValueExists(const std::string& section, const std::string& key) const
{
    bool exists = false;
    WithText([&](const cIniText& text) { exists = text.Find(section, key) != nullptr; });
    return exists;
}

cStringList cIniFile::ReadSection(const std::string& section) const
{
    cStringList keys;
    WithText([&](const cIniText& text) { keys = text.Keys(section); });
    return keys;
}

cIniValues cIniFile::ReadSectionValues(const std::string& section) const
{
    cIniValues values;
    WithText([&](const cIniText& text) { values = text.Values(section); });
    return values;
}

cStringList cIniFile::ReadSections() const
{
    cStringList sections;
    WithText([&](const cIniText& text) { sections = text.Sections(); });
    return sections;
}

std::string cIniFile::LastError() const
{
    std::lock_guard guard(Doc->Lock);
    return LastErrorText;
}

void cIniFile::SetFailureReporter(cFailureReporter reporter) { Reporter = std::move(reporter); }

std::string cIniFile::Text() const
{
    std::string bytes;
    WithText([&](const cIniText& text) { bytes = text.Serialize(); });
    return bytes;
}
