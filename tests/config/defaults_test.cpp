/*
 * Checks the stored defaults and key locations of the application options and of a news account's
 * settings. Each option is listed in a table with its expected "Section/Key" and defaults, and
 * ExpectEveryDefault walks all three tables. OptionsTest hands a path in a temporary directory to
 * OpenOptionsFile. The options then read through the object that OptionsFile() returns, so
 * TearDown must close it before the next test. AccountTest sets the app paths and creates the
 * "News/home" folder that AccountSettingsFile resolves into; further tests cover fonts,
 * abbreviation order and the write-failure reporter.
 */
#include "ConfigTestDir.h"

#include "config/unitAccountSettings.h"
#include "config/unitOptionKeys.h"
#include "model/unitAppPaths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Fixture with a fresh temporary directory per test; Path is only a name in it, and the file is
// not created here, as the first test proves.
class OptionsTest : public ::testing::Test {
protected:
    // Without this, an options file opened by one test would still be the one every option reads
    // from in the next test.
    void TearDown() override { CloseOptionsFile(); }
    cConfigTestDir Dir;
    // Members are initialised in declaration order, so Dir must stay declared above this line for
    // File to be called on a constructed object.
    std::string Path = Dir.File("Options.ini");
};

// Reader is what Read returns with nothing stored and Dialog what ReadForDialog returns; in the
// table below they differ only for InsertSignature.
struct cBoolCase { const cBoolOption& Option; const char* Key; bool Reader, Dialog; };
// Integer options have a single default; no dialog form is checked for them.
struct cIntCase { const cIntOption& Option; const char* Key; int32_t Default; };
// Reader and Dialog differ only for the four margins, "1.00" against "1".
struct cTextCase { const cTextOption& Option; const char* Key; const char* Reader, *Dialog; };

using namespace OptionKeys;

// Key is checked against the option's own Section and Key, so a moved key fails here as well as a
// changed default.
const cBoolCase BoolCases[] = {
    {ConvertToHTML, "Options/ConvertToHTML", true, true},
    {AutoWrapMessage, "Message/AutoWrapMessage", true, true},
    {LimitQuotedLines, "Options/LimitQuotedLines", false, false},
    {FetchHeadersOnEnter, "Options/FetchHeadersOnEnter", true, true},
    {FetchUnreadBodyOnSelect, "Options/FetchUnreadBodyOnSelect", true, true},
    {MarkGroupReadOnExit, "Options/MarkGroupReadOnExit", false, false},
    {UseCustomBrowser, "Options/UseCustomBrowser", false, false},
    {PrintingUseCustomFont, "Printing/UseCustomFont", false, false},
    {InsertSignature, "Message/InsertSignature", false, true},
    {InsertQuotedArticle, "Options/InsertQuotedArticle", true, true},
    {SpellCheckBeforeSend, "Message/SpellCheckBeforeSend", true, true},
    {AddAppID, "Options/AddAppID", true, true},
    {GoTheExtraMile, "Options/GoTheExtraMile", true, true},
};
// Colour defaults are compared as plain integers, the negative MessageBackground value included.
const cIntCase IntCases[] = {
    {WrapColumnSize, "Message/WrapColumnSize", 72},
    {QuotedLinesLimit, "Options/QuotedLinesLimit", 6},
    {SingleQuoteColour, "Colours/SingleQuote", 3827653},
    {DoubleQuoteColour, "Colours/DoubleQuote", 10485760},
    {MsgLinkColour, "Colours/MsgLink", 16711680},
    {DateLineColour, "Colours/DateLine", 8421376},
    {SubjectLineColour, "Colours/SubjectLine", 0},
    {HeaderPaneColour, "Colours/HeaderPane", 15724527},
    {MessageBackgroundColour, "Colours/MessageBackground", -2147483643},
    {SignatureColour, "Colours/Signature", 4227200},
    {LastSelectedPageIndex, "Options/LastSelectedPageIndex", 0},
};
// An empty default here is not the text used when composing: the *ForCompose and *ForDialog
// functions supply their own prefixes, checked at the end of ExpectEveryDefault.
const cTextCase TextCases[] = {
    {CustomBrowserPath, "Options/CustomBrowserPath", "", ""},
    {TopMargin, "Printing/TopMargin", "1.00", "1"},
    {BottomMargin, "Printing/BottomMargin", "1.00", "1"},
    {LeftMargin, "Printing/LeftMargin", "1.00", "1"},
    {RightMargin, "Printing/RightMargin", "1.00", "1"},
    {ReplyPrefix, "Message/ReplyPrefix", "", ""},
    {ForwardPrefix, "Message/ForwardPrefix", "", ""},
    {ReplyLine, "Message/ReplyLine", "$a wrote:", "$a wrote:"},
    {QuotePrefix, "Message/QuotePrefix", "", ""},
};

// Joins the two parts so that, for example, ("Message", "WrapColumnSize") becomes
// "Message/WrapColumnSize" and can be compared with the table keys.
std::string Where(const char* section, const char* key) { return std::string(section) + '/' + key; }

// situation is added to every failure message so the same checks can be told apart when they run
// before and after a file is opened.
void ExpectEveryDefault(const char* situation)
{
    for (auto& c : BoolCases) {
        EXPECT_EQ(Where(c.Option.Section, c.Option.Key), c.Key);
        EXPECT_EQ(c.Option.Read(), c.Reader) << c.Key << " " << situation;
        EXPECT_EQ(c.Option.ReadForDialog(), c.Dialog) << c.Key << " " << situation;
    }
    for (auto& c : IntCases) {
        EXPECT_EQ(Where(c.Option.Section, c.Option.Key), c.Key);
        EXPECT_EQ(c.Option.Read(), c.Default) << c.Key << " " << situation;
    }
    for (auto& c : TextCases) {
        EXPECT_EQ(Where(c.Option.Section, c.Option.Key), c.Key);
        EXPECT_EQ(c.Option.Read(), c.Reader) << c.Key << " " << situation;
        EXPECT_EQ(c.Option.ReadForDialog(), c.Dialog) << c.Key << " " << situation;
    }
    // With the stored prefixes empty, the prefixes fall back to fixed text; the dialog's forward
    // prefix is "Fw: " while compose uses "FW: ".
    EXPECT_EQ(ReplyPrefixForCompose(), "Re: ");
    EXPECT_EQ(ForwardPrefixForCompose(), "FW: ");
    EXPECT_EQ(QuotePrefixForCompose(), "> ");
    EXPECT_EQ(ReplyPrefixForDialog(), "Re: ");
    EXPECT_EQ(ForwardPrefixForDialog(), "Fw: ");
}

TEST_F(OptionsTest, EveryKeyHasItsDefaultWithoutAFileAndWithoutOpening)
{
    // No file has been opened yet, and TearDown closed any earlier one, so every option reads with
    // no file at all.
    ExpectEveryDefault("with no options file open");
    // With nothing open, Write returns false instead of creating a file.
    EXPECT_FALSE(ConvertToHTML.Write(false)) << "nothing to write to";

    // A path that does not exist yet may be opened; the defaults must still hold.
    OpenOptionsFile(Path);
    ExpectEveryDefault("with a missing Options.ini");
    EXPECT_FALSE(std::filesystem::exists(Path)) << "reading creates nothing";

    // Every key present but invalid for its type reads as its default too.
    for (auto& c : IntCases) cIniFile(Path).WriteString(c.Option.Section, c.Option.Key, "n/a");
    // Each write goes through a temporary cIniFile on the same path, so the open options file has
    // to pick up these outside writes for the reads below to test anything; "yes" is not a number
    // and falls back to the default.
    for (auto& c : BoolCases) cIniFile(Path).WriteString(c.Option.Section, c.Option.Key, "yes");
    for (auto& c : IntCases) EXPECT_EQ(c.Option.Read(), c.Default) << c.Key << " invalid";
    for (auto& c : BoolCases) EXPECT_EQ(c.Option.Read(), c.Reader) << c.Key << " invalid";
}

TEST_F(OptionsTest, OpenFileReflectsItsOwnWritesAndTheFileConventions)
{
    // The object returned by OpenOptionsFile is the one OptionsFile() hands out afterwards.
    const auto file = OpenOptionsFile(Path);
    EXPECT_EQ(OptionsFile(), file);

    // ASSERT rather than EXPECT because every read below depends on these writes reaching the
    // file.
    ASSERT_TRUE(WrapColumnSize.Write(80));
    ASSERT_TRUE(InsertSignature.Write(false));
    ASSERT_TRUE(ReplyPrefix.Write("\"AW: \""));  // as the dialog stores a trailing blank
    ASSERT_TRUE(ForwardPrefix.Write("Fwd: "));   // quoted by the file itself
    ASSERT_TRUE(QuotePrefix.Write("| "));
    EXPECT_EQ(WrapColumnSize.Read(), 80);
    EXPECT_FALSE(InsertSignature.ReadForDialog());
    // The quotes written around "AW: " are removed on read, so both the compose and the dialog
    // forms get the trailing blank back.
    EXPECT_EQ(ReplyPrefixForCompose(), "AW: ");
    EXPECT_EQ(ReplyPrefixForDialog(), "AW: ");
    EXPECT_EQ(ForwardPrefixForCompose(), "Fwd: ");
    EXPECT_EQ(QuotePrefixForCompose(), "| ");

    // The raw bytes show the stored form: a value ending in a blank is put in quotes by cIniFile
    // itself, and false is written as 0.
    const std::string bytes = ReadBytes(Path);
    EXPECT_NE(bytes.find("ReplyPrefix=\"AW: \""), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("ForwardPrefix=\"Fwd: \""), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("InsertSignature=0"), std::string::npos) << bytes;

    // An empty prefix means the reader's own again.
    ASSERT_TRUE(ForwardPrefix.Write(""));
    EXPECT_EQ(ForwardPrefixForCompose(), "FW: ");
    EXPECT_EQ(ForwardPrefixForDialog(), "Fw: ");

    CloseOptionsFile();
    EXPECT_EQ(OptionsFile(), nullptr);
    // Options.ini still holds 80, yet after closing the option reads 72 again, because options
    // read only through the open file.
    EXPECT_EQ(WrapColumnSize.Read(), 72);
}

TEST_F(OptionsTest, HandWrittenFileFromTheEdgeCases)
{
    // Section and key names in other cases still match; converttohtml=2 and LimitQuotedLines=-1
    // read as true because any nonzero integer is true.
    WriteBytes(Path, "[message]\r\nreplyprefix=\"Re: \"\r\n[OPTIONS]\r\nconverttohtml=2\r\n"
                     "LimitQuotedLines=-1\r\n");
    OpenOptionsFile(Path);
    EXPECT_EQ(ReplyPrefix.Read(), "Re: ");
    EXPECT_TRUE(ConvertToHTML.Read());
    EXPECT_TRUE(LimitQuotedLines.Read());
}

TEST_F(OptionsTest, WriteFailuresGoToTheReporter)
{
    std::vector<std::string> reports;
    // The folder "gone" never exists, so the first write fails and the reporter given to
    // OpenOptionsFile receives the operation name and the message.
    OpenOptionsFile(Dir.File("gone/Options.ini"),
                    [&](const std::string& op, const std::string& msg) {
                        reports.push_back(op + ": " + msg);
                    });
    EXPECT_FALSE(AddAppID.Write(false));
    ASSERT_EQ(reports.size(), 1u);
    // rfind from position 0 matches only at the start, so this checks the report's leading text
    // and leaves the path after it uncompared.
    EXPECT_EQ(reports[0].rfind("cIniFile.WriteString: Unable to write to ", 0), 0u) << reports[0];
}

TEST_F(OptionsTest, FontsLoadWithDefaultsAndOnlyAddStyles)
{
    cIniFile ini(Path);
    cStoredFont bold;
    bold.Name = "Courier";
    bold.Size = 12;
    bold.Bold = true;

    // With no "MsgFont" section, name and size come from fixed defaults rather than from bold
    // (Courier and 12 are not used), while bold's Bold flag is carried over.
    const cStoredFont missing = LoadStoredFont(ini, "MsgFont", bold);
    EXPECT_EQ(missing.Name, "MS Sans Serif");
    EXPECT_EQ(missing.Size, 8);
    EXPECT_TRUE(missing.Bold);
    EXPECT_FALSE(missing.Italic);

    cStoredFont saved;
    saved.Name = "DejaVu Sans";
    saved.Size = 10;
    saved.Colour = 255;
    saved.Italic = true;
    ASSERT_TRUE(SaveStoredFont(ini, "MsgFont", saved));
    // SaveStoredFont writes all seven keys in this order, including those left at their default.
    EXPECT_EQ(ini.ReadSection("MsgFont"),
              (cStringList{"Name", "Size", "Colour", "Charset", "Bold", "Italic", "Underline"}));
    // Stored name, size and colour replace those of bold, but styles are combined: Italic comes
    // from the file, Bold from bold, and Underline is set in neither.
    const cStoredFont loaded = LoadStoredFont(ini, "MsgFont", bold);
    EXPECT_EQ(loaded.Name, "DejaVu Sans");
    EXPECT_EQ(loaded.Size, 10);
    EXPECT_EQ(loaded.Colour, 255);
    EXPECT_TRUE(loaded.Bold) << "a stored 0 does not remove bold";
    EXPECT_TRUE(loaded.Italic);
    EXPECT_FALSE(loaded.Underline);
}

class AccountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // AccountSettingsFile builds its path from the app paths, so SetAppPaths must run first;
        // the account folder is made here because cIniFile creates no missing directories.
        SetAppPaths(Dir.Path);
        std::filesystem::create_directories(Dir.Path + "News/home");
    }
    cConfigTestDir Dir;
};

TEST_F(AccountTest, EveryKeyHasItsDefault)
{
    // For account "home" the settings live at the app path followed by "News/home/Settings.ini".
    EXPECT_EQ(AccountSettingsFile("home"), Dir.Path + "News/home/Settings.ini");
    // The file does not exist, so every getter below returns its default.
    const cAccountSettings s(AccountSettingsFile("home"));
    EXPECT_EQ(s.Server(), "");
    EXPECT_EQ(s.Port(), 119);
    EXPECT_EQ(s.TimeoutForTasks(), 25);
    EXPECT_EQ(s.TimeoutForDialog(), 10);
    EXPECT_FALSE(s.UseTLS());
    EXPECT_TRUE(s.Compression());
    EXPECT_EQ(s.Connections(), 4);
    EXPECT_TRUE(s.DownloadLimitExists());
    EXPECT_EQ(s.DownloadLimit(), 2500);
    EXPECT_EQ(s.Name(), "");
    EXPECT_EQ(s.Email(), "");
    EXPECT_FALSE(s.AuthNeeded());
    EXPECT_EQ(s.UserName(), "");
    // password starts as "x" so the test sees ReadPassword replace it with the empty default; it
    // returns true even with nothing stored.
    std::string password = "x";
    EXPECT_TRUE(s.ReadPassword(password));
    EXPECT_EQ(password, "");
    EXPECT_TRUE(s.Abbreviations().empty());
    // -1 is what a group with no stored header number reads as.
    EXPECT_EQ(s.LastFetchedHeader("alt.test"), -1);
    EXPECT_FALSE(s.BinaryView("alt.test"));
}

TEST_F(AccountTest, KeysAreWrittenWhereOtherReadersFindThem)
{
    cAccountSettings s(AccountSettingsFile("home"));
    // Chained with && so the assert fails on the first setter that does; the alt.big numbers
    // exceed 32 bits.
    ASSERT_TRUE(s.SetServer("news.example.com") && s.SetPort(563) && s.SetTimeout(45) &&
                s.SetUseTLS(true) && s.SetCompression(false) && s.SetConnections(8) && s.SetDownloadLimitExists(false) && s.SetDownloadLimit(10) &&
                s.SetName("Joe") && s.SetEmail("joe@example.com") && s.SetAuthNeeded(true) &&
                s.SetUserName("joe") && s.SetLastFetchedHeader("alt.test", 9000) &&
                s.SetBinaryView("alt.test", true) && s.SetLastFetchedHeader("alt.other", 5) &&
                s.SetLastFetchedHeader("alt.big", 100000000005) && s.SetArticleNumberBase("alt.big", 99999999999));

    // The names other Parts use, matched without regard to case.
    const cIniFile ini(AccountSettingsFile("home"));
    // A separate cIniFile reads back each key with mixed case in the section and key names, so
    // names match without regard to case; SetTimeout stores a single key named TimeOut.
    EXPECT_EQ(ini.ReadInteger("SERVER", "TimeOut", 0), 45);
    EXPECT_EQ(ini.ReadString("Server", "Server", ""), "news.example.com");
    EXPECT_EQ(ini.ReadInteger("server", "port", 0), 563);
    EXPECT_TRUE(ini.ReadBool("Server", "UseTLS", false));
    EXPECT_FALSE(ini.ReadBool("server", "compression", true));
    EXPECT_EQ(ini.ReadInteger("SERVER", "connections", 0), 8);
    EXPECT_FALSE(ini.ReadBool("Server", "DownloadLimitExists", true));
    EXPECT_EQ(ini.ReadInteger("Server", "DownloadLimit", 0), 10);
    EXPECT_EQ(ini.ReadString("Personal", "Name", ""), "Joe");
    EXPECT_EQ(ini.ReadString("Personal", "Email", ""), "joe@example.com");
    EXPECT_TRUE(ini.ReadBool("Auth", "Needed", false));
    EXPECT_EQ(ini.ReadString("Auth", "UserName", ""), "joe");
    EXPECT_EQ(ini.ReadInteger("alt.test", "LastFetchedHeader", 0), 9000);
    EXPECT_TRUE(ini.ReadBool("ALT.TEST", "binaryview", false));
    // Numbers over 32 bits are stored as plain decimal text.
    EXPECT_EQ(ini.ReadString("alt.big", "LastFetchedHeader", ""), "100000000005");
    EXPECT_EQ(ini.ReadString("alt.big", "ArticleNumberBase", ""), "99999999999");
    EXPECT_EQ(s.LastFetchedHeader("alt.big"), 100000000005);
    // The one stored TimeOut replaces both the task default of 25 and the dialog default of 10.
    EXPECT_EQ(s.TimeoutForTasks(), 45);
    EXPECT_EQ(s.TimeoutForDialog(), 45);

    // EraseGroup finds "alt.big" from "Alt.Big"; afterwards ArticleNumberBase still returns true
    // and gives 0.
    ASSERT_TRUE(s.EraseGroup("Alt.Big"));
    int64_t base = -1;
    EXPECT_TRUE(s.ArticleNumberBase("alt.big", base));
    EXPECT_EQ(base, 0);
    // Erasing alt.test removes only its own keys; alt.other and the Server section stay.
    ASSERT_TRUE(s.EraseGroup("Alt.Test"));
    EXPECT_EQ(s.LastFetchedHeader("alt.test"), -1);
    EXPECT_FALSE(s.BinaryView("alt.test"));
    EXPECT_EQ(s.LastFetchedHeader("alt.other"), 5);
    EXPECT_EQ(s.Server(), "news.example.com");
}

TEST_F(AccountTest, ConnectionsOutsideOneToFiftyReadAsFour)
{
    // stored is written verbatim after "Connections="; read is what Connections must then return.
    const struct {
        const char* stored;
        int32_t read;
    } cases[] = {{"1", 1}, {"50", 50}, {"\"12\"", 12}, {"0", 4}, {"51", 4}, {"-2", 4}, {"many", 4}, {"", 4}};
    for (const auto& c : cases) {
        // The file is rewritten and a fresh cAccountSettings is built for each case; "\"12\""
        // gives 12 because the quotes are removed before the number is read, while "51" or "many"
        // gives 4.
        WriteBytes(AccountSettingsFile("home"), std::string("[Server]\r\nConnections=") + c.stored + "\r\n");
        EXPECT_EQ(cAccountSettings(AccountSettingsFile("home")).Connections(), c.read) << c.stored;
    }
}

TEST_F(AccountTest, AbbreviationsKeepTheirOrder)
{
    cAccountSettings s(AccountSettingsFile("home"));
    // The same pairs in opposite order, so each round trip shows the list is kept in the order
    // given and not sorted.
    const cAbbreviations specificFirst = {{"alt.binaries", "a.b"}, {"alt", "a"}};
    const cAbbreviations generalFirst = {{"alt", "a"}, {"alt.binaries", "a.b"}};
    ASSERT_TRUE(s.SetServer("news.example.com"));

    ASSERT_TRUE(s.WriteAbbreviations(specificFirst));
    EXPECT_EQ(s.Abbreviations(), specificFirst);
    ASSERT_TRUE(s.WriteAbbreviations(generalFirst));
    EXPECT_EQ(s.Abbreviations(), generalFirst);
    // The keys of the section are listed in the order written.
    EXPECT_EQ(s.Ini().ReadSection("Abbreviations"), (cStringList{"alt", "alt.binaries"}));

    // A hand-written section: a value in quotes keeps its blanks.
    WriteBytes(AccountSettingsFile("home"),
               "[Abbreviations]\r\nalt.binaries.=a.b.\r\ncomp = \" c \"\r\n");
    // The key and the value keep their trailing dots, blanks around '=' are dropped, and the
    // quoted value keeps its blanks.
    EXPECT_EQ(s.Abbreviations(), (cAbbreviations{{"alt.binaries.", "a.b."}, {"comp", " c "}}));
    // Writing an empty list removes the whole section rather than leaving an empty one.
    ASSERT_TRUE(s.WriteAbbreviations({}));
    EXPECT_TRUE(s.Abbreviations().empty());
    EXPECT_FALSE(s.Ini().SectionExists("Abbreviations"));
    // A refused write returns false and leaves its message in LastError.
    EXPECT_FALSE(s.WriteAbbreviations({{"a=b", "x"}})) << "a pattern with '=' cannot be a key";
    EXPECT_FALSE(s.LastError().empty());
}

} // namespace
