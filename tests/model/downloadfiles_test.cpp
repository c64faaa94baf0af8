// Downloaded files: the names a rename takes, renames that never replace a
// file, which files would run when opened, and bidirectional controls kept
// out of saved names and made visible on screen.

#include "model/unitAppPaths.h"
#include "model/unitBidiControls.h"
#include "model/unitDownloadFiles.h"
#include "model/unitNewsUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// "\u202E" in UTF-8, and a name that shows as "photoexe.jpg" but is an .exe.
const std::string RLO = "\xE2\x80\xAE";
const std::string Disguised = "photo" + RLO + "gpj.exe";

// Each test gets a fresh directory from mkdtemp, and TearDown removes it with all its contents.
// Dir ends in "/", so file names are appended directly.
class DownloadFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string name = (fs::temp_directory_path() / "tidora-downloadfiles-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, which is why the writable buffer of name is
        // passed.
        Dir = std::string(mkdtemp(name.data())) + "/";
    }
    void TearDown() override { fs::remove_all(Dir); }

    // The mode is set by chmod after writing. Unlike a creation mode, chmod is not reduced by the
    // umask, so modes such as 0755 and 0610 arrive exactly.
    std::string Write(const std::string& name, const std::string& bytes, mode_t mode = 0644)
    {
        const std::string path = Dir + name;
        std::ofstream(path, std::ios::binary) << bytes;
        ::chmod(path.c_str(), mode);
        return path;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string Dir;
};

// An empty problem text means the name is accepted. Separators, dot-only names, control characters
// and the disguised name are refused; 255 characters pass and 256 do not.
TEST(RenameNames, OnlyPlainFileNamesPass)
{
    struct {
        std::string Name;
        bool Accepted;
    } const cases[] = {
        {"holiday.jpg", true},
        {"two words (1).tar.gz", true},
        {".hidden", true},
        {"caf\xC3\xA9.txt", true},
        {"", false},
        {"../x", false},
        {"/x", false},
        {"a/b", false},
        {"a\\b", false},
        {".", false},
        {"..", false},
        {"...", false},
        {"tab\there", false},
        {"line\nbreak", false},
        {"del\x7F", false},
        {Disguised, false},
        {std::string(256, 'a'), false},
        {std::string(255, 'a'), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RenameNameProblem(c.Name).empty(), c.Accepted) << '"' << c.Name << '"';
}

TEST_F(DownloadFiles, RenameMovesTheFile)
{
    const std::string from = Write("old.txt", "content");
    std::string error;
    ASSERT_EQ(RenameNoReplace(from, Dir + "new.txt", error), eRenameResult::Renamed);
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(Read(Dir + "new.txt"), "content");
}

// The dangling link points at nothing, so a check that followed it would see the target as free;
// it must count as taken as well. Neither call moves or changes anything.
TEST_F(DownloadFiles, RenameNeverReplacesAnEntry)
{
    const std::string from = Write("old.txt", "mine");
    const std::string taken = Write("taken.txt", "theirs");
    fs::create_symlink(Dir + "nowhere", Dir + "dangling");
    std::string error;
    EXPECT_EQ(RenameNoReplace(from, taken, error), eRenameResult::TargetExists);
    EXPECT_EQ(RenameNoReplace(from, Dir + "dangling", error), eRenameResult::TargetExists);
    EXPECT_EQ(Read(from), "mine");
    EXPECT_EQ(Read(taken), "theirs");
    EXPECT_TRUE(fs::is_symlink(Dir + "dangling"));
}

// A missing source gives Failed with a non-empty reason and creates no target.
TEST_F(DownloadFiles, RenameOfAMissingFileFailsWithTheReason)
{
    std::string error;
    EXPECT_EQ(RenameNoReplace(Dir + "gone", Dir + "new", error), eRenameResult::Failed);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(Dir + "new"));
}

// The kind follows content and mode as well as the extension. readme.txt starting with #! is a
// script, and group-exec.dat with mode 0610 counts even though only the group execute bit is set.
TEST_F(DownloadFiles, FilesThatWouldRunAreNamedByKind)
{
    struct {
        const char* Name;
        std::string Bytes;
        mode_t Mode;
        std::string Kind;  // empty: opening only shows it
    } const cases[] = {
        {"picture.jpg", "\xFF\xD8\xFF\xE0", 0644, ""},
        {"notes.txt", "hello", 0644, ""},
        {"noext", "plain text", 0644, ""},
        {"tool", "\x7F" "ELF\x02\x01", 0644, "a program (ELF)"},
        {"readme.txt", "#!/bin/sh\nrm -rf ~\n", 0644, "a script"},
        {"setup.EXE", "MZ\x90\x00", 0644, "a Windows program"},
        {"launch.desktop", "[Desktop Entry]\n", 0644, "a desktop launcher"},
        {"install.sh", "echo hi\n", 0644, "a shell script"},
        {"program.jar", "PK\x03\x04", 0644, "a Java program"},
        {"marked.jpg", "\xFF\xD8\xFF\xE0", 0755, "a file marked executable"},
        {"group-exec.dat", "data", 0610, "a file marked executable"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunnableKind(Write(c.Name, c.Bytes, c.Mode)), c.Kind) << c.Name;
}

// A directory gives an empty kind even with an .exe name, and so does a path that does not exist.
TEST_F(DownloadFiles, FoldersAndMissingFilesDoNotRun)
{
    fs::create_directory(Dir + "folder.exe");
    EXPECT_EQ(RunnableKind(Dir + "folder.exe"), "");
    EXPECT_EQ(RunnableKind(Dir + "missing.exe"), "");
}

TEST(BidiControls, FoundStrippedAndShown)
{
    struct {
        std::string Text, Without, Visible;
    } const cases[] = {
        {"plain.txt", "plain.txt", "plain.txt"},
        {Disguised, "photogpj.exe", "photo[U+202E]gpj.exe"},
        {"\xE2\x80\x8E" "a\xE2\x80\x8F", "a", "[U+200E]a[U+200F]"},
        {"\xE2\x80\xAA\xE2\x81\xA6x\xE2\x81\xA9", "x", "[U+202A][U+2066]x[U+2069]"},
        {"\xD8\x9Cy", "y", "[U+061C]y"},
        // Neighbours that are not controls stay: en dash U+2013, U+2070, Arabic letter.
        {"a\xE2\x80\x93" "b\xE2\x81\xB0\xD8\xA8", "a\xE2\x80\x93" "b\xE2\x81\xB0\xD8\xA8",
         "a\xE2\x80\x93" "b\xE2\x81\xB0\xD8\xA8"},
        // A cut sequence at the end is not a control.
        {"end\xE2\x80", "end\xE2\x80", "end\xE2\x80"},
    };
    // HasBidiControls must be true exactly when stripping changes the text. The visible form
    // writes each control as [U+XXXX].
    for (const auto& c : cases) {
        EXPECT_EQ(HasBidiControls(c.Text), c.Text != c.Without) << c.Visible;
        EXPECT_EQ(WithoutBidiControls(c.Text), c.Without) << c.Visible;
        EXPECT_EQ(WithVisibleBidiControls(c.Text), c.Visible) << c.Visible;
    }
}

// With the app paths in the temp directory, the saved download name loses its RLO, so Disguised is
// stored as photogpj.exe. A name made only of controls falls back to NoNameFileName.
TEST_F(DownloadFiles, DownloadedNamesAreSavedWithoutBidiControls)
{
    SetAppPaths(Dir);
    fs::create_directories(AppPaths().DownloadsDir);
    EXPECT_EQ(UniqueDownloadPath(Disguised), AppPaths().DownloadsDir + "photogpj.exe");
    EXPECT_EQ(PlainFileName(RLO + RLO), NoNameFileName);
}

} // namespace
