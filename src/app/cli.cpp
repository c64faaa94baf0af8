// tidora-cli: the headless companion of the newsreader, on the same core:
// the same data directory, the same task queue, the same stores.

#include "platform/unitHugePageMalloc.h"
#include "app/cliCommands.h"
#include "config/unitOptionKeys.h"
#include "model/unitAppPaths.h"
#include "model/unitNewsUtils.h"
#include "app/cliPlatform.h"
#include "store/unitInterfaceUtils.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// Usage() appends two lines per registered command to this head. The exit codes it names are
// ceFailed (1) and ceUsage (2) of eCliExit.
const char* const UsageHead =
    "Usage: tidora-cli [--data-dir DIR] COMMAND ...\n"
    "\n"
    "The headless companion of Halbrek Tidora, working on the same data directory.\n"
    "The communications log goes to stderr, progress too when stderr is a terminal,\n"
    "results to stdout. A failed task prints the errors log and exits with 1; a\n"
    "wrong command line exits with 2.\n"
    "\n"
    "Options:\n"
    "  --data-dir DIR   the data directory (default: the per-user data directory,\n"
    "                   $XDG_DATA_HOME/Halbrek Tidora or ~/.local/share/Halbrek Tidora)\n"
    "  --help           show this text\n"
    "  --version        show the version\n"
    "\n"
    "Commands:\n";

// Builds the help text: the fixed head, then for each command a line with its words and arguments
// and an indented line with its summary, in the Order sequence CliCommands returns. A command with
// empty Arguments gets no trailing space, e.g. "  account list\n".
std::string Usage()
{
    std::string text = UsageHead;
    for (const auto& c : CliCommands()) {
        text += "  " + c.Name + (c.Arguments.empty() ? "" : " " + c.Arguments) + "\n";
        text += "      " + c.Summary + "\n";
    }
    return text;
}

std::string DefaultDataDir()
{
    // XDG_DATA_HOME counts only when it is an absolute path; an unset, empty or relative value
    // falls back to HOME. The trailing slash lets callers append names directly.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/Halbrek Tidora/";
    const char* home = std::getenv("HOME");
    // Without HOME the data directory is relative to the current directory.
    return std::string(home ? home : ".") + "/.local/share/Halbrek Tidora/";
}

// The command whose words begin the rest of the command line (the longest
// name wins); words says how many words it took.
const cCliCommand* FindCommand(const std::vector<cCliCommand>& commands,
                               const std::vector<std::string>& args, size_t& words)
{
    // Each command name is compared with every prefix of the words joined by single spaces, and a
    // longer match replaces a shorter one. For "account add news --server h", "account add"
    // matches at n = 1, giving words = 2. The test n + 1 > words relies on the caller passing
    // words as 0.
    const cCliCommand* found = nullptr;
    for (const auto& c : commands) {
        std::string joined;
        for (size_t n = 0; n < args.size(); ++n) {
            joined += (n ? " " : "") + args[n];
            if (joined == c.Name && (!found || n + 1 > words)) {
                found = &c;
                words = n + 1;
            }
        }
    }
    return found;
}

// Reports a command-line problem with the full help on stderr and gives exit code 2.
int Usage(const std::string& problem)
{
    std::fprintf(stderr, "tidora-cli: %s\n\n%s", problem.c_str(), Usage().c_str());
    return ceUsage;
}
}  // namespace

int main(int argc, char* argv[])
{
    RestartWithHugePageMalloc(argv);
    cCliPlatform platform;
    // The platform object lives on main's stack and SetPlatform keeps its address, so it stays
    // valid while the command runs.
    SetPlatform(&platform);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string dataDir = DefaultDataDir();
    // --data-dir is recognized only as the first word and only with a value after it. A lone
    // "--data-dir" is later refused as an unknown command.
    if (args.size() >= 2 && args[0] == "--data-dir") {
        dataDir = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    // --help and --version are recognized only as the first word left after an optional
    // --data-dir.
    if (!args.empty() && args[0] == "--help") {
        std::fputs(Usage().c_str(), stdout);
        return ceOK;
    }
    if (!args.empty() && args[0] == "--version") {
        std::printf("tidora-cli (%s) %s\n", ProgramName, HeaderVersionText().c_str());
        return ceOK;
    }
    if (args.empty()) return Usage("no command given");
    // FindCommand returns a pointer into this copy, so the copy must outlive the command's Run
    // call.
    const auto commands = CliCommands();
    size_t words = 0;
    const cCliCommand* command = FindCommand(commands, args, words);
    // Only the first word is quoted, even when the command would have been several words.
    if (!command) return Usage("unknown command '" + args[0] + "'");

    // Paths, directories and the options file are set up only once a command is known, so a usage
    // error touches nothing on disk.
    SetAppPaths(dataDir);
    CreateDataDirectories(AppPaths());
    OpenOptionsFile(AppPaths().OptionsFile);
    // The command's own words are cut off. "account add news --server h" with words = 2 leaves
    // "news --server h" for the command.
    cCliContext ctx{cCliArgs({args.begin() + long(words), args.end()})};
    ctx.StderrIsTerminal = isatty(STDERR_FILENO) == 1;
    const int code = command->Run(ctx);
    // The options file is closed whatever exit code the command returned.
    CloseOptionsFile();
    return code;
}
