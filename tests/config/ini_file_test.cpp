/*
 * Exercises cIniFile directly: how it reads quoted, padded, duplicate and malformed entries, and
 * how a write keeps whatever it does not change. A cIniFile object is bound to a path, and each
 * read reflects the file as it then is, so several objects on one path see each other's writes,
 * and replacements or removals by other programs are seen too. A write keeps the file's line
 * breaks and mode; a new file gets CRLF and mode 0600. Writes fail without touching a file that is
 * too large, a directory, or a path whose folder is missing. A threaded test checks that
 * concurrent writers lose no keys.
 */
#include "ConfigTestDir.h"

#include "config/unitIniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

// Each test gets its own temporary directory; Path is created by WriteBytes or by the first write.
class IniFileTest : public ::testing::Test {
protected:
    cConfigTestDir Dir;
    std::string Path = Dir.File("Options.ini");
};

TEST_F(IniFileTest, ReadsTheFileConventions)
{
    // Sections and keys match without regard to case, blanks around a key and its value are
    // trimmed, and only the first of two duplicate keys is read.
    WriteBytes(Path, "; kept comment\r\n"
                     "[Message]\r\n"
                     "ReplyPrefix=\"Re: \"\r\n"
                     "  wrapcolumnsize = 80  \r\n"
                     "ForwardPrefix=\"\r\n"
                     "Empty=\r\n"
                     "[options]\r\n"
                     "Two=2\r\n"
                     "Minus=-1\r\n"
                     "Zero=0\r\n"
                     "Word=yes\r\n"
                     "Hex=0x10\r\n"
                     "Huge=99999999999\r\n"
                     "Trailing=12abc\r\n"
                     "Dup=first\r\n"
                     "DUP=second\r\n");
    const cIniFile ini(Path);

    EXPECT_EQ(ini.ReadString("Message", "ReplyPrefix", "x"), "Re: ");
    EXPECT_EQ(ini.ReadString("MESSAGE", "replyprefix", "x"), "Re: ");
    EXPECT_EQ(ini.ReadInteger("message", "WrapColumnSize", 72), 80);
    EXPECT_EQ(ini.ReadString("Message", "ForwardPrefix", "x"), "\"") << "a lone quote is kept";
    EXPECT_EQ(ini.ReadString("Message", "Empty", "x"), "") << "present but empty is not missing";
    EXPECT_EQ(ini.ReadString("Message", "Missing", "x"), "x");
    EXPECT_EQ(ini.ReadString("NoSuchSection", "ReplyPrefix", "x"), "x");
    EXPECT_EQ(ini.ReadString("Options", "Dup", "x"), "first");

    // ReadBool reads any nonzero integer as true and returns the default for a value that is not a
    // number, such as "yes", or for a key that is absent.
    struct { const char* key; bool def; bool expected; } bools[] = {
        {"Two", false, true},  {"Minus", false, true}, {"Zero", true, false},
        {"Word", true, true},  {"Word", false, false}, {"Missing", true, true},
        {"Empty", true, true},
    };
    for (auto& b : bools)
        EXPECT_EQ(ini.ReadBool("Options", b.key, b.def), b.expected) << b.key << " default " << b.def;

    // ReadInteger takes only a whole decimal number that fits in 32 bits: a word, hex, a value
    // beyond that range, trailing letters or a missing key all give the default 6.
    for (const char* invalid : {"Word", "Hex", "Huge", "Trailing", "Missing"})
        EXPECT_EQ(ini.ReadInteger("Options", invalid, 6), 6) << invalid;
    EXPECT_EQ(ini.ReadInteger("Options", "Minus", 6), -1);
}

TEST_F(IniFileTest, RewriteKeepsCommentsUnknownLinesOrderAndBreaks)
{
    // LF line ends, a line without '=', a comment inside a section and no final line break must
    // all survive the rewrite.
    const std::string original = "; top comment\n"
                                 "garbage line without equals\n"
                                 "[First]\n"
                                 "B = two\n"
                                 "; inner comment\n"
                                 "A=one\n"
                                 "\n"
                                 "[Second]\n"
                                 "Z=last";
    WriteBytes(Path, original);
    cIniFile ini(Path);

    // "first" and "b" find [First] and B; the key keeps its stored spelling "B", and the blanks
    // around '=' are dropped.
    ASSERT_TRUE(ini.WriteString("first", "b", "2"));
    // A new key goes after the section's last key and before the blank line that separates it from
    // the next section.
    ASSERT_TRUE(ini.WriteString("First", "C", "three"));
    // A new section is added after a blank line, and the previously unterminated last line gains
    // the file's line break.
    ASSERT_TRUE(ini.WriteString("Third", "Key", "value"));

    EXPECT_EQ(ReadBytes(Path), "; top comment\n"
                               "garbage line without equals\n"
                               "[First]\n"
                               "B=2\n"
                               "; inner comment\n"
                               "A=one\n"
                               "C=three\n"
                               "\n"
                               "[Second]\n"
                               "Z=last\n"
                               "\n"
                               "[Third]\n"
                               "Key=value\n");
}

TEST_F(IniFileTest, NewFileUsesCrLfAndRoundTripsTrickyValues)
{
    // The file does not exist, so the first write creates it with CRLF line ends.
    cIniFile ini(Path);
    // Leading and trailing blanks, a tab, '=', a leading ';' or '[' and inner quotes must all come
    // back unchanged; the last value is already quoted by the caller.
    const std::string values[] = {"Re: ", "  both  ", "\tTab", " ", " \"quoted\" ",
                                  "a=b=c", "; not a comment", "[not a section]", "\"Re: \""};
    for (size_t i = 0; i < std::size(values); ++i)
        ASSERT_TRUE(ini.WriteString("Message", "K" + std::to_string(i), values[i]));
    ASSERT_TRUE(ini.WriteBool("Message", "On", true));
    ASSERT_TRUE(ini.WriteBool("Message", "Off", false));
    ASSERT_TRUE(ini.WriteInteger("Colours", "MessageBackground", -2147483643));

    const std::string bytes = ReadBytes(Path);
    // A value ending in a blank is written in quotes.
    EXPECT_NE(bytes.find("[Message]\r\nK0=\"Re: \"\r\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("On=1\r\nOff=0\r\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("MessageBackground=-2147483643\r\n"), std::string::npos) << bytes;

    // A fresh object on a differently spelled path to the same file reads back what was written.
    const cIniFile fresh(Dir.File("./Options.ini"));
    // The bound i + 1 stops before K8, which is checked on its own below.
    for (size_t i = 0; i + 1 < std::size(values); ++i)
        EXPECT_EQ(fresh.ReadString("Message", "K" + std::to_string(i), "?"), values[i]) << i;
    // A value the caller puts in quotes is stored as such and read without
    // them: the options dialog keeps a trailing blank this way.
    EXPECT_EQ(fresh.ReadString("Message", "K8", "?"), "Re: ");
    EXPECT_EQ(fresh.ReadInteger("Colours", "MessageBackground", 0), -2147483643);
}

TEST_F(IniFileTest, RefusesWhatCannotBeStoredAndLeavesTheFile)
{
    WriteBytes(Path, "[S]\r\nK=v\r\n");
    cIniFile ini(Path);
    std::vector<std::string> reports;
    ini.SetFailureReporter([&](const std::string& op, const std::string& msg) {
        reports.push_back(op + ": " + msg);
    });

    // Each of these would change the file's structure if written: a line break in any part, '=' in
    // a key, a leading blank, '[' or ';', an empty name, or ']' in a section name.
    struct { std::string section, key, value; } bad[] = {
        {"S", "K", "two\r\nlines"}, {"S", "K", "lf\ninjected=1"}, {"S", "a=b", "v"},
        {"S", " K", "v"},           {"S", "[K", "v"},            {"S", ";K", "v"},
        {"S", "", "v"},             {"S]x", "K", "v"},           {"", "K", "v"},
        {"S\n", "K", "v"},          {" S", "K", "v"},
    };
    for (auto& b : bad)
        EXPECT_FALSE(ini.WriteString(b.section, b.key, b.value)) << b.section << "/" << b.key;
    // ReplaceSection checks every pair first, so one bad key means none of them is written.
    EXPECT_FALSE(ini.ReplaceSection("S", {{"ok", "v"}, {"bad=key", "v"}}));

    EXPECT_EQ(ReadBytes(Path), "[S]\r\nK=v\r\n");
    // One report per refused call: the eleven writes plus the ReplaceSection.
    ASSERT_EQ(reports.size(), std::size(bad) + 1);
    EXPECT_EQ(reports[0], "cIniFile.WriteString: The value of \"K\" holds a line break");
    EXPECT_FALSE(ini.LastError().empty());
}

TEST_F(IniFileTest, SectionsAreListedErasedAndReplacedInOrder)
{
    // [COLS] is the same section as [Cols] by name; ReadSections lists it once, and ReadSection
    // returns only the first one's keys.
    WriteBytes(Path, "[Cols]\r\nColumn0_Width=5\r\nold=1\r\n\r\n"
                     "[Other]\r\nX=1\r\n\r\n"
                     "[COLS]\r\nhidden=1\r\n");
    cIniFile ini(Path);
    EXPECT_EQ(ini.ReadSections(), (cStringList{"Cols", "Other"}));
    EXPECT_EQ(ini.ReadSection("cols"), (cStringList{"Column0_Width", "old"}));

    // Keys equal without regard to case are merged, keeping the first spelling and position with
    // the last value ("b", then "B" gives b=3), and the duplicate [COLS] section is removed.
    ASSERT_TRUE(ini.ReplaceSection("cols", {{"b", "1"}, {"a", "2"}, {"B", "3"}}));
    EXPECT_EQ(ini.ReadSectionValues("Cols"), (cIniValues{{"b", "3"}, {"a", "2"}}));
    EXPECT_EQ(ReadBytes(Path), "[Cols]\r\nb=3\r\na=2\r\n\r\n[Other]\r\nX=1\r\n\r\n");

    // DeleteKey also matches section and key without regard to case.
    ASSERT_TRUE(ini.DeleteKey("COLS", "A"));
    EXPECT_FALSE(ini.ValueExists("Cols", "a"));
    ASSERT_TRUE(ini.EraseSection("cols"));
    EXPECT_FALSE(ini.SectionExists("Cols"));
    EXPECT_TRUE(ini.SectionExists("other"));
    EXPECT_EQ(ReadBytes(Path), "[Other]\r\nX=1\r\n\r\n");
}

TEST_F(IniFileTest, ObjectsOnOneFileAndOutsideEditsAreSeen)
{
    cIniFile a(Path);
    // b names the same file through "sub/..", which resolves only once sub exists, so it is
    // created before either object reads or writes.
    cIniFile b(Dir.Path + "sub/../Options.ini");
    std::filesystem::create_directory(Dir.Path + "sub");

    ASSERT_TRUE(a.WriteInteger("Server", "Last", 10));
    EXPECT_EQ(b.ReadInteger("Server", "Last", -1), 10);
    ASSERT_TRUE(b.WriteBool("Group", "BinaryView", true));
    // b's write kept a's section, so both objects wrote into the one file.
    EXPECT_EQ(ReadBytes(Path), "[Server]\r\nLast=10\r\n\r\n[Group]\r\nBinaryView=1\r\n");

    // Another program replaces the file, or edits it in place.
    WriteBytes(Path + ".new", "[Server]\nLast=20\n");
    std::filesystem::rename(Path + ".new", Path);
    // The rename replaces the file and the later write changes it in place; both must be seen on
    // the next read with no reopening.
    EXPECT_EQ(a.ReadInteger("Server", "Last", -1), 20);
    WriteBytes(Path, "[Server]\nLast=30\nMore=1\n");
    EXPECT_EQ(a.ReadInteger("Server", "Last", -1), 30);
    std::filesystem::remove(Path);
    EXPECT_EQ(b.ReadInteger("Server", "Last", -1), -1);
}

TEST_F(IniFileTest, UnreadableFileGivesDefaultsAndIsNeverOverwritten)
{
    // A file too large to be ours (sparse, so it costs no disk).
    WriteBytes(Path, "[S]\nK=1\n");
    // resize_file grows the file to 20 MiB without writing data; cIniFile refuses a file that
    // large, so reads give defaults and the write fails without shrinking it.
    std::filesystem::resize_file(Path, 20 * 1024 * 1024);
    cIniFile big(Path);
    EXPECT_EQ(big.ReadInteger("S", "K", 7), 7);
    EXPECT_FALSE(big.WriteInteger("S", "K", 2));
    EXPECT_NE(big.LastError().find("too large"), std::string::npos) << big.LastError();
    EXPECT_EQ(std::filesystem::file_size(Path), 20u * 1024 * 1024);

    // A directory where the file should be.
    const std::string dirPath = Dir.File("Settings.ini");
    std::filesystem::create_directory(dirPath);
    // With a directory at the path, reads give defaults and the write fails without removing the
    // directory.
    cIniFile dir(dirPath);
    EXPECT_EQ(dir.ReadString("S", "K", "d"), "d");
    EXPECT_FALSE(dir.WriteString("S", "K", "v"));
    EXPECT_TRUE(std::filesystem::is_directory(dirPath));

    // A directory that does not exist: nothing is created.
    cIniFile nowhere(Dir.File("missing/Settings.ini"));
    // A failed write does not create the missing folder.
    EXPECT_FALSE(nowhere.WriteString("S", "K", "v"));
    EXPECT_NE(nowhere.LastError().find("Unable to write to"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(Dir.File("missing")));
}

TEST_F(IniFileTest, RewriteKeepsTheFileModeAndLeavesNoTemporaryFile)
{
    WriteBytes(Path, "[S]\nK=1\n");
    // 0640 differs from the 0600 a new file gets, so keeping it shows that a rewrite takes over
    // the old mode.
    std::filesystem::permissions(Path, std::filesystem::perms(0640));
    cIniFile ini(Path);
    ASSERT_TRUE(ini.WriteInteger("S", "K", 2));
    EXPECT_EQ(std::filesystem::status(Path).permissions(), std::filesystem::perms(0640));
    ASSERT_TRUE(cIniFile(Dir.File("New.ini")).WriteInteger("S", "K", 2));
    EXPECT_EQ(std::filesystem::status(Dir.File("New.ini")).permissions(),
              std::filesystem::perms(0600));
    // Only Options.ini and New.ini may be left, so no temporary file from a rewrite remains.
    int files = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(Dir.Path)) ++files;
    EXPECT_EQ(files, 2);
}

TEST_F(IniFileTest, ConcurrentWritersThroughSeparateObjectsLoseNothing)
{
    // Each thread writes its own section through its own object and reads between writes, so the
    // threads' reads and writes interleave on one file.
    constexpr int Threads = 4, KeysEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            cIniFile ini(Path);
            for (int k = 0; k < KeysEach; ++k) {
                ini.WriteInteger("T" + std::to_string(t), "K" + std::to_string(k), k);
                ini.ReadInteger("T0", "K0", 0);
            }
        });
    for (auto& th : threads) th.join();

    // Each thread's 25 keys must be present, so no write dropped keys that another thread had just
    // written.
    const cIniFile check(Path);
    for (int t = 0; t < Threads; ++t)
        EXPECT_EQ(check.ReadSection("T" + std::to_string(t)).size(), size_t(KeysEach)) << t;
}

} // namespace
