// tidora-cli: account add, account edit, account list.

#include "app/cliCommands.h"
#include "model/unitUtils.h"
#include "store/unitAccountNames.h"
#include "store/unitInterfaceUtils.h"

#include <filesystem>
#include <iostream>

namespace {
// Printed by CliBadArgs after "Usage: tidora-cli", so the command words are part of the synopsis.
constexpr const char* AddSynopsis =
    "account add NAME --server HOST [--port N] [--tls] [--no-compression] "
    "[--user U --password-stdin] [--name N] [--email E] [--connections N]";
constexpr const char* EditSynopsis = "account edit NAME --compression|--no-compression";
constexpr int32_t DefaultTlsPort = 563;

// Collects the parsed options of "account add". Port is reset in ParseAccount from Tls, and
// Password is filled from stdin only later, in RunAccountAdd.
struct cNewAccount {
    std::string Account, Host, User, Name, Email, Password;
    int32_t Port = 119;
    int32_t Connections = AccountKeys::DefaultConnections;
    bool Tls = false, Compression = true, HasUser = false, PasswordFromStdin = false;
};

// The options of "account add"; false with the problem (empty when the
// arguments hold it).
bool ParseAccount(cCliArgs& args, cNewAccount& a, std::string& problem)
{
    // Options are taken before the positionals, because TakePositionals refuses any word still
    // starting with "--". Each option is searched anywhere among the words, so their order on the
    // command line does not matter.
    std::string port, connections;
    const bool hasPort = args.TakeOption("--port", port);
    const bool hasConnections = args.TakeOption("--connections", connections);
    a.Tls = args.TakeFlag("--tls");
    a.Compression = !args.TakeFlag("--no-compression");
    a.HasUser = args.TakeOption("--user", a.User);
    a.PasswordFromStdin = args.TakeFlag("--password-stdin");
    args.TakeOption("--name", a.Name);
    args.TakeOption("--email", a.Email);
    const bool hasHost = args.TakeOption("--server", a.Host);
    std::vector<std::string> rest;
    // A valueless option or a stray word leaves the error inside args and problem empty, so
    // CliBadArgs reports the arguments' own error.
    if (!args.TakePositionals(1, 1, rest)) return false;
    a.Account = rest[0];
    // The default port follows --tls and an explicit --port then overrides it: "--tls" alone gives
    // 563, "--tls --port 443" gives 443.
    a.Port = a.Tls ? DefaultTlsPort : 119;
    // The checks run in order and only the first problem is reported. A port must be 1 to 65535,
    // and a connection count must lie between the account keys' bounds.
    if (!hasHost) problem = "--server HOST is required";
    else if (hasPort && !(TryStrToInt(port, a.Port) && a.Port > 0 && a.Port < 65536))
        problem = "'" + port + "' is not a port number";
    else if (hasConnections && !(TryStrToInt(connections, a.Connections) &&
                                 a.Connections >= AccountKeys::MinConnections &&
                                 a.Connections <= AccountKeys::MaxConnections))
        problem = "'" + connections + "' is not a number of connections from 1 to 50";
    else if (a.PasswordFromStdin && !a.HasUser)
        problem = "--password-stdin needs --user";
    return problem.empty();
}

// The first line of stdin, without its line end.
std::string ReadPasswordLine()
{
    std::string line;
    // Only the first line is read; empty stdin gives an empty password.
    std::getline(std::cin, line);
    // A trailing CR is dropped so that a password piped with CRLF line ends is stored without it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

bool WriteSettings(const cNewAccount& a, cAccountSettings& s)
{
    // The && chain stops at the first setter that fails, leaving its message in LastError.
    // Settings written before it stay written until the caller removes the directory.
    return s.SetServer(a.Host) && s.SetPort(a.Port) && s.SetUseTLS(a.Tls) &&
           s.SetCompression(a.Compression) && s.SetConnections(a.Connections) && s.SetName(a.Name) &&
           s.SetEmail(a.Email) && s.SetAuthNeeded(a.HasUser) && s.SetUserName(a.User) &&
           s.WritePassword(a.Password);
}

int RunAccountAdd(cCliContext& ctx)
{
    cNewAccount account;
    std::string problem;
    // A parse problem exits with 2, like the name refused by FolderNameProblem below;
    // NewAccountNameProblem's refusal exits with 1.
    if (!ParseAccount(ctx.Args, account, problem)) return CliBadArgs(ctx, AddSynopsis, problem);
    // The same names refused, in the same words, as in the server properties.
    if (std::string problem = FolderNameProblem(account.Account, "server"); !problem.empty())
        return CliFail(ctx, problem, ceUsage);
    if (std::string problem = NewAccountNameProblem(account.Account); !problem.empty())
        return CliFail(ctx, problem);
    const std::string dir = ServerDir(account.Account);
    std::error_code ec;
    // The password is read before the account directory is made, so nothing is created while the
    // read waits on stdin.
    if (account.PasswordFromStdin) account.Password = ReadPasswordLine();
    // create_directories returns false whenever it made no directory, so a directory that is
    // already present also ends here.
    if (!std::filesystem::create_directories(dir, ec))
        return CliFail(ctx, "cannot create " + dir + ": " + ec.message());
    auto settings = OpenServerSettings(account.Account);
    if (!WriteSettings(account, *settings)) {
        // The error is copied out of the settings before the directory is removed.
        const std::string error = settings->LastError();
        std::filesystem::remove_all(dir, ec);  // no half-made account stays behind
        return CliFail(ctx, "cannot write the settings of '" + account.Account + "': " + error);
    }
    // On success the new account's name is the only output on stdout.
    std::fprintf(ctx.Out, "%s\n", account.Account.c_str());
    return ceOK;
}

// Changes the settings of an existing account; compression is the one
// setting offered so far.
int RunAccountEdit(cCliContext& ctx)
{
    // on == off below catches both flags given and neither given.
    const bool on = ctx.Args.TakeFlag("--compression");
    const bool off = ctx.Args.TakeFlag("--no-compression");
    std::vector<std::string> rest;
    if (!ctx.Args.TakePositionals(1, 1, rest)) return CliBadArgs(ctx, EditSynopsis);
    if (on == off) return CliBadArgs(ctx, EditSynopsis, "give one of --compression and --no-compression");
    // RequireAccount prints its own message, so only the exit code is returned here.
    if (!RequireAccount(ctx, rest[0])) return ceFailed;
    auto settings = OpenServerSettings(rest[0]);
    if (!settings->SetCompression(on))
        return CliFail(ctx, "cannot write the settings of '" + rest[0] + "': " + settings->LastError());
    return ceOK;
}

// One line per account: name, host, port, "tls" or "plain", user name,
// "compress" or "no-compress". New columns go at the end.
int RunAccountList(cCliContext& ctx)
{
    std::vector<std::string> none;
    // No positional words or options are accepted.
    if (!ctx.Args.TakePositionals(0, 0, none)) return CliBadArgs(ctx, "account list");
    for (const auto& account : ListServers()) {
        const auto s = OpenServerSettings(account);
        // One tab-separated line per account; the port is cast to int to match %d.
        std::fprintf(ctx.Out, "%s\t%s\t%d\t%s\t%s\t%s\n", account.c_str(), s->Server().c_str(),
                     int(s->Port()), s->UseTLS() ? "tls" : "plain", s->UserName().c_str(),
                     s->Compression() ? "compress" : "no-compress");
    }
    return ceOK;
}

// Orders 10 to 12 put the account commands first in the help, before groups (20), headers (30),
// nzb (52) and compact (90).
const cCliRegistration Registered({
    {"account add",
     "NAME --server HOST [--port N] [--tls] [--no-compression] [--user U --password-stdin] "
     "[--name N] [--email E] [--connections N]",
     "create an account (port 119, or 563 with --tls; the connection is compressed when the "
     "server offers it, unless --no-compression; the password is read from the first line of "
     "stdin and stored sealed; a series download uses up to N connections, 1 to 50, default 4)",
     10, RunAccountAdd},
    {"account edit", "NAME --compression|--no-compression",
     "compress the account's connections when the server offers it, or never", 11, RunAccountEdit},
    {"account list", "",
     "list the accounts: name, host, port, tls or plain, user, compress or no-compress (TSV)", 12,
     RunAccountList},
});
}  // namespace
