// Running an installed program: looked up on PATH by a plain name only,
// its output split into lines at LF and CR, its exit code, a stop that ends
// it at once, and a start that fails.

#include "platform/unitProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// PATH set for the life of the object.
struct cScopedPath {
    explicit cScopedPath(const std::string& value) : Old(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        setenv("PATH", value.c_str(), 1);
    }
    ~cScopedPath() { setenv("PATH", Old.c_str(), 1); }
    std::string Old;
};

TEST(Process, OnlyPlainNamesInAbsoluteFoldersOfPathAreFound)
{
    const fs::path dir = fs::temp_directory_path() / ("tidora-path-" + std::to_string(getpid()));
    fs::create_directories(dir / "bin");
    for (const char* name : {"bin/tool", "here"}) {
        std::ofstream(dir / name) << "#!/bin/sh\n";
        fs::permissions(dir / name, fs::perms::owner_all);
    }
    std::ofstream(dir / "bin" / "notexec") << "#!/bin/sh\n";
    const std::string bin = (dir / "bin").string();
    {
        cScopedPath path(".:" + bin);
        const std::string cwd = fs::current_path().string();
        fs::current_path(dir);
        const struct {
            const char* name;
            std::string found;
        } cases[] = {
            {"tool", bin + "/tool"},
            {"here", ""},  // only in the working folder, which PATH names as "."
            {"notexec", ""},
            {"bin/tool", ""},
            {"../bin/tool", ""},
            {"", ""},
        };
        for (const auto& c : cases) EXPECT_EQ(FindInstalledProgram(c.name), c.found) << c.name;
        fs::current_path(cwd);
    }
    fs::remove_all(dir);
}

TEST(Process, OutputArrivesInLinesAndTheExitCodeComesBack)
{
    cProcessRun run;
    run.Program = FindInstalledProgram("sh");
    ASSERT_FALSE(run.Program.empty());
    run.Folder = fs::temp_directory_path().string();
    // The arguments reach the program as they are: no shell reads them.
    run.Args = {"-c", "printf 'Loading: 10%%\\rLoading: 99%%\\r\\nnext line\\n'; echo \"$0\" >&2; pwd; exit 3",
                "$HOME; rm -rf x"};
    std::vector<std::string> lines;
    run.OnLine = [&](std::string_view line) { lines.emplace_back(line); };
    std::string error;
    EXPECT_EQ(RunInstalledProgram(run, error), 3) << error;
    const std::vector<std::string> expected{"Loading: 10%", "Loading: 99%", "next line", "$HOME; rm -rf x",
                                            fs::canonical(run.Folder).string()};
    EXPECT_EQ(lines, expected);
}

TEST(Process, AStopEndsTheProgramAtOnceAndAFailedStartIsReported)
{
    cProcessRun run;
    run.Program = FindInstalledProgram("sleep");
    ASSERT_FALSE(run.Program.empty());
    run.Args = {"30"};
    run.Folder = "/";
    const auto start = std::chrono::steady_clock::now();
    run.StopRequested = [&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(200); };
    std::string error;
    EXPECT_EQ(RunInstalledProgram(run, error), -1);
    EXPECT_EQ(error, "Stopped by the user.");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

    run.StopRequested = nullptr;
    run.Folder = "/no/such/folder/";
    error.clear();
    EXPECT_EQ(RunInstalledProgram(run, error), -1);
    EXPECT_NE(error.find("Cannot run"), std::string::npos) << error;
}

}  // namespace
