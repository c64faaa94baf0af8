/*
 * Places files into the downloads folder without overwriting anything or following a link.
 * SafeDownloadPath turns a name into a path through UniqueDownloadPath and rejects any result that
 * does not lie directly in the folder. cNewFile creates that path exclusively, gathers writes into
 * 1 MiB blocks, and unlinks the file in its destructor unless Commit succeeded. MoveIntoDownloads
 * publishes a finished file by hard link through the replaceable LinkFileForDownloads. It retries
 * when the name is taken and otherwise falls back to a synced copy.
 */
#include "decode/unitDownloadFile.h"

#include "model/unitAppPaths.h"
#include "model/unitNewsUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

// The system link(2) by default; tests swap in another function to force the copy path.
tLinkFile LinkFileForDownloads = &::link;

namespace {
constexpr size_t WriteBlock = 1 << 20;
// Bounds the retries when each fresh name is taken before link reaches it.
constexpr int MaxNameAttempts = 100;

// "." and ".." name folders, not files.
bool OnlyDots(const std::string& name) { return name.find_first_not_of('.') == std::string::npos; }

// Copies `from` into a new file for `name`; the new file is synced before
// `from` goes, so a crash in between leaves two copies rather than none.
std::string CopyIntoDownloads(const std::string& from, const std::string& name)
{
    // Closes the source descriptor on every way out, including throws from cNewFile or Write.
    struct cInput {
        int Fd;
        ~cInput() { if (Fd >= 0) ::close(Fd); }
    } input{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
    if (input.Fd < 0) throw cDownloadFileError("Cannot open " + from + ": " + std::strerror(errno));
    cNewFile file(SafeDownloadPath(name));
    std::unique_ptr<char[]> block(new char[WriteBlock]);
    for (;;) {
        const ssize_t n = ::read(input.Fd, block.get(), WriteBlock);
        // On a read error other than EINTR, the throw runs cNewFile's destructor, which removes
        // the partial copy while `from` stays.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw cDownloadFileError("Cannot read " + from + ": " + std::strerror(errno));
        if (n == 0) break;
        file.Write(std::string_view(block.get(), static_cast<size_t>(n)));
    }
    file.Commit(true);
    ::unlink(from.c_str());
    return file.Path();
}
}  // namespace

std::string MoveIntoDownloads(const std::string& from, const std::string& name)
{
    // Each attempt asks SafeDownloadPath again, so a name that another writer claimed since the
    // last try yields a new candidate.
    for (int attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        const std::string target = SafeDownloadPath(name);
        // link fails with EEXIST instead of replacing an existing target, so a success means the
        // name was free.
        if (LinkFileForDownloads(from.c_str(), target.c_str()) == 0) {
            ::unlink(from.c_str());
            return target;
        }
        // A name taken meanwhile: the next free one. Anything else (another
        // file system, no hard links there): a copy, which never overwrites.
        if (errno != EEXIST) return CopyIntoDownloads(from, name);
    }
    throw cDownloadFileError("No free name for \"" + name + "\" in the downloads folder");
}

std::string BareFileName(const std::string& path)
{
    const size_t sep = path.rfind('/');
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string SafeDownloadPath(const std::string& name)
{
    const std::string path = UniqueDownloadPath(name);
    const std::string folder = AppPaths().DownloadsDir;
    // `bare` is the path with the folder prefix cut off; the min keeps substr from throwing when
    // the path is shorter than the folder.
    const std::string bare = path.substr(std::min(path.size(), folder.size()));
    const bool inside = path.compare(0, folder.size(), folder) == 0 && !bare.empty() &&
                        path.find('\0') == std::string::npos &&
                        bare.find('/') == std::string::npos && !OnlyDots(bare);
    if (!inside) throw cDownloadFileError("The name " + name + " cannot be used in the downloads folder.");
    return path;
}

cNewFile::cNewFile(std::string path) : Path_(std::move(path))
{
    // O_EXCL fails if anything exists at the path, including a dangling symlink; O_NOFOLLOW
    // refuses a symlink as the last component.
    Fd_ = ::open(Path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (Fd_ < 0) throw cDownloadFileError("Cannot create " + Path_ + ": " + std::strerror(errno));
}

cNewFile::~cNewFile()
{
    if (Fd_ >= 0) ::close(Fd_);
    // Any throw before Commit finished ends here and removes the half-written file.
    if (!Committed_) ::unlink(Path_.c_str());
}

void cNewFile::Write(std::string_view data)
{
    // If the buffer would grow past a block, it is written out first. Example: with 900 KiB
    // buffered and 200 KiB coming, 1100 KiB exceeds 1024 KiB, so the 900 KiB is flushed and the
    // 200 KiB is buffered. Data of a block or more bypasses the buffer.
    if (Buffer_.size() + data.size() > WriteBlock) Flush();
    if (data.size() >= WriteBlock)
        WriteAll(data);
    else
        Buffer_.append(data);
}

void cNewFile::WriteLine(std::string_view line)
{
    Write(line);
    Write("\r\n");
}

void cNewFile::Flush()
{
    WriteAll(Buffer_);
    Buffer_.clear();
}

void cNewFile::WriteAll(std::string_view data)
{
    while (!data.empty()) {
        // write may take only part of the data, so the loop drops what was written and goes on. A
        // zero return counts as failure, so the loop cannot spin.
        const ssize_t n = ::write(Fd_, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail("write");
        data.remove_prefix(static_cast<size_t>(n));
    }
}

void cNewFile::Commit(bool durable)
{
    Flush();
    if (durable && ::fdatasync(Fd_) != 0) Fail("sync");
    // Fd_ is cleared before close so the destructor never closes it a second time. Committed_ is
    // set only after close succeeds, so a failed close still leaves the file to be unlinked.
    const int fd = Fd_;
    Fd_ = -1;
    if (::close(fd) != 0) Fail("close");
    Committed_ = true;
}

void cNewFile::Fail(const char* what)
{
    throw cDownloadFileError(std::string("Cannot ") + what + " " + Path_ + ": " + std::strerror(errno));
}
