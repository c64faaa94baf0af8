// Account names become folders under "News": only plain names that no
// account or store file holds yet are taken for a new account.

#include "model/unitAppPaths.h"
#include "store/unitAccountNames.h"
#include "store/unitInterfaceUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// An empty result means the name is accepted. Only names made wholly of dots are refused for dots,
// so ".hidden" and "a..b" pass, while "../x" gets the slash message. NUL and DEL count as control
// characters, and 255 bytes is the longest allowed.
TEST(FolderNameProblem, RefusesEveryNameThatIsNotPlain)
{
    const struct {
        // A std::string, so the case with an embedded NUL keeps all three bytes instead of ending
        // at the NUL.
        std::string Name;
        const char* Problem;
    } cases[] = {
        {"home", ""},
        {"news.example.com", ""},
        {"My server (2)", ""},
        {".hidden", ""},
        {"a..b", ""},
        {"", "Type a name for the server."},
        {".", "\".\" cannot be a server name: it must hold more than dots."},
        {"..", "\"..\" cannot be a server name: it must hold more than dots."},
        {"...", "\"...\" cannot be a server name: it must hold more than dots."},
        {"../x", "\"../x\" cannot be a server name: it may not hold \"/\" or \"\\\"."},
        {"/", "\"/\" cannot be a server name: it may not hold \"/\" or \"\\\"."},
        {"a/b", "\"a/b\" cannot be a server name: it may not hold \"/\" or \"\\\"."},
        {"a\\b", "\"a\\b\" cannot be a server name: it may not hold \"/\" or \"\\\"."},
        {"a\nb", "A server name cannot hold control characters."},
        {std::string("a\0b", 3), "A server name cannot hold control characters."},
        {"tab\t", "A server name cannot hold control characters."},
        {"del\x7f", "A server name cannot hold control characters."},
        {" home", "\" home\" cannot be a server name: it may not begin or end with a blank."},
        {"home ", "\"home \" cannot be a server name: it may not begin or end with a blank."},
        {std::string(255, 'x'), ""},
        {std::string(256, 'x'), "A server name can be at most 255 bytes long."},
    };
    // The second argument is the word the messages use for the kind of name, here "server".
    for (const auto& c : cases) EXPECT_EQ(FolderNameProblem(c.Name, "server"), c.Problem) << c.Name;
}

class NewAccountNameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A folder per process id. Anything an earlier run with the same id left there is removed
        // first.
        Root = fs::temp_directory_path() / ("tidora_names_" + std::to_string(::getpid()));
        fs::remove_all(Root);
        fs::create_directories(Root);
        SetAppPaths(Root.string() + "/");
        CreateDataDirectories(AppPaths());
        // An account folder "Home" and a store file "Draft.mdx" in the News folder, the two kinds
        // of name a new account may not take.
        fs::create_directories(ServerDir("Home"));
        std::ofstream(AppPaths().NewsDir + "Draft.mdx") << "";
    }
    void TearDown() override { fs::remove_all(Root); }
    fs::path Root;
};

TEST_F(NewAccountNameTest, AnExistingNameInAnyCaseOrAStoreFileIsTaken)
{
    // A free name gives an empty result. A clash with an account ignores case and quotes the
    // account's own spelling, so "HOME" is reported as "Home".
    EXPECT_EQ(NewAccountNameProblem("work"), "");
    EXPECT_EQ(NewAccountNameProblem("Home"),
              "A server named \"Home\" exists already; choose another name.");
    EXPECT_EQ(NewAccountNameProblem("HOME"),
              "A server named \"Home\" exists already; choose another name.");
    EXPECT_EQ(NewAccountNameProblem("Draft.mdx"),
              "The name \"Draft.mdx\" is taken in the News folder; choose another name.");
    // A name that breaks the plain-name rules gets the same message FolderNameProblem gives for
    // it.
    EXPECT_EQ(NewAccountNameProblem("../x"),
              "\"../x\" cannot be a server name: it may not hold \"/\" or \"\\\".");
}

}  // namespace
