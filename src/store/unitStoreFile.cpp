#include "store/unitStoreFile.h"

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

void TruncateTo(int fd, int64_t size)
{
    while (ftruncate(fd, size) != 0 && errno == EINTR) {
    }
}

int OpenLockedForWriting(const std::string& path, bool create, std::string& error)
{
    const int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0);
    const int fd = open(path.c_str(), flags, 0644);
    if (fd < 0) {
        error = OpenFailure(path, errno);
        return -1;
    }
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

namespace {
bool CopyFileContents(const std::string& src, const std::string& dst, std::string& error)
{
    FILE* in = std::fopen(src.c_str(), "rb");
    FILE* out = in ? std::fopen(dst.c_str(), "wb") : nullptr;
    bool ok = in && out;
    char buffer[1 << 16];
    while (ok) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, in);
        if (n > 0 && std::fwrite(buffer, 1, n, out) != n) ok = false;
        if (n < sizeof buffer) {
            ok = ok && !std::ferror(in);
            break;
        }
    }
    if (out && std::fclose(out) != 0) ok = false;
    if (in) std::fclose(in);
    if (!ok) error = "Cannot copy \"" + src + "\" to \"" + dst + "\": " + std::strerror(errno);
    return ok;
}
}

bool ReplaceFile(const std::string& src, const std::string& dst, std::string& error)
{
    if (std::rename(src.c_str(), dst.c_str()) == 0) return true;
    if (errno != EXDEV) {
        error = "Cannot rename \"" + src + "\" to \"" + dst + "\": " + std::strerror(errno);
        return false;
    }
    // Another file system: copy beside the target first, so the target is
    // replaced in one step.
    const std::string beside = dst + ".new";
    if (!CopyFileContents(src, beside, error)) {
        std::remove(beside.c_str());
        return false;
    }
    if (std::rename(beside.c_str(), dst.c_str()) != 0) {
        error = "Cannot rename \"" + beside + "\" to \"" + dst + "\": " + std::strerror(errno);
        std::remove(beside.c_str());
        return false;
    }
    std::remove(src.c_str());
    return true;
}
