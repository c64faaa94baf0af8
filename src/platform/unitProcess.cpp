/*
 * Finds a helper program in the absolute folders of PATH and runs it with posix_spawn, with its
 * stdin on /dev/null and its stdout and stderr sharing one pipe. The parent reads that pipe in 100
 * ms polls, cuts it into lines for OnLine and asks StopRequested between reads. When a stop comes
 * it sends SIGTERM, then reaps the child with waitpid before it reports the exit code or the
 * error.
 */
#include "platform/unitProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A line longer than this is handed on in pieces: the program's output is
// outside input too.
constexpr size_t MaxLine = 64 * 1024;

class cLineSplitter {
public:
    explicit cLineSplitter(const std::function<void(std::string_view)>& onLine) : OnLine(onLine) {}
    void Take(const char* data, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            const char c = data[i];
            // A CR LF pair ends only one line, because Emit drops the empty line between them. A
            // 70,000-byte line with no break comes out in pieces of 65,536 and 4,464 bytes.
            if (c == '\r' || c == '\n') Emit();
            else if (Line.size() < MaxLine) Line += c;
            else Emit(), Line += c;
        }
    }
    void Emit()
    {
        if (!Line.empty() && OnLine) OnLine(Line);
        Line.clear();
    }

private:
    // This is a reference to run.OnLine, so the splitter must not outlive the cProcessRun it was
    // built from.
    const std::function<void(std::string_view)>& OnLine;
    std::string Line;
};

struct cSpawnActions {
    posix_spawn_file_actions_t Actions;
    cSpawnActions() { posix_spawn_file_actions_init(&Actions); }
    ~cSpawnActions() { posix_spawn_file_actions_destroy(&Actions); }
};

bool Spawn(const cProcessRun& run, int outFd, pid_t& pid, std::string& error)
{
    cSpawnActions spawn;
    posix_spawn_file_actions_addopen(&spawn.Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&spawn.Actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&spawn.Actions, outFd, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&spawn.Actions, run.Folder.c_str());
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(run.Program.c_str()));
    for (const auto& a : run.Args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // This is posix_spawn, not posix_spawnp, so Program is used exactly as given and is never
    // searched for in PATH.
    const int rc = posix_spawn(&pid, run.Program.c_str(), &spawn.Actions, nullptr, argv.data(), environ);
    if (rc != 0) error = "Cannot run \"" + run.Program + "\": " + std::strerror(rc);
    return rc == 0;
}

// Reads the output until the program closes it or a stop is asked for.
bool ReadOutput(int fd, const cProcessRun& run)
{
    cLineSplitter lines(run.OnLine);
    char buffer[4096];
    for (;;) {
        if (run.StopRequested && run.StopRequested()) return false;
        pollfd p{fd, POLLIN, 0};
        // The 100 ms wait bounds how long a stop request can go unseen.
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        lines.Take(buffer, static_cast<size_t>(n));
    }
    lines.Emit();
    return true;
}

}  // namespace

std::string FindInstalledProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (name.empty() || name.find('/') != std::string::npos || !path) return {};
    const std::string folders = path;
    // The <= lets the text after the last colon be read as a folder too.
    for (size_t at = 0; at <= folders.size();) {
        size_t end = folders.find(':', at);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(at, end - at);
        at = end + 1;
        if (folder.empty() || folder.front() != '/') continue;  // never the working folder
        const std::string full = folder + "/" + name;
        struct stat st{};
        if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0)
            return full;
    }
    return {};
}

int RunInstalledProgram(const cProcessRun& run, std::string& error)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("Cannot run a program: ") + std::strerror(errno);
        return -1;
    }
    pid_t pid = 0;
    const bool started = Spawn(run, fds[1], pid, error);
    ::close(fds[1]);
    if (!started) {
        ::close(fds[0]);
        return -1;
    }
    const bool whole = ReadOutput(fds[0], run);
    ::close(fds[0]);
    // The signal is sent before waitpid, which would otherwise block until the program ended by
    // itself.
    if (!whole) ::kill(pid, SIGTERM);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!whole) {
        error = "Stopped by the user.";
        return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    error = "\"" + run.Program + "\" ended by signal " + std::to_string(WTERMSIG(status));
    return -1;
}
