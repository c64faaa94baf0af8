#pragma once
// Runs tidora-cli as a child process on a data directory of the test's own,
// with its own trash and key file, and gives back its exit code and output.

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

struct cCliResult {
    int Code = -1;  // exit code; -1 when killed or not started
    std::string Out, Err;
};

class cCliRunner {
public:
    cCliRunner();
    ~cCliRunner();
    cCliRunner(const cCliRunner&) = delete;
    cCliRunner& operator=(const cCliRunner&) = delete;

    // tidora-cli --data-dir <data> args..., with input on its stdin.
    cCliResult Run(const std::vector<std::string>& args, const std::string& input = {});
    // Starts it without waiting; Kill ends it with SIGKILL.
    pid_t Start(const std::vector<std::string>& args);
    // Kills the child and waits for it; true when it was still running.
    bool Kill(pid_t child);
    // Waits for a child started by Start; its exit code.
    int Wait(pid_t child);

    // Extra environment of every child (NAME=value).
    std::vector<std::string> Environment;
    std::string Root;     // the test's scratch directory
    std::string DataDir;  // Root + "data/"

private:
    pid_t Spawn(const std::vector<std::string>& args, int in, int out, int err);
};
