// tidora-cli account add refuses the names the server properties refuse,
// with the same words, and creates nothing for them; compression is chosen
// at add and changed by account edit (no server needed).

#include "CliRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// Every entry of the scratch directory, so a stray folder shows up.
std::vector<std::string> Entries(const std::string& root)
{
    // Paths are relative to root and sorted, so two listings are equal exactly when the same files
    // and folders exist, whatever order the directory walk yields.
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries.push_back(fs::relative(entry.path(), root).string());
    std::sort(entries.begin(), entries.end());
    return entries;
}

cCliResult AddAccount(cCliRunner& cli, const std::string& name)
{
    // No server is needed, and every account added this way gets the same host name.
    return cli.Run({"account", "add", name, "--server", "news.example.org"});
}

}  // namespace

TEST(CliAccounts, NamesThatAreNoPlainFolderNamesAreRefusedAsTheDialogRefusesThem)
{
    // Each name is paired with the exact message the CLI must print. "a\x01" "b" is split so that
    // the hex escape stops after 01 instead of taking the b.
    const struct {
        std::string Name, Problem;
    } cases[] = {
        {"", "Type a name for the server."},
        {"../x", "\"../x\" cannot be a server name: it may not hold \"/\" or \"\\\"."},
        {"/", "\"/\" cannot be a server name: it may not hold \"/\" or \"\\\"."},
        {"a\\b", "\"a\\b\" cannot be a server name: it may not hold \"/\" or \"\\\"."},
        {"..", "\"..\" cannot be a server name: it must hold more than dots."},
        {"a\x01" "b", "A server name cannot hold control characters."},
        {" home", "\" home\" cannot be a server name: it may not begin or end with a blank."},
    };
    cCliRunner cli;
    // One good account is added first, so the snapshot holds a real account folder, and a refusal
    // that wrote into it would show.
    ASSERT_EQ(AddAccount(cli, "home").Code, 0);
    const auto before = Entries(cli.Root);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const cCliResult r = AddAccount(cli, c.Name);
        // A refused name exits with 2, as the usage errors below do. The message carries the
        // program-name prefix and ends in one newline.
        EXPECT_EQ(r.Code, 2);
        EXPECT_EQ(r.Err, "tidora-cli: " + c.Problem + "\n");
        // The whole scratch tree is compared after each case, so no refused name, "../x" included,
        // may leave a file or folder anywhere under Root.
        EXPECT_EQ(Entries(cli.Root), before);
    }
}

TEST(CliAccounts, AnExistingAccountIsNeverOverwrittenWhateverTheLetterCase)
{
    cCliRunner cli;
    ASSERT_EQ(AddAccount(cli, "home").Code, 0);
    const auto before = Entries(cli.Root);
    // "HOME" differs from "home" only in letter case and is still refused. The message names the
    // stored spelling, and the exit code is 1, not the 2 of a malformed name.
    for (const char* name : {"home", "HOME"}) {
        SCOPED_TRACE(name);
        const cCliResult r = AddAccount(cli, name);
        EXPECT_EQ(r.Code, 1);
        EXPECT_EQ(r.Err, "tidora-cli: A server named \"home\" exists already; choose another name.\n");
        EXPECT_EQ(Entries(cli.Root), before);
    }
}

TEST(CliAccounts, ConnectionsAreStoredFromOneToFiftyAndOtherCountsRefused)
{
    const struct {
        const char* Given;
        int Code;
        const char* Stored;  // the line in Settings.ini, or null when the account is refused
    } cases[] = {
        {"1", 0, "Connections=1"},
        {"50", 0, "Connections=50"},
        {nullptr, 0, "Connections=4"},
        {"0", 2, nullptr},
        {"51", 2, nullptr},
        {"four", 2, nullptr},
    };
    // Each case gets a fresh runner and its own account name, so a refusal cannot pass on a file
    // left by an earlier case.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Given ? c.Given : "(none)");
        cCliRunner cli;
        const std::string name = "acc" + std::to_string(++n);
        std::vector<std::string> args{"account", "add", name, "--server", "news.example.org"};
        // A null Given leaves the option out, which checks the default that is stored as 4.
        if (c.Given) args.insert(args.end(), {"--connections", c.Given});
        const cCliResult r = cli.Run(args);
        EXPECT_EQ(r.Code, c.Code) << r.Err;
        const std::string settings = cli.DataDir + "News/" + name + "/Settings.ini";
        if (!c.Stored) {
            // rfind from position 0 returns 0 only when Err begins with the message, so more text
            // may follow it.
            EXPECT_EQ(r.Err.rfind(std::string("tidora-cli: '") + c.Given + "' is not a number of connections from 1 to 50\n", 0), 0u)
                << r.Err;
            EXPECT_FALSE(fs::exists(settings));
            continue;
        }
        std::ifstream in(settings);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The test only finds the line somewhere in the file; the settings around it are not
        // checked.
        EXPECT_NE(text.find(c.Stored), std::string::npos) << text;
    }
}

// Compression is on unless the account is added without it; "account edit"
// switches it either way; the listing and the settings file agree.
TEST(CliAccounts, CompressionIsChosenAtAddAndChangedByEdit)
{
    const struct {
        std::vector<std::string> Add, Edit;
        std::string Listed;
        bool Tls;
    } cases[] = {
        {{}, {}, "compress", false},
        {{"--no-compression"}, {}, "no-compress", false},
        {{"--no-compression"}, {"--compression"}, "compress", false},
        {{}, {"--no-compression"}, "no-compress", false},
        {{"--tls", "--no-compression"}, {}, "no-compress", true},
    };
    for (const auto& c : cases) {
        // The trace label tells the cases apart, for example "no-compress by edit" or "no-compress
        // at add, tls".
        SCOPED_TRACE(c.Listed + (c.Edit.empty() ? " at add" : " by edit") + (c.Tls ? ", tls" : ""));
        cCliRunner cli;
        std::vector<std::string> add = {"account", "add", "home", "--server", "news.example.org"};
        add.insert(add.end(), c.Add.begin(), c.Add.end());
        ASSERT_EQ(cli.Run(add).Code, 0);
        if (!c.Edit.empty()) {
            std::vector<std::string> edit = {"account", "edit", "home"};
            edit.insert(edit.end(), c.Edit.begin(), c.Edit.end());
            const cCliResult r = cli.Run(edit);
            ASSERT_EQ(r.Code, 0) << r.Err;
            EXPECT_EQ(r.Out, "");
        }
        // A list row holds name, host, port, transport, an empty field and the compression word.
        // --tls also moves the default port from 119 to 563.
        EXPECT_EQ(cli.Run({"account", "list"}).Out,
                  std::string("home\tnews.example.org\t") + (c.Tls ? "563\ttls" : "119\tplain") + "\t\t" +
                      c.Listed + "\n");
        std::ifstream ini(cli.DataDir + "News/home/Settings.ini", std::ios::binary);
        const std::string text(std::istreambuf_iterator<char>(ini), {});
        // The file is read in binary, so the CR LF line ends match: "compress" must come with
        // Compression=1 and "no-compress" with Compression=0.
        EXPECT_TRUE(text.find(c.Listed == "compress" ? "Compression=1\r\n" : "Compression=0\r\n") !=
                    std::string::npos)
            << text;
    }
}

// An edit that names no account, an unknown one, or neither or both
// choices changes nothing.
TEST(CliAccounts, EditRefusesWhatItCannotDo)
{
    // Malformed edits exit with 2 and repeat the edit usage line. A well-formed edit of an account
    // that does not exist exits with 1 and prints no usage line.
    const struct {
        std::vector<std::string> Args;
        int Code;
        std::string Err;
    } cases[] = {
        {{"home"}, 2,
         "tidora-cli: give one of --compression and --no-compression\n"
         "Usage: tidora-cli account edit NAME --compression|--no-compression\n"},
        {{"home", "--compression", "--no-compression"}, 2,
         "tidora-cli: give one of --compression and --no-compression\n"
         "Usage: tidora-cli account edit NAME --compression|--no-compression\n"},
        {{"--no-compression"}, 2,
         "tidora-cli: missing arguments\n"
         "Usage: tidora-cli account edit NAME --compression|--no-compression\n"},
        {{"home", "--tls"}, 2,
         "tidora-cli: unknown option --tls\n"
         "Usage: tidora-cli account edit NAME --compression|--no-compression\n"},
        {{"away", "--no-compression"}, 1, "tidora-cli: no account named 'away'\n"},
        {{"../home", "--no-compression"}, 1, "tidora-cli: no account named '../home'\n"},
    };
    cCliRunner cli;
    ASSERT_EQ(AddAccount(cli, "home").Code, 0);
    const std::string path = cli.DataDir + "News/home/Settings.ini";
    const auto read = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = read();
    const auto entries = Entries(cli.Root);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Err);
        std::vector<std::string> args = {"account", "edit"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const cCliResult r = cli.Run(args);
        EXPECT_EQ(r.Code, c.Code);
        EXPECT_EQ(r.Err, c.Err);
        // Both the settings text and the whole tree must stay as they were, so even "../home"
        // changes nothing under Root.
        EXPECT_EQ(read(), before);
        EXPECT_EQ(Entries(cli.Root), entries);
    }
}
