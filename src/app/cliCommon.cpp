// The command table and the helpers every command uses.

#include "app/cliCommands.h"

#include "model/unitUtils.h"
#include "store/unitInterfaceUtils.h"

#include <algorithm>
#include <filesystem>

namespace {
// A function-local static is built on first use, so other files' static registration objects can
// add to it whatever order static objects are initialized in.
std::vector<cCliCommand>& Table()
{
    static std::vector<cCliCommand> table;
    return table;
}

// Only words longer than "--" that start with it count as options: a bare "--" or "-x" is a
// positional word.
bool IsOption(const std::string& word) { return word.size() > 2 && word.compare(0, 2, "--") == 0; }
}  // namespace

std::vector<cCliCommand> CliCommands()
{
    // Copies the table, so callers cannot alter the registered commands.
    auto commands = Table();
    // stable_sort keeps commands with equal Order in the order they were registered.
    std::stable_sort(commands.begin(), commands.end(),
                     [](const cCliCommand& a, const cCliCommand& b) { return a.Order < b.Order; });
    return commands;
}

cCliRegistration::cCliRegistration(std::vector<cCliCommand> commands)
{
    for (auto& c : commands) Table().push_back(std::move(c));
}

// ---- Arguments

bool cCliArgs::TakeOption(const std::string& name, std::string& value)
{
    // Only the first occurrence is taken; TakeOptionAll repeats the call to collect the others.
    const auto at = std::find(Words.begin(), Words.end(), name);
    if (at == Words.end()) return false;
    // A following word that is itself an option counts as a missing value. Only the first error is
    // kept, and the bare name is removed so it is not later reported as an unknown option.
    // Example: "--port --tls" records "--port needs a value" and leaves "--tls".
    if (at + 1 == Words.end() || IsOption(*(at + 1))) {
        if (Error.empty()) Error = name + " needs a value";
        Words.erase(at);
        return false;
    }
    value = *(at + 1);
    Words.erase(at, at + 2);
    return true;
}

std::vector<std::string> cCliArgs::TakeOptionAll(const std::string& name)
{
    std::vector<std::string> values;
    std::string value;
    while (TakeOption(name, value)) values.push_back(value);
    return values;
}

bool cCliArgs::TakeFlag(const std::string& name)
{
    const auto at = std::find(Words.begin(), Words.end(), name);
    if (at == Words.end()) return false;
    Words.erase(at);
    return true;
}

bool cCliArgs::TakePositionals(size_t min, size_t max, std::vector<std::string>& out)
{
    // An error recorded by an earlier Take call makes this fail without overwriting it, so the
    // first problem is the one reported.
    if (!Error.empty()) return false;
    for (const auto& word : Words) {
        if (IsOption(word)) {
            Error = "unknown option " + word;
            return false;
        }
    }
    // With min = max = 2, three words give "too many arguments" and one word gives "missing
    // arguments".
    if (Words.size() < min || Words.size() > max) {
        Error = Words.size() < min ? "missing arguments" : "too many arguments";
        return false;
    }
    // out is replaced, not appended to, and every word is consumed.
    out = Words;
    Words.clear();
    return true;
}

// ---- Helpers

int CliFail(cCliContext& ctx, const std::string& text, int code)
{
    std::fprintf(ctx.Err, "tidora-cli: %s\n", text.c_str());
    return code;
}

int CliBadArgs(cCliContext& ctx, const std::string& synopsis, const std::string& problem)
{
    const std::string& text = problem.empty() ? ctx.Args.UsageError() : problem;
    std::fprintf(ctx.Err, "tidora-cli: %s\nUsage: tidora-cli %s\n", text.c_str(),
                 synopsis.c_str());
    return ceUsage;
}

bool RequireAccount(cCliContext& ctx, const std::string& account)
{
    std::error_code ec;
    // The name must pass IsPlainName before its directory is looked up. A filesystem error passed
    // through ec counts as "no account" instead of throwing.
    if (IsPlainName(account) && std::filesystem::is_directory(ServerDir(account), ec)) return true;
    CliFail(ctx, "no account named '" + account + "'");
    return false;
}

bool RequireGroup(cCliContext& ctx, const std::string& account, const std::string& group)
{
    // A missing account is reported alone, without a second message about the group.
    if (!RequireAccount(ctx, account)) return false;
    std::error_code ec;
    if (IsPlainName(group) && std::filesystem::is_regular_file(GroupStorePath(account, group), ec))
        return true;
    CliFail(ctx, "'" + group + "' is not subscribed on account '" + account + "'");
    return false;
}
