#include "model/unitAppPaths.h"
#include "model/unitDateFormat.h"
#include "model/unitNewsUtils.h"
#include "support/RecordingPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <locale>
#include <regex>
#include <set>
#include <stdlib.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A data directory of its own with a Downloads folder, an English platform
// one hour ahead of UTC, and an options file.
class NewsUtils : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string name = (fs::temp_directory_path() / "tidora-newsutils-XXXXXX").string();
        DataDir = std::string(mkdtemp(name.data())) + "/";
        SetAppPaths(DataDir);
        fs::create_directories(AppPaths().DownloadsDir);
        Scope.Platform.UtcOffsetMinutes = 60;
    }
    void TearDown() override
    {
        fs::remove_all(DataDir);
    }

    void Touch(const std::string& name) { std::ofstream(AppPaths().DownloadsDir + name) << "x"; }

    static double Date(int y, int mo, int d, int h, int mi, int s)
    {
        double date = 0;
        EXPECT_TRUE(TryEncodeDateTime({y, mo, d, h, mi, s, 0}, date));
        return date;
    }

    cScopedRecordingPlatform Scope;
    std::string DataDir;
};

TEST_F(NewsUtils, AddressNameAndEmail)
{
    struct Case {
        const char* Address;
        const char* Name;
        const char* Email;
    };
    const Case cases[] = {
        {"John Smith <js@example.com>", "John Smith", "js@example.com"},
        {"js@example.com (John Smith)", "John Smith", "js@example.com"},
        {"js@example.com", "js@example.com", "js@example.com"},
        // The character before "<" is taken for the blank.
        {"John<js@example.com>", "Joh", "js@example.com"},
        // "<" in the first place is not taken for a name.
        {"<js@example.com>", "<js@example.com>", "js@example.com"},
        {"\"Smith, John\" <js@x.org>", "\"Smith, John\"", "js@x.org"},
        {"(", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddressName(c.Address), c.Name) << c.Address;
        EXPECT_EQ(AddressEmail(c.Address), c.Email) << c.Address;
    }
    EXPECT_EQ(FormatAddress("John", "j@x"), "John <j@x>");
    EXPECT_EQ(FormatAddress("John", ""), "John");
    EXPECT_EQ(FormatAddress("", "j@x"), "j@x");
}

TEST_F(NewsUtils, NormalizeReferences)
{
    struct Case {
        const char* Raw;
        const char* Normalized;
        int32_t Count;
    };
    const Case cases[] = {
        {"<a@b>,\r\n <c@d>", "<a@b> <c@d>", 2},
        {"  <a@b>  junk <c@d> tail", "<a@b> <c@d>", 2},
        {"no ids here", "", 0},
        {"", "", 0},
        {"x> <y>", "x> <y>", 2},
        {"<a><b>", "<a> <b>", 2},
    };
    for (const auto& c : cases) {
        int32_t count = -1;
        EXPECT_EQ(NormalizeReferences(c.Raw, count), c.Normalized) << c.Raw;
        EXPECT_EQ(count, c.Count) << c.Raw;
    }
}

TEST_F(NewsUtils, QuotedPrintableAndQWords)
{
    EXPECT_EQ(DecodeQuotedPrintable("a=3Db_c"), "a=b_c");
    EXPECT_EQ(DecodeQWord("a=3Db_c"), "a=b c");
    EXPECT_EQ(DecodeQuotedPrintable("=3d=C3=A9"), "=\xC3\xA9");
    EXPECT_EQ(DecodeQuotedPrintable("x=ZZy"), "x@y");
    EXPECT_EQ(DecodeQuotedPrintable("x=G1"), "x@");
    // Soft line breaks with any line break style.
    EXPECT_EQ(DecodeQuotedPrintable("ab=\r\ncd"), "abcd");
    EXPECT_EQ(DecodeQuotedPrintable("ab=\ncd"), "abcd");
    EXPECT_EQ(DecodeQuotedPrintable("ab=\rcd"), "abcd");
    EXPECT_EQ(DecodeQuotedPrintable("ab=\r"), "ab");
    // A dangling "=" ends the text.
    EXPECT_EQ(DecodeQuotedPrintable("ab=4"), "ab");
    EXPECT_EQ(DecodeQuotedPrintable("ab="), "ab");
    EXPECT_EQ(DecodeQuotedPrintable(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST_F(NewsUtils, DecodeEncodedWords)
{
    struct Case {
        const char* Text;
        const char* Decoded;
    };
    const Case cases[] = {
        {"Re: =?utf-8?Q?caf=C3=A9_au_lait?= tonight", "Re: caf\xC3\xA9 au lait tonight"},
        {"=?UTF-8?B?w6l0w6k=?=", "\xC3\xA9t\xC3\xA9"},
        {"=?utf-8?b?w6l0w6k?=", "\xC3\xA9t\xC3\xA9"},
        // Blanks between two words only separate them.
        {"=?utf-8?Q?a?= =?utf-8?Q?b?=", "ab"},
        // Converted from the declared charset; unknown charsets keep the bytes.
        {"=?iso-8859-1?Q?Andr=E9?=", "Andr\xC3\xA9"},
        {"=?windows-1252?Q?=80?=", "\xE2\x82\xAC"},
        {"=?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"},
        {"=?x-no-such-charset?Q?Andr=E9?=", "Andr\xE9"},
        {"=?utf-8*en?Q?hi?=", "hi"},
        // Incomplete words leave the text as it is from there on.
        {"a =?utf-8?Q?b", "a =?utf-8?Q?b"},
        {"a =?utf-8", "a =?utf-8"},
        {"=?utf-8?Q?x?= =?oops", "x =?oops"},
        // An encoding other than Q and B keeps the word as written.
        {"=?utf-8?X?abc?= =?utf-8?Q?d?=", "=?utf-8?X?abc?= d"},
        // Decoded text is never decoded again.
        {"=?utf-8?Q?=3D=3Futf-8=3FQ=3Fx=3F=3D?=", "=?utf-8?Q?x?="},
        // Line breaks and other control bytes never reach a header value.
        {"=?utf-8?Q?a=0D=0Ab=01c?=", "a  b c"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeEncodedWords(c.Text), c.Decoded) << c.Text;
        std::string inPlace = c.Text;
        DecodeEncodedWordsInPlace(inPlace);
        EXPECT_EQ(inPlace, c.Decoded) << c.Text;
    }
}

TEST_F(NewsUtils, UniqueDownloadPathCountsUpWhenTaken)
{
    const std::string dir = AppPaths().DownloadsDir;
    EXPECT_EQ(UniqueDownloadPath("pic.jpg"), dir + "pic.jpg");
    Touch("pic.jpg");
    EXPECT_EQ(UniqueDownloadPath("pic.jpg"), dir + "pic (1).jpg");
    Touch("pic (1).jpg");
    EXPECT_EQ(UniqueDownloadPath("pic.jpg"), dir + "pic (2).jpg");
    Touch("README");
    EXPECT_EQ(UniqueDownloadPath("README"), dir + "README (1)");
    // A folder or a dangling link of that name is taken too.
    fs::create_directory(dir + "sub");
    EXPECT_EQ(UniqueDownloadPath("sub"), dir + "sub (1)");
    fs::create_symlink(DataDir + "outside.txt", dir + "link.txt");
    EXPECT_EQ(UniqueDownloadPath("link.txt"), dir + "link (1).txt");
}

TEST_F(NewsUtils, UniqueDownloadPathStaysInTheDownloadsFolder)
{
    const std::string dir = AppPaths().DownloadsDir;
    struct Case {
        const char* Name;
        const char* Result;
    };
    const Case cases[] = {
        {"../../etc/passwd", "passwd"},
        {"/etc/passwd", "passwd"},
        {"C:\\Windows\\evil.exe", "evil.exe"},
        {"..", "No name"},
        {".", "No name"},
        {"....", "No name"},
        {" . . ", "No name"},
        {"   ", "No name"},
        {"", "No name"},
        {"dir/", "No name"},
        {"a<b>c:d*e?f\"g|h.txt", "abcdefgh.txt"},
        {"tab\tand\nline.txt", "tabandline.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(UniqueDownloadPath(c.Name), dir + c.Result) << c.Name;

    const std::string longName = std::string(300, 'n') + ".jpg";
    const std::string path = UniqueDownloadPath(longName);
    EXPECT_EQ(fs::path(path).parent_path().string() + "/", dir);
    EXPECT_LE(fs::path(path).filename().string().size(), 200u);
    EXPECT_EQ(fs::path(path).extension(), ".jpg");
    // A long UTF-8 name is never cut inside a character.
    std::string accented;
    for (int i = 0; i < 150; ++i) accented += "\xC3\xA9";
    const std::string cut = fs::path(UniqueDownloadPath(accented)).filename().string();
    EXPECT_EQ(cut.size() % 2, 0u);
}

TEST_F(NewsUtils, BuildAttribution)
{
    cMessage msg;
    msg.FromName = "Joe $a $d";
    msg.Newsgroups = "alt.test";
    msg.Date = Date(2004, 1, 2, 15, 4, 5);
    EXPECT_EQ(BuildAttribution(msg, "On $d, $a wrote in $g: $x $"),
              "On 1/2/2004 3:04:05 PM, Joe $a $d wrote in alt.test: $x $");
}

TEST_F(NewsUtils, ZoneAndInternetDate)
{
    EXPECT_EQ(ZeroPad(7, 2), "07");
    EXPECT_EQ(ZeroPad(123, 2), "123");
    EXPECT_EQ(ZeroPad(0, 3), "000");
    struct Case {
        int Minutes;
        const char* Zone;
    };
    for (const Case c : {Case{0, "GMT"}, Case{60, "+0100"}, Case{-300, "-0500"},
                         Case{345, "+0545"}, Case{-570, "-0930"}}) {
        Scope.Platform.UtcOffsetMinutes = c.Minutes;
        EXPECT_EQ(LocalZoneString(), c.Zone);
    }
    Scope.Platform.UtcOffsetMinutes = 60;
    EXPECT_EQ(FormatInternetDate(Date(2004, 1, 2, 15, 4, 5)), "Fri, 2 Jan 2004 15:04:05 +0100");
    EXPECT_EQ(FormatInternetDate(Date(1999, 12, 31, 0, 0, 0)), "Fri, 31 Dec 1999 00:00:00 +0100");
    // The names never come from the locale.
    Scope.Platform.LocaleFormats.ShortDateFormat = "dd.MM.yyyy";
    EXPECT_EQ(FormatInternetDate(Date(2024, 2, 29, 23, 59, 59)), "Thu, 29 Feb 2024 23:59:59 +0100");
}

TEST_F(NewsUtils, NewMessageID)
{
    // 160 random bits in base 32, the sender's domain on the right.
    const std::regex form("<[a-z2-7]{32}@example\\.org>");
    const std::string first = NewMessageID("jane@Example.ORG");
    EXPECT_TRUE(std::regex_match(first, form)) << first;
    std::set<std::string> ids{first};
    for (int i = 0; i < 1000; ++i) ids.insert(NewMessageID("jane@example.org"));
    EXPECT_EQ(ids.size(), 1001u);

    struct Case {
        const char* Address;
        const char* Domain;
    };
    const Case cases[] = {
        {"jane@news.example.co.uk", "news.example.co.uk"},
        {"jane@example.org.", "example.org"},
        {"a@b@mail-1.example.net", "mail-1.example.net"},
        {"jane@localhost", ""},
        {"jane@box.localhost", ""},
        {"jane@mybox", ""},
        {"jane@192.168.1.10", ""},
        {"jane@[10.0.0.1]", ""},
        {"jane@-bad.example.org", ""},
        {"jane@exa mple.org", ""},
        {"jane@a..org", ""},
        {"no address", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageIDDomain(c.Address), c.Domain) << c.Address;
        const std::string id = NewMessageID(c.Address);
        const std::string right = *c.Domain ? c.Domain : "halbrek-tidora.invalid";
        EXPECT_TRUE(id.ends_with("@" + right + ">")) << id;
    }
}

TEST_F(NewsUtils, BuildHeaderBlock)
{
    cMessage msg;
    msg.From = "Jane <jane@example.com>";
    msg.Subject = "Hello";
    msg.Newsgroups = "alt.test";
    msg.Date = Date(2004, 1, 2, 15, 4, 5);
    msg.MessageID = "<Usenet.abcdefgh@localhost>";
    CreateMessageLists(&msg);
    *msg.Body = {"one", "two", "three"};

    cStringList block;
    BuildHeaderBlock(msg, block, {true, {"X-Face: abc", "", "Organization: Home"}});
    const cStringList expected = {
        "From: Jane <jane@example.com>", "Subject: Hello", "Newsgroups: alt.test",
        "Date: Fri, 2 Jan 2004 15:04:05 +0100", "Lines: 3",
        "Message-ID: <Usenet.abcdefgh@localhost>", "Mime-Version: 1.0",
        "Content-Transfer-Encoding: 7bit", "X-Newsreader: Halbrek Tidora 1.26",
        "X-Face: abc", "Organization: Home"};
    EXPECT_EQ(block, expected);

    msg.References = "<a@b> <c@d>";
    msg.Subject = "Re: two\r\nNewsgroups: alt.evil";
    // The header's version has a dot whatever the locale's separator is,
    // the system's and the program's own.
    Scope.Platform.LocaleFormats.DecimalSeparator = ',';
    struct cDecimalComma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new cDecimalComma));
    block.clear();
    BuildHeaderBlock(msg, block, {true, {}});
    std::locale::global(saved);
    ASSERT_EQ(block.size(), 10u);
    EXPECT_EQ(block[1], "Subject: Re: two  Newsgroups: alt.evil");
    EXPECT_EQ(block[6], "References: <a@b> <c@d>");
    EXPECT_EQ(block[9], "X-Newsreader: Halbrek Tidora 1.26");
    EXPECT_EQ(VersionText(), "1,26");  // what the about box shows
}

TEST_F(NewsUtils, HeaderBlockOfEightBitText)
{
    cMessage msg;
    msg.From = "J\xC3\xBCrgen <j@example.de>";
    msg.Subject = "Gr\xC3\xBC\xC3\x9F" "e";
    msg.Newsgroups = "de.test";
    msg.Date = Date(2004, 1, 2, 15, 4, 5);
    msg.MessageID = "<x@example.de>";
    CreateMessageLists(&msg);
    *msg.Body = {"plain", "Gr\xC3\xBC\xC3\x9F" "e"};
    cStringList block;
    BuildHeaderBlock(msg, block, {false, {}});
    const cStringList expected = {
        "From: =?UTF-8?Q?J=C3=BCrgen?= <j@example.de>", "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=",
        "Newsgroups: de.test", "Date: Fri, 2 Jan 2004 15:04:05 +0100", "Lines: 2",
        "Message-ID: <x@example.de>", "Mime-Version: 1.0", "Content-Type: text/plain; charset=UTF-8",
        "Content-Transfer-Encoding: 8bit"};
    EXPECT_EQ(block, expected);
}

} // namespace
