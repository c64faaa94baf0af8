// A crash while a settings file is being rewritten must leave the old file or
// the new one, whole. A child process rewrites the file in a loop and is
// killed with SIGKILL at different moments; a write that fails half-way (the
// file size limit is hit) must leave the old file and no leftovers.

#include "ConfigTestDir.h"

#include "config/unitAccountSettings.h"
#include "config/unitIniFile.h"
#include "config/unitIniText.h"

#include <gtest/gtest.h>

#include <csignal>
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

// Forks a child that runs rewrite(round) for ever, telling the parent over a
// pipe after each round; kills it after `rounds` more rounds and a short wait.
void KillDuringRewrites(const std::function<void(int)>& rewrite, int rounds, int waitMicroseconds)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(pipeFds[0]);
        for (int round = 0;; ++round) {
            rewrite(round);
            if (write(pipeFds[1], "x", 1) != 1) _exit(1);
        }
    }
    close(pipeFds[1]);
    char done;
    for (int i = 0; i < rounds; ++i) ASSERT_EQ(read(pipeFds[0], &done, 1), 1);
    usleep(static_cast<useconds_t>(waitMicroseconds));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(pipeFds[0]);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the child ended on its own";
}

void ExpectWholeAfterKills(const std::string& path, const std::string& section,
                           const std::function<void(int)>& rewrite)
{
    for (int attempt = 0; attempt < 12; ++attempt) {
        KillDuringRewrites(rewrite, 1 + attempt % 3, 1300 * attempt);
        const std::string bytes = ReadBytes(path);
        const char letter = WholeVersionIn(bytes, section);
        EXPECT_TRUE(letter == 'A' || letter == 'B')
            << "attempt " << attempt << " left a damaged file of " << bytes.size() << " bytes";
        EXPECT_NE(bytes.find("[Keep]"), std::string::npos) << "attempt " << attempt;
    }
}

TEST(CrashSafety, OptionsFileKilledWhileRewritingIsOldOrNewAndWhole)
{
    cConfigTestDir dir;
    const std::string path = dir.File("Options.ini");
    WriteBytes(path, "[Keep]\r\nConvertToHTML=0\r\n");
    ASSERT_TRUE(cIniFile(path).ReplaceSection("MessageListColumns", Version('A')));

    ExpectWholeAfterKills(path, "MessageListColumns", [&](int round) {
        cIniFile(path).ReplaceSection("MessageListColumns", Version(round % 2 ? 'A' : 'B'));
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

    ExpectWholeAfterKills(path, "Abbreviations", [&](int round) {
        cAccountSettings settings(path);
        settings.WriteAbbreviations(abbreviations(round % 2 ? 'A' : 'B'));
        settings.SetLastFetchedHeader("alt.test", round);
    });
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
