#pragma once
// The command table of tidora-cli. Each cli*.cpp file brings its own
// commands and adds them with one static registration line:
//
//     static const cCliRegistration Registered({
//         {"headers fetch", "ACCOUNT GROUP", "fetch the group's new headers", 40,
//          RunHeadersFetch},
//     });
//
// cli.cpp finds a command by its words, and "--help" lists every registered
// command in the order of its Order field, so a new file needs no edit
// anywhere else.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Exit codes of the program.
enum eCliExit : int {
    ceOK = 0,
    ceFailed = 1,  // a task or an operation failed; the report is on stderr
    ceUsage = 2,   // the command line was wrong
};

// The words a command was given after its own words. Options are taken
// first, then the positional words that are left.
class cCliArgs {
public:
    explicit cCliArgs(std::vector<std::string> words) : Words(std::move(words)) {}

    // The value after "--name" (removed with it); false when absent. An
    // option without a value records a usage error.
    bool TakeOption(const std::string& name, std::string& value);
    // Every value of a repeatable option, in order.
    std::vector<std::string> TakeOptionAll(const std::string& name);
    // True when "--name" was given (removed).
    bool TakeFlag(const std::string& name);
    // The remaining words, which must be between min and max in number and
    // hold no unknown option; otherwise a usage error is recorded and false
    // returned.
    bool TakePositionals(size_t min, size_t max, std::vector<std::string>& out);

    bool Failed() const { return !Error.empty(); }
    const std::string& UsageError() const { return Error; }

private:
    std::vector<std::string> Words;
    std::string Error;
};

struct cCliContext {
    cCliArgs Args;
    // Progress lines go to stderr only when it is a terminal.
    bool StderrIsTerminal = false;
    std::FILE* Out = stdout;  // results
    std::FILE* Err = stderr;  // logs, progress, reports
};

struct cCliCommand {
    std::string Name;       // the command's words: "account add"
    std::string Arguments;  // for the help: "NAME --server HOST [--port N]"
    std::string Summary;    // one line for the help
    int Order = 0;          // place in the help, ascending
    std::function<int(cCliContext&)> Run;  // returns an eCliExit
};

// Every registered command, in help order.
std::vector<cCliCommand> CliCommands();

// Adds commands to the table; meant for one static object per cli*.cpp file.
struct cCliRegistration {
    explicit cCliRegistration(std::vector<cCliCommand> commands);
};

// ---- Helpers for commands (cliCommon.cpp)

// Prints "tidora-cli: " and the text to stderr; returns code.
int CliFail(cCliContext& ctx, const std::string& text, int code = ceFailed);
// Reports a usage error (the arguments' own when problem is empty) with the
// command's synopsis; returns ceUsage.
int CliBadArgs(cCliContext& ctx, const std::string& synopsis, const std::string& problem = {});
// The account exists (its directory under "News"); otherwise reports it.
bool RequireAccount(cCliContext& ctx, const std::string& account);
// The group is subscribed (its store exists); otherwise reports it.
bool RequireGroup(cCliContext& ctx, const std::string& account, const std::string& group);

// Running background tasks from a command: cliTasks.h.
