// tidora-cli account add refuses the names the server properties refuse,
// with the same words, and creates nothing for them (no server needed).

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
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries.push_back(fs::relative(entry.path(), root).string());
    std::sort(entries.begin(), entries.end());
    return entries;
}

cCliResult AddAccount(cCliRunner& cli, const std::string& name)
{
    return cli.Run({"account", "add", name, "--server", "news.example.org"});
}

}  // namespace

TEST(CliAccounts, NamesThatAreNoPlainFolderNamesAreRefusedAsTheDialogRefusesThem)
{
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
    ASSERT_EQ(AddAccount(cli, "home").Code, 0);
    const auto before = Entries(cli.Root);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const cCliResult r = AddAccount(cli, c.Name);
        EXPECT_EQ(r.Code, 2);
        EXPECT_EQ(r.Err, "tidora-cli: " + c.Problem + "\n");
        EXPECT_EQ(Entries(cli.Root), before);
    }
}

TEST(CliAccounts, AnExistingAccountIsNeverOverwrittenWhateverTheLetterCase)
{
    cCliRunner cli;
    ASSERT_EQ(AddAccount(cli, "home").Code, 0);
    const auto before = Entries(cli.Root);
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
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Given ? c.Given : "(none)");
        cCliRunner cli;
        const std::string name = "acc" + std::to_string(++n);
        std::vector<std::string> args{"account", "add", name, "--server", "news.example.org"};
        if (c.Given) args.insert(args.end(), {"--connections", c.Given});
        const cCliResult r = cli.Run(args);
        EXPECT_EQ(r.Code, c.Code) << r.Err;
        const std::string settings = cli.DataDir + "News/" + name + "/Settings.ini";
        if (!c.Stored) {
            EXPECT_EQ(r.Err.rfind(std::string("tidora-cli: '") + c.Given + "' is not a number of connections from 1 to 50\n", 0), 0u)
                << r.Err;
            EXPECT_FALSE(fs::exists(settings));
            continue;
        }
        std::ifstream in(settings);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(c.Stored), std::string::npos) << text;
    }
}
