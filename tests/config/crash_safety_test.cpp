// A crash while a settings file is being rewritten must leave the old file or
// the new one, whole. A child process rewriting the file dies just before
// each step that changes the disk in turn (the fault-injection seam of
// unitSafeFileWrite.h); a write that fails half-way (the file size limit is
// hit) must leave the old file and no leftovers; two programs writing one
// file lose none of each other's changes.

#include "ConfigTestDir.h"

#include "config/unitAccountSettings.h"
#include "config/unitIniFile.h"
#include "config/unitIniText.h"
#include "config/unitSafeFileWrite.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int KeysPerVersion = 400;

// Every key of a version holds the same letter, so a file mixing two
// versions, or cut short, is easy to tell.
cIniValues Version(char letter)
{
    cIniValues values;
    for (int i = 0; i < KeysPerVersion; ++i)
        values.emplace_back("Column" + std::to_string(i) + "_Width", std::string(30, letter));
    return values;
}

// The letter of the whole version in the section, or 0 when the section is
// not exactly one whole version.
char WholeVersionIn(const std::string& bytes, const std::string& section)
{
    const cIniValues values = cIniText(bytes).Values(section);
    if (values.size() != KeysPerVersion) return 0;
    const char letter = values[0].second.empty() ? 0 : values[0].second[0];
    for (int i = 0; i < KeysPerVersion; ++i)
        if (values[i] != Version(letter)[i]) return 0;
    return letter;
}

// The fault-injection seam: the child dies just before the disk step
// numbered gKillAt (from 1); gSteps counts the steps, gFirstRename notes the
// step that published the first new file.
int gSteps = 0, gKillAt = 0, gFirstRename = 0;
constexpr int KilledExit = 42;

void CountStep(const char* step)
{
    ++gSteps;
    if (std::string(step) == "rename" && gFirstRename == 0) gFirstRename = gSteps;
}

void KillAtStep(const char*)
{
    if (++gSteps == gKillAt) _exit(KilledExit);
}

// Runs rewrite in a child killed before step killAt; its exit code.
int RewriteInChild(const std::function<void()>& rewrite, int killAt)
{
    const pid_t pid = fork();
    if (pid == 0) {
        gSteps = 0;
        gKillAt = killAt;
        SetFileStepHook(KillAtStep);
        rewrite();
        _exit(0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Kills a rewrite of version 'A' into version 'B' before each of its disk
// steps in turn: the file is then whole, 'A' until the new file was renamed
// into place and 'B' after.
void ExpectWholeAtEveryKillPoint(const cConfigTestDir& dir, const std::string& path,
                                 const std::string& section, const std::function<void()>& rewrite)
{
    const std::string old = ReadBytes(path);
    ASSERT_EQ(WholeVersionIn(old, section), 'A');
    gSteps = gFirstRename = 0;
    SetFileStepHook(CountStep);
    rewrite();
    SetFileStepHook(nullptr);
    const int steps = gSteps, rename = gFirstRename;
    ASSERT_GE(steps, 4);
    ASSERT_GT(rename, 0);

    for (int killAt = 1; killAt <= steps + 1; ++killAt) {
        std::filesystem::remove_all(dir.Path);
        std::filesystem::create_directory(dir.Path);
        WriteBytes(path, old);
        ASSERT_EQ(RewriteInChild(rewrite, killAt), killAt <= steps ? KilledExit : 0) << killAt;
        const std::string bytes = ReadBytes(path);
        EXPECT_EQ(WholeVersionIn(bytes, section), killAt <= rename ? 'A' : 'B')
            << "kill point " << killAt << " of " << steps;
        EXPECT_NE(bytes.find("[Keep]"), std::string::npos) << "kill point " << killAt;
    }
    std::printf("rewrite killed at %d points\n", steps + 1);
}

TEST(CrashSafety, OptionsFileKilledWhileRewritingIsOldOrNewAndWhole)
{
    cConfigTestDir dir;
    const std::string path = dir.File("Options.ini");
    WriteBytes(path, "[Keep]\r\nConvertToHTML=0\r\n");
    ASSERT_TRUE(cIniFile(path).ReplaceSection("MessageListColumns", Version('A')));

    ExpectWholeAtEveryKillPoint(dir, path, "MessageListColumns", [&] {
        cIniFile(path).ReplaceSection("MessageListColumns", Version('B'));
    });
}

TEST(CrashSafety, SettingsFileKilledWhileRewritingIsOldOrNewAndWhole)
{
    cConfigTestDir dir;
    const std::string path = dir.File("Settings.ini");
    WriteBytes(path, "[Keep]\r\nServer=news.example.com\r\n");
    auto abbreviations = [](char letter) {
        cAbbreviations list;
        for (auto& [key, value] : Version(letter)) list.push_back({key, value});
        return list;
    };
    ASSERT_TRUE(cAccountSettings(path).WriteAbbreviations(abbreviations('A')));

    ExpectWholeAtEveryKillPoint(dir, path, "Abbreviations", [&] {
        cAccountSettings settings(path);
        settings.WriteAbbreviations(abbreviations('B'));
        settings.SetLastFetchedHeader("alt.test", 77);
    });
}

TEST(CrashSafety, TwoProgramsChangingOneFileLoseNoChange)
{
    // The window and tidora-cli each read, change and rewrite the file; the
    // writers' lock keeps one from writing over a change it has not read.
    cConfigTestDir dir;
    const std::string path = dir.File("Settings.ini");
    constexpr int Writes = 150;
    auto writeKeys = [&](const char* prefix) {
        for (int i = 0; i < Writes; ++i)
            if (!cIniFile(path).WriteInteger("Groups", prefix + std::to_string(i), i)) _exit(1);
        _exit(0);
    };
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) writeKeys(c == 0 ? "window" : "cli");
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const cIniValues values = cIniText(ReadBytes(path)).Values("Groups");
    EXPECT_EQ(values.size(), 2u * Writes);
    cIniFile ini(path);
    for (int i = 0; i < Writes; ++i) {
        EXPECT_EQ(ini.ReadInteger("Groups", "window" + std::to_string(i), -1), i);
        EXPECT_EQ(ini.ReadInteger("Groups", "cli" + std::to_string(i), -1), i);
    }
}

TEST(CrashSafety, AWriterThatNeverLetsGoIsReportedAndTheFileKept)
{
    cConfigTestDir dir;
    const std::string path = dir.File("Options.ini");
    WriteBytes(path, "[Keep]\r\nConvertToHTML=0\r\n");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        cSettingsWriteLock lock;
        std::string error;
        if (!lock.Take(path, error)) _exit(1);
        if (write(ready[1], "x", 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    cIniFile ini(path);
    EXPECT_FALSE(ini.WriteString("Keep", "ConvertToHTML", "1"));
    EXPECT_EQ(ini.LastError(), "Unable to write to " + path +
                                   " (another program is changing the settings in this folder)");
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(ReadBytes(path), "[Keep]\r\nConvertToHTML=0\r\n");
}

TEST(CrashSafety, WriteFailingHalfWayKeepsTheOldFileAndLeavesNothingBehind)
{
    cConfigTestDir dir;
    const std::string path = dir.File("Options.ini");
    ASSERT_TRUE(cIniFile(path).ReplaceSection("MessageListColumns", Version('A')));
    const std::string before = ReadBytes(path);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Files may grow to a few bytes more than now: the new version
        // (longer keys) cannot be written whole.
        signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = before.size() + 10;
        const rlimit cap{limit, limit};
        setrlimit(RLIMIT_FSIZE, &cap);
        cIniFile ini(path);
        cIniValues longer = Version('B');
        longer.emplace_back("OneMore", "value");
        const bool written = ini.ReplaceSection("MessageListColumns", longer);
        const bool reported = ini.LastError().find("Unable to write to") != std::string::npos;
        _exit(written ? 1 : reported ? 0 : 2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write claimed success; 2: no clear error";

    EXPECT_EQ(ReadBytes(path), before);
    int files = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dir.Path)) ++files;
    EXPECT_EQ(files, 1) << "a temporary file was left behind";
}

} // namespace
