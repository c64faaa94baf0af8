#include "store/unitStoreFile.h"

#include "config/unitSafeFileWrite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string Failure(const char* doing, const char* what, int errorNumber)
{
    return std::string(doing) + " the " + what + ": " + std::strerror(errorNumber);
}
}

std::string OpenFailure(const std::string& path, int errorNumber)
{
    return "Cannot open file \"" + path + "\". " + std::strerror(errorNumber);
}

int64_t OpenFileSize(int fd, const char* what, std::string& error)
{
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        error = Failure("Cannot get the size of", what, errno);
        return -1;
    }
    return st.st_size;
}

int64_t FileSizeOf(const std::string& path, std::string& error)
{
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) return st.st_size;
    error = OpenFailure(path, errno);
    return -1;
}

bool ReadExactly(int fd, void* buffer, size_t n, int64_t offset, const char* what,
                 std::string& error)
{
    auto* p = static_cast<char*>(buffer);
    while (n > 0) {
        const ssize_t got = pread(fd, p, n, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = Failure("Cannot read", what, errno);
            return false;
        }
        if (got == 0) {
            error = std::string("Unexpected end of the ") + what + " at offset " +
                    std::to_string(offset);
            return false;
        }
        p += got;
        n -= static_cast<size_t>(got);
        offset += got;
    }
    return true;
}

bool WriteExactly(int fd, const void* buffer, size_t n, int64_t offset, const char* what,
                  std::string& error)
{
    const auto* p = static_cast<const char*>(buffer);
    if (n > 0) FileStep("write");
    while (n > 0) {
        const ssize_t put = pwrite(fd, p, n, offset);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            error = Failure("Cannot write to", what, put < 0 ? errno : EIO);
            return false;
        }
        p += put;
        n -= static_cast<size_t>(put);
        offset += put;
    }
    return true;
}

bool TruncateTo(int fd, int64_t size)
{
    FileStep("truncate");
    for (;;) {
        if (ftruncate(fd, size) == 0) return true;
        if (errno != EINTR) return false;
    }
}

int OpenLockedForWriting(const std::string& path, bool create, std::string& error)
{
    const int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0);
    const int fd = open(path.c_str(), flags, 0600);
    if (fd < 0) {
        error = OpenFailure(path, errno);
        return -1;
    }
    // Exactly 0600 whatever the umask: the store holds the user's mail.
    if (create) fchmod(fd, S_IRUSR | S_IWUSR);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK
                    ? "Cannot open file \"" + path + "\". The file is in use by another store"
                    : OpenFailure(path, errno);
        close(fd);
        return -1;
    }
    return fd;
}

void CloseFile(int& fd)
{
    if (fd >= 0) close(fd);
    fd = -1;
}

bool SyncFile(int fd, const char* what, std::string& error)
{
    FileStep("fsync");
    if (fsync(fd) == 0) return true;
    error = Failure("Cannot flush", what, errno);
    return false;
}

bool SyncPath(const std::string& path, std::string& error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = OpenFailure(path, errno);
        return false;
    }
    const bool ok = SyncFile(fd, "file", error);
    close(fd);
    if (!ok) error = "\"" + path + "\": " + error;
    return ok;
}

bool SyncDirectoryOf(const std::string& path, std::string& error)
{
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = OpenFailure(dir, errno);
        return false;
    }
    FileStep("fsync");
    // Some file systems cannot flush a directory; the names are then as
    // safe as that file system makes them.
    const bool ok = fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    if (!ok) error = "Cannot flush the directory \"" + dir + "\": " + std::strerror(errno);
    close(fd);
    return ok;
}

bool RenameFile(const std::string& src, const std::string& dst, std::string& error)
{
    FileStep("rename");
    if (std::rename(src.c_str(), dst.c_str()) == 0) return true;
    error = "Cannot rename \"" + src + "\" to \"" + dst + "\": " + std::strerror(errno);
    return false;
}

bool RemoveFile(const std::string& path, std::string& error)
{
    FileStep("remove");
    if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    error = "Cannot remove \"" + path + "\": " + std::strerror(errno);
    return false;
}
