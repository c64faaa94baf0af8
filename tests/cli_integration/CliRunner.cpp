/*
 * Runs the command-line program as a child process in a scratch directory that each runner creates
 * and its destructor removes. Spawn forks, puts the given descriptors on the child's stdin, stdout
 * and stderr, adds Environment and execs the program with "--data-dir" DataDir before the test's
 * arguments. Run passes input and output through files under Root and waits. Start sends all three
 * streams to /dev/null and leaves the waiting to Kill or Wait.
 */
#include "CliRunner.h"

#include "support/FileBytes.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

cCliRunner::cCliRunner()
{
    std::string name = (std::filesystem::temp_directory_path() / "tidora-cli-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place and creates the directory. Root ends in "/", so paths
    // are built by appending to it.
    Root = std::string(mkdtemp(name.data())) + "/";
    DataDir = Root + "data/";
    Environment = {"TIDORA_KEY_FILE=" + Root + "secret.key", "XDG_DATA_HOME=" + Root + "xdg",
                   "HOME=" + Root};
}

cCliRunner::~cCliRunner() { std::filesystem::remove_all(Root); }

pid_t cCliRunner::Spawn(const std::vector<std::string>& args, int in, int out, int err)
{
    std::vector<std::string> words{TIDORA_CLI_PATH, "--data-dir", DataDir};
    words.insert(words.end(), args.begin(), args.end());
    const pid_t child = fork();
    if (child != 0) return child;
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // putenv runs only in the child after fork, so the test process's environment stays as it was.
    for (const auto& e : Environment) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // This is reached only when execv fails, and Wait then reports 127.
    _exit(127);
}

cCliResult cCliRunner::Run(const std::vector<std::string>& args, const std::string& input)
{
    const std::string inPath = Root + "stdin", outPath = Root + "stdout", errPath = Root + "stderr";
    std::ofstream(inPath, std::ios::binary | std::ios::trunc) << input;
    // O_CLOEXEC keeps these descriptors out of the program. The copies dup2 makes on 0, 1 and 2 do
    // not carry the flag.
    const int in = open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t child = Spawn(args, in, out, err);
    // The parent closes its copies at once, because the child holds its own.
    close(in);
    close(out);
    close(err);
    cCliResult result;
    result.Code = Wait(child);
    result.Out = FileBytes(outPath);
    result.Err = FileBytes(errPath);
    return result;
}

pid_t cCliRunner::Start(const std::vector<std::string>& args)
{
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t child = Spawn(args, null, null, null);
    close(null);
    return child;
}

bool cCliRunner::Kill(pid_t child)
{
    if (waitpid(child, nullptr, WNOHANG) != 0) return false;  // it had ended (and is reaped)
    kill(child, SIGKILL);
    // The child is reaped after the kill, so no zombie stays behind.
    waitpid(child, nullptr, 0);
    return true;
}

int cCliRunner::Wait(pid_t child)
{
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    // A child ended by a signal, as by Kill, gives -1, the same as a failed wait.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
