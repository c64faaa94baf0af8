// tidora-cli list --sort: the rows in the order of the newsreader's list,
// from a store written here (no server needed), and a bad sort refused.

#include "CliRunner.h"

#include "model/unitAppPaths.h"
#include "store/unitInterfaceUtils.h"
#include "store/unitMailbox.h"
#include "support/RecordingPlatform.h"
#include "support/SortingRows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

class CliListSort : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scoped platform object lives only while SetUp writes the store, and is destroyed
        // before any test runs the CLI.
        cScopedRecordingPlatform platform;
        // Called before the path helpers below, so they resolve against the runner's data
        // directory, the same one the CLI uses.
        SetAppPaths(Cli.DataDir);
        std::filesystem::create_directories(ServerDir("acc"));
        const std::string index = GroupStorePath("acc", "alt.sort");
        // The store is created empty, then loaded, and only then filled; any failing step ends
        // SetUp through ASSERT_TRUE.
        ASSERT_TRUE(cMailbox::CreateEmptyMailbox(index));
        cMailbox store;
        ASSERT_TRUE(store.LoadFile(index));
        for (const cMessageRef& msg : SortingConversations()) ASSERT_TRUE(store.AddMessage(msg.get()));
    }

    // The rows' article numbers and depths: "2 1 4:1 3:1 5".
    std::string Order(const std::string& sort)
    {
        // A non-zero code is recorded but the output is still parsed, so the compared string shows
        // what was printed.
        const cCliResult r = Cli.Run({"list", "acc", "alt.sort", "--sort", sort});
        EXPECT_EQ(r.Code, 0) << r.Err;
        std::istringstream lines(r.Out);
        std::string out;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string number, depth;
            // The first two tab-separated fields are the number and the depth; depth 0 is dropped
            // and any other is added as ":depth", so fields 4 and 1 give "4:1" while 2 and 0 give
            // "2".
            std::getline(fields, number, '\t');
            std::getline(fields, depth, '\t');
            out += (out.empty() ? "" : " ") + number + (depth == "0" ? "" : ":" + depth);
        }
        return out;
    }

    cCliRunner Cli;
};

TEST_F(CliListSort, PrintsTheRowsInTheWindowsOrder)
{
    const std::pair<const char*, const char*> cases[] = {
        {"subject", "2 1 4:1 3:1 5"},
        {"author:down", "1 4:1 3:1 2 5"},
        {"datetime", "2 5 1 4:1 3:1"},
        {"size:down", "1 4:1 3:1 5 2"},
    };
    for (const auto& [sort, order] : cases) EXPECT_EQ(Order(sort), order) << sort;
}

TEST_F(CliListSort, ABadSortIsAUsageErrorThatNamesTheColumns)
{
    // Wrong case, an unknown column, an unknown direction and an empty direction must each be
    // refused.
    for (const char* sort : {"Subject", "from", "size:up", "size:"}) {
        const cCliResult r = Cli.Run({"list", "acc", "alt.sort", "--sort", sort});
        EXPECT_EQ(r.Code, 2) << sort;
        EXPECT_TRUE(r.Out.empty()) << sort;
        EXPECT_NE(r.Err.find("unknown sort '" + std::string(sort) + "' (subject, author, datetime or size"),
                  std::string::npos)
            << r.Err;
    }
    // --sort as the last argument, with nothing after it, is a separate usage error with its own
    // message.
    const cCliResult r = Cli.Run({"list", "acc", "alt.sort", "--sort"});
    EXPECT_EQ(r.Code, 2);
    EXPECT_NE(r.Err.find("--sort needs a value"), std::string::npos) << r.Err;
}

}  // namespace
