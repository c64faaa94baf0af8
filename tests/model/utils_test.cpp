/*
 * Checks the path, file, shell, text-formatting and failure-report helpers against fixed inputs
 * and expected outputs. The file tests work in their own directory under the system temp
 * directory, which is removed before and after, so leftovers from an earlier run cannot change a
 * result. The shell and size tests install a scoped recording platform. It captures trash and open
 * requests as lists instead of carrying them out, and it lets a test set the locale separators.
 */
#include "model/unitAppPaths.h"
#include "model/unitUtils.h"
#include "support/RecordingPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(Paths, BackslashHelpers)
{
    EXPECT_EQ(AddBackslash(""), "");
    EXPECT_EQ(AddBackslash("/a/"), "/a/");
    EXPECT_EQ(AddBackslash("/a"), "/a/");
    EXPECT_EQ(RemoveBackslash("/a/"), "/a");
    EXPECT_EQ(RemoveBackslash(""), "");
}

// A path with no slash yields ".", and the root stays "/". A trailing slash is treated as ending
// an empty last component, so "/a/b/" gives "/a/b".
TEST(Paths, DirectoryOf)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/x", "/"}, {"/", "/"}, {"/a/b", "/a"}, {"a/b", "a"}, {"x", "."}, {"", "."}, {"/a/b/", "/a/b"},
    };
    for (const auto& [path, directory] : cases) EXPECT_EQ(DirectoryOf(path), directory) << path;
}

TEST(Paths, PlainNames)
{
    // Leading dots and repeated inner dots are accepted. The refused list covers the empty name,
    // names made only of dots, both kinds of slash, and control characters such as tab, newline
    // and DEL.
    for (const char* name : {"alt.test", "my server", ".hidden", "a..b"}) EXPECT_TRUE(IsPlainName(name)) << name;
    for (const char* name : {"", ".", "..", "...", "a/b", "a\\b", "/abs", "tab\there", "line\n", "del\x7f"})
        EXPECT_FALSE(IsPlainName(name)) << name;
}

TEST(Paths, FileNameWithoutExtension)
{
    EXPECT_EQ(FileNameWithoutExtension("alt.test.mdx"), "alt.test");
    // A dot in a directory part is not an extension: the name after the last slash has no dot, so
    // the path comes back unchanged.
    EXPECT_EQ(FileNameWithoutExtension("/d.ir/name"), "/d.ir/name");
    // A dot left at the end goes too, but only when it is the first dot.
    EXPECT_EQ(FileNameWithoutExtension("file..txt"), "file");
    EXPECT_EQ(FileNameWithoutExtension("a.b..txt"), "a.b.");
    EXPECT_EQ(FileNameWithoutExtension("ab.c"), "ab");
}

TEST(Files, SizesExistenceAndUniqueNames)
{
    const fs::path dir = fs::temp_directory_path() / "tidora_utils_test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // A missing file reports size 0 instead of failing.
    EXPECT_EQ(GetFileSize((dir / "missing").string()), 0);
    std::ofstream((dir / "five").string()) << "12345";
    EXPECT_EQ(GetFileSize((dir / "five").string()), 5);
    // DirectoryExists accepts a trailing slash and is false for a regular file.
    EXPECT_TRUE(DirectoryExists(dir.string() + "/"));
    EXPECT_FALSE(DirectoryExists((dir / "five").string()));

    // Only the prefix, the ".tmp" ending and the fact that no such file exists yet are checked, so
    // the test does not depend on which number the generator picks.
    const std::string name = MakeUniqueFileName(dir.string() + "/", "Temp", "tmp");
    EXPECT_EQ(name.rfind(dir.string() + "/Temp", 0), 0u);
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
    EXPECT_FALSE(FileExists(name));
    fs::remove_all(dir);
}

TEST(Files, UniqueNameGivesUpWhenAllNamesAreTaken)
{
    const fs::path dir = fs::temp_directory_path() / "tidora_full_dir";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Creates T0.x through T9999.x, 10000 files, so no candidate name is free and the generator
    // has to throw cNoFreeNameError.
    for (int n = 0; n <= 9999; ++n) std::ofstream((dir / ("T" + std::to_string(n) + ".x")).string());
    EXPECT_THROW(MakeUniqueFileName(dir.string() + "/", "T", "x"), cNoFreeNameError);
    // Freeing one name in the middle of the range shows the search reaches it: T4711.x, the only
    // free name, is the one returned.
    fs::remove((dir / "T4711.x"));
    EXPECT_EQ(MakeUniqueFileName(dir.string() + "/", "T", "x"), dir.string() + "/T4711.x");
    fs::remove_all(dir);
}

TEST(Shell, TrashAndOpenGoThroughThePlatform)
{
    cScopedRecordingPlatform p;
    MoveToRecycleBin("/tmp/x");
    OpenWithShell("https://example.org/");
    EXPECT_EQ(p.Platform.Trashed, std::vector<std::string>{"/tmp/x"});
    EXPECT_EQ(p.Platform.Opened, std::vector<std::string>{"https://example.org/"});
}

TEST(Text, FormatSizeUsesLocaleSeparators)
{
    cScopedRecordingPlatform p;
    // 1023 is still shown in bytes, and 1024 switches to KB with two decimals. 1048575 / 1024 =
    // 1023.999, which rounds to "1,024.00 KB"; only 1048576 reaches 1.00 MB.
    EXPECT_EQ(FormatSize(1023), "1023 bytes");
    EXPECT_EQ(FormatSize(1024), "1.00 KB");
    EXPECT_EQ(FormatSize(1048575), "1,024.00 KB");
    EXPECT_EQ(FormatSize(1048576), "1.00 MB");
    // Swapping the separators shows that both come from the platform's locale formats, so 5000 MB
    // is written as "5.000,00 MB".
    p.Platform.LocaleFormats.DecimalSeparator = ',';
    p.Platform.LocaleFormats.ThousandSeparator = '.';
    EXPECT_EQ(FormatSize(1048575), "1.024,00 KB");
    EXPECT_EQ(FormatSize(int64_t(5000) * 1048576), "5.000,00 MB");
}

TEST(Text, SplitText)
{
    using V = std::vector<std::string>;
    // Empty fields between separators and before the first one are kept. One trailing separator
    // adds no empty field, and an empty string gives no fields at all.
    EXPECT_EQ(SplitText("a,,b", ','), (V{"a", "", "b"}));
    EXPECT_EQ(SplitText("a,", ','), (V{"a"}));
    EXPECT_EQ(SplitText("", ','), V{});
    EXPECT_EQ(SplitText(",a", ','), (V{"", "a"}));
}

TEST(Text, ReplaceStripAndSanitize)
{
    EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceAll("x.y.z", ".", ""), "xyz");
    // Positions are 1-based: the last dot of "a.b.c" sits at index 3 and is reported as 4. 0 means
    // not found.
    EXPECT_EQ(LastIndexOf('.', "a.b.c"), 4);
    EXPECT_EQ(LastIndexOf('.', "abc"), 0);
    // A pair is removed only when both ends are present. Surrounding whitespace is trimmed before
    // the ends are checked, as the angle-bracket case shows.
    EXPECT_EQ(StripEnclosing("\"", '"'), "\"");
    EXPECT_EQ(StripEnclosing("\"abc", '"'), "\"abc");
    EXPECT_EQ(StripEnclosing("  <id@x>\t", '<', '>'), "id@x");
    EXPECT_EQ(Unquote(" \"'Name'\" "), "Name");
    // The colon, both slashes and ?*"<>| are dropped while spaces stay, so "Re: a/b\c? *"<x>|"
    // becomes "Re abc x".
    EXPECT_EQ(SanitizeFileName("Re: a/b\\c? *\"<x>|"), "Re abc x");
}

TEST(Text, IntegerConversion)
{
    EXPECT_EQ(StrToIntDefault("42", -1), 42);
    EXPECT_EQ(StrToIntDefault("-7", 0), -7);
    // 2147483648 is one past INT32_MAX and falls back to the default, while -2147483648 is exactly
    // INT32_MIN and is accepted.
    EXPECT_EQ(StrToIntDefault("2147483648", 5), 5);
    EXPECT_EQ(StrToIntDefault("-2147483648", 5), INT32_MIN);
    EXPECT_EQ(StrToIntDefault("12x", 5), 5);
    EXPECT_EQ(StrToIntDefault("", 5), 5);
    EXPECT_EQ(StrToIntDefault("-", 5), 5);
}

TEST(Text, CharCodesRoundTripAndRejectGarbage)
{
    const std::string secret = "p\xe4ss,w0rd";
    EXPECT_EQ(DecodeCharCodes(EncodeCharCodes(secret, -1), -1), secret);
    // With key 60, 'A' (65) becomes 5 and 'B' (66) becomes 6, and the codes are joined by commas.
    EXPECT_EQ(EncodeCharCodes("AB", 60), "5,6");
    EXPECT_EQ(DecodeCharCodes("", -1), "");
    // A code that is not a number, or one that leaves the byte range after the key is applied,
    // makes the whole result empty.
    EXPECT_EQ(DecodeCharCodes("5,x", 60), "");
    EXPECT_EQ(DecodeCharCodes("9999", 0), "");
}

TEST(Failure, ReportDoublesInnerQuotes)
{
    // Inner single quotes are doubled, and the message is wrapped in single quotes after the place
    // name and " ()".
    EXPECT_EQ(FailureReport("cMailbox.AddMessage", "can't open 'x'"),
              "In cMailbox.AddMessage (): 'can''t open ''x'''");
}

}
