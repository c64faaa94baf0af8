#include "config/unitSafeFileWrite.h"

#include "model/unitUtils.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<cFileStepHook> gStepHook{nullptr};

std::string BaseNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, const std::string& bytes)
{
    FileStep("write");
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The old file's permission bits, or 0600 for a new file.
mode_t ModeFor(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
    return S_IRUSR | S_IWUSR;
}

// The rename itself must reach the disk too; a file system that cannot
// flush a directory still got the rename, so a failure here is not one.
void SyncDirectory(const std::string& dir)
{
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    FileStep("fsync");
    fsync(fd);
    close(fd);
}

// Writes, flushes and closes the temporary file; false with errno set.
bool FillTemporary(int fd, const std::string& bytes, mode_t mode)
{
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, bytes);
    if (ok) {
        FileStep("fsync");
        ok = fsync(fd) == 0;
    }
    const int failure = errno;
    if (close(fd) != 0)
        ok = false;
    else
        errno = failure;
    return ok;
}

bool Publish(const std::string& temp, const std::string& path)
{
    FileStep("rename");
    return rename(temp.c_str(), path.c_str()) == 0;
}

} // namespace

void SetFileStepHook(cFileStepHook hook) { gStepHook.store(hook); }

void FileStep(const char* step)
{
    if (cFileStepHook hook = gStepHook.load()) hook(step);
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes, std::string& error)
{
    const std::string dir = DirectoryOf(path);
    std::string temp = dir + "/." + BaseNameOf(path) + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "Unable to write to " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    if (!FillTemporary(fd, bytes, ModeFor(path)) || !Publish(temp, path)) {
        error = "Unable to write to " + path + " (" + std::strerror(errno) + ")";
        unlink(temp.c_str());
        return false;
    }
    SyncDirectory(dir);
    return true;
}

cSettingsWriteLock::~cSettingsWriteLock()
{
    if (Fd >= 0) close(Fd);
}

bool cSettingsWriteLock::Take(const std::string& path, std::string& error)
{
    using namespace std::chrono;
    // The lock is on the directory itself: it is never replaced, as the
    // files are by every rewrite, and no lock file is left lying about.
    Fd = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0) {
        error = "Unable to write to " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    // A rewrite takes milliseconds; a writer that holds the lock this long
    // is stuck, and waiting on would freeze the caller.
    const auto deadline = steady_clock::now() + seconds(5);
    while (flock(Fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || steady_clock::now() > deadline) {
            error = "Unable to write to " + path +
                    " (another program is changing the settings in this folder)";
            close(Fd);
            Fd = -1;
            return false;
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    return true;
}
