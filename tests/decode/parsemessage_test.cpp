/*
 * Drives the article parser end to end. Each fixture test writes an article into a fresh data
 * folder and runs ParseMessageFile on it. It then checks the message record's header fields, text
 * and HTML bodies and attachment list, and the files saved to Downloads. A recording platform
 * captures messages shown to the user, and helpers build CR LF articles and yEnc blocks with a
 * chosen CRC and declared size. Free tests cover GetHeaderValue, CollectLinesUntil and
 * SplitLinesInto. The fixture tests cover charsets, single and multipart MIME, forwarded articles,
 * nesting limits, uuencoded and yEnc blocks, names pointing outside the folder, and malformed
 * input.
 */
#include "decode/unitCrc32.h"
#include "decode/unitMimeHeaders.h"
#include "decode/unitParseMessage.h"
#include "model/unitAppPaths.h"
#include "support/RecordingPlatform.h"
#include "support/YEncLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// Lines joined with CR LF, as an article arrives.
std::string Article(std::initializer_list<std::string> lines)
{
    std::string text;
    // Every line, the last included, ends in CR LF.
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// Reads the file as bytes; if the file cannot be opened nothing is copied and the result is empty.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A yEnc block with the given CRC and declared size.
std::string YEncBlock(const std::string& name, const std::string& data, uint32_t crc, size_t declaredSize)
{
    // The =ybegin size is the declared size passed in, while =yend states the real data length, so
    // a caller can make the two disagree.
    std::string text = "=ybegin line=128 size=" + std::to_string(declaredSize) + " name=" + name + "\r\n";
    text += YEncLines(data);
    char hex[16];
    // Eight lowercase hex digits plus the terminator fit easily in 16 bytes.
    std::snprintf(hex, sizeof hex, "%08x", crc);
    return text + "=yend size=" + std::to_string(data.size()) + " crc32=" + hex + "\r\n";
}

// Gives each test its own data folder with empty Downloads and Temp folders, so saved names and
// their " (1)" suffixes start from nothing.
class ParseMessageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, which is why the pattern is a writable array and not
        // a literal.
        char pattern[] = "/tmp/tidora-parse-XXXXXX";
        Root = mkdtemp(pattern);
        // Points the program's folders at Root, where the tests then look for saved files.
        SetAppPaths(Root.string());
        fs::create_directories(Root / "Downloads");
        fs::create_directories(Root / "Temp");
    }
    void TearDown() override { fs::remove_all(Root); }

    // Writes the article byte for byte, parses it into a new message, and deletes the article file
    // before returning. Otherwise ExpectNothingOutsideDownloads would find it at the top of Root.
    cMessageRef Parse(const std::string& article)
    {
        const fs::path path = Root / "article.txt";
        // The temporary stream is flushed and closed at the end of this statement, before the
        // parser opens the file.
        std::ofstream(path, std::ios::binary) << article;
        cMessageRef msg = cMessageRef::Adopt(NewMessage(true));
        ParseMessageFile(path.string(), msg.get());
        fs::remove(path);
        return msg;
    }

    std::string Download(const std::string& name) { return ReadFile(Root / "Downloads" / name); }

    // Sorted, since directory iteration order is unspecified.
    std::vector<std::string> Downloads() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Root / "Downloads"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Every file below the data folder lies in Downloads or Temp, and Temp
    // is empty again.
    void ExpectNothingOutsideDownloads() const
    {
        for (const auto& entry : fs::recursive_directory_iterator(Root)) {
            const fs::path rel = fs::relative(entry.path(), Root);
            // The first component of the relative path, that is, the entry's folder directly below
            // Root.
            const std::string top = rel.begin()->string();
            EXPECT_TRUE(top == "Downloads" || top == "Temp") << rel;
            if (entry.is_regular_file()) {
                // A regular file must sit directly in Downloads; a file in a subfolder or in Temp
                // fails here.
                EXPECT_EQ(rel.parent_path(), "Downloads") << rel;
            }
        }
        EXPECT_TRUE(fs::is_empty(Root / "Temp"));
    }

    // Collects the messages the parser shows; tests read them through
    // Platform.Platform.Messages().
    cScopedRecordingPlatform Platform;
    fs::path Root;
};

// ---- Header lookup and lines

TEST(ParseMessageHeaders, GetHeaderValueFollowsTheLookupRules)
{
    // The list has an indented key line, a folded Content-Type, an empty value and a field folded
    // over two lines, so each lookup rule below has a line to act on.
    const cStringList headers = {
        "Subject: a; b",
        "  newsgroups: alt.test; x",
        "Content-Type: multipart/mixed;",
        "\tboundary=\"xyz\"; other",
        "X-Short:",
        "X-Folded: one",
        " two;",
        "\tthree",
    };
    // Anywhere set means the key may stand inside a line; unset, it must start the line after any
    // leading blanks.
    struct Case {
        const char* Key;
        bool Anywhere;
        const char* Value;
    } cases[] = {
        // The subject keeps its ";"; the indented line after it continues it.
        {"Subject:", false, "a; b  newsgroups: alt.test; x"},
        {"Newsgroups:", false, "alt.test"},   // leading blanks ignored, case ignored, cut at ";"
        {"boundary", true, "\"xyz\""},        // the "=" after the key is skipped
        {"BOUNDARY", true, "\"xyz\""},
        {"Content-Type:", true, "multipart/mixed"},
        {"X-Short:", false, ""},              // nothing after the key
        {"X-Folded:", false, "one two"},      // unfolded, then cut at ";"
        {"Content-Type:", false, "multipart/mixed"},
        {"From:", false, ""},                 // no match
        {"ject", false, ""},                  // a prefix lookup does not search inside
        {"ject", true, " a"},                 // "ject" and ":" skipped, then " a; b" cut at ";"
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetHeaderValue(headers, c.Key, c.Anywhere), c.Value) << c.Key;
}

TEST(ParseMessageHeaders, CollectLinesUntilStopsAtTheMarker)
{
    // The marker line is never included. Starting on the marker gives nothing, and a start index
    // past the end gives an empty list rather than failing.
    const cStringList lines = {"a", "b", "--x", "c", "", "d"};
    EXPECT_EQ(CollectLinesUntil(lines, "--x", 0), (cStringList{"a", "b"}));
    EXPECT_EQ(CollectLinesUntil(lines, "--x", 2), cStringList{});
    EXPECT_EQ(CollectLinesUntil(lines, "", 3), (cStringList{"c"}));
    EXPECT_EQ(CollectLinesUntil(lines, "--", 3), (cStringList{"c", "", "d"}));
    EXPECT_EQ(CollectLinesUntil(lines, "--x", 9), cStringList{});
}

TEST(ParseMessageHeaders, LinesSplitLikeAStringList)
{
    // Every mix of CR and LF, including a lone CR, LF CR and CR CR LF; ListFromText is the
    // reference the split must agree with.
    const char* cases[] = {"", "a", "a\r\n", "a\r", "a\n", "\n", "\r\n\r\n", "a\r\rb", "a\n\r",
                           "a\r\nb\nc\rd", "\r", "x\r\n\n\r\r\ny"};
    for (const char* text : cases) {
        // The list starts non-empty, so equality also shows SplitLinesInto replaces the contents
        // rather than appending.
        cStringList lines = {"old"};
        SplitLinesInto(text, lines);
        EXPECT_EQ(lines, ListFromText(text)) << '"' << text << '"';
    }
    // A fixed seed keeps the 2000 random texts the same on each run, so a failure can be
    // reproduced.
    std::mt19937 random(7);
    const char alphabet[] = {'a', 'b', '\r', '\n', ' '};
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 40);
        // Up to 39 characters drawn from five, two of them line ends, so runs of CR and LF are
        // frequent.
        for (int i = 0; i < length; ++i) text += alphabet[random() % sizeof alphabet];
        cStringList lines;
        SplitLinesInto(text, lines);
        ASSERT_EQ(lines, ListFromText(text));
    }
}

// ---- Header fields and the plain body

TEST_F(ParseMessageTest, FillsTheHeaderFieldsAndTrimsTheBody)
{
    const std::string article = Article({
        "From: \"John Smith\" <js@example.com>",
        "Subject: Re: one; two =?iso-8859-1?Q?caf=E9?=",
        "Newsgroups: alt.test; comp.misc",
        "Date: Fri, 2 Jan 2004 15:04:05 +0000",
        "Followup-To: alt.other",
        "CC: a@b.c",
        "BCC: d@e.f",
        "",
        "",
        "   First line",
        "second  ",
        "",
        "",
    });
    const cMessageRef msg = Parse(article);
    // The encoded word is converted from ISO-8859-1 to UTF-8, and the subject keeps its ";" while
    // Newsgroups is cut at its first one.
    EXPECT_EQ(msg->Subject, "Re: one; two caf\xC3\xA9");
    EXPECT_EQ(msg->From, "\"John Smith\" <js@example.com>");
    // The display name loses its quotes and the address its angle brackets.
    EXPECT_EQ(msg->FromName, "John Smith");
    EXPECT_EQ(msg->FromEmail, "js@example.com");
    EXPECT_EQ(msg->Newsgroups, "alt.test");
    EXPECT_EQ(msg->FollowupTo, "alt.other");
    EXPECT_EQ(msg->CC, "a@b.c");
    EXPECT_EQ(msg->BCC, "d@e.f");
    // Date counts days, with the time of day as a fraction: 15:04:05 adds 54245/86400.
    EXPECT_NEAR(msg->Date, 37988 + (15 * 3600 + 4 * 60 + 5) / 86400.0, 1e-6);  // the platform's offset is 0
    // Size is the byte length of the whole article file, CR LFs included.
    EXPECT_EQ(msg->Size, static_cast<int32_t>(article.size()));
    // Seven header lines; the empty line and the body are not counted.
    EXPECT_EQ(msg->Headers->size(), 7u);
    // Empty lines before and after the text are dropped, and each line is trimmed at both ends.
    EXPECT_EQ(*msg->Body, (cStringList{"First line", "second"}));
    EXPECT_EQ(msg->HasBody, 1);
    EXPECT_EQ(msg->IsHTML, 0);
    EXPECT_EQ(msg->HasAttachments, 0);
}

TEST_F(ParseMessageTest, AnArticleWithoutAnEmptyLineIsAllHeaders)
{
    // With no empty line, the third line is taken as a header and Body stays empty, yet HasBody is
    // still set.
    const cMessageRef msg = Parse(Article({"Subject: s", "From: a@b.c", "text that looks like body"}));
    EXPECT_EQ(msg->Headers->size(), 3u);
    EXPECT_TRUE(msg->Body->empty());
    EXPECT_EQ(msg->HasBody, 1);
}

TEST_F(ParseMessageTest, QuotedPrintableBodyKeepsUnderscoresAndItsBytesWithoutACharset)
{
    // Without a charset the decoded byte is kept as it is, and underscores stay as they are. A
    // line ending in "=" is joined to the next.
    const cMessageRef msg = Parse(Article({"Subject: s", "Content-Transfer-Encoding: quoted-printable", "",
                                           "snake_case caf=E9", "joined=", "line"}));
    EXPECT_EQ(*msg->Body, (cStringList{"snake_case caf\xE9", "joinedline"}));
}

TEST_F(ParseMessageTest, PlainTextIsConvertedFromItsCharset)
{
    // The quoted, uppercase charset name shows that quotes are removed and case is ignored.
    struct Case {
        const char* Charset;
        const char* Text;
        const char* Expected;
    } cases[] = {
        {"iso-8859-1", "caf=E9", "caf\xC3\xA9"},
        {"\"ISO-8859-15\"", "=A4", "\xE2\x82\xAC"},  // the euro sign
        {"x-unknown-charset", "caf=E9", "caf\xE9"},  // unknown: bytes kept
        {"utf-8", "caf=E9", "caf\xE9"},              // invalid UTF-8 kept for the viewer
        {"utf-8", "caf=C3=A9", "caf\xC3\xA9"},
    };
    for (const auto& c : cases) {
        // Quoted-printable lets each row give non-ASCII bytes in plain ASCII text.
        const cMessageRef msg = Parse(Article({"Subject: s", "Mime-Version: 1.0",
                                               std::string("Content-Type: text/plain; charset=") + c.Charset,
                                               "Content-Transfer-Encoding: quoted-printable", "", c.Text}));
        EXPECT_EQ(*msg->Body, cStringList{c.Expected}) << c.Charset;
    }
}

// ---- Single-part attachments

TEST_F(ParseMessageTest, ABase64ArticleWithoutANameIsSavedAsNoName)
{
    // Parsing the same article twice shows that the second save gets " (1)" instead of overwriting
    // the first.
    const std::string article =
        Article({"Subject: s", "Content-Transfer-Encoding: base64", "", "SGVsbG8s", "IHdvcmxk", "IQ=="});
    const cMessageRef first = Parse(article);
    const cMessageRef second = Parse(article);
    // The whole article is the attachment, so no body text is left.
    EXPECT_TRUE(first->Body->empty());
    EXPECT_EQ(*first->Attachments, cStringList{"No name"});
    EXPECT_EQ(*second->Attachments, cStringList{"No name (1)"});
    EXPECT_EQ(second->HasAttachments, 1);
    EXPECT_EQ(Download("No name"), "Hello, world!");
    EXPECT_EQ(Download("No name (1)"), "Hello, world!");
}

TEST_F(ParseMessageTest, TheNameParameterNamesASingleBase64Part)
{
    const cMessageRef msg = Parse(Article({"Subject: s", "Content-Transfer-Encoding: base64",
                                           "Content-Type: application/zip; name=\"a b.zip\"", "", "UEs="}));
    EXPECT_EQ(*msg->Attachments, cStringList{"a b.zip"});
    EXPECT_EQ(Download("a b.zip"), "PK");
}

TEST_F(ParseMessageTest, AnAttachmentDispositionMakesTheArticleOnePart)
{
    // An attachment disposition turns even a text/plain article into a file; its lines are saved
    // with CR LF and the body is left empty.
    const cMessageRef msg = Parse(Article({"Subject: s", "Content-Type: text/plain; name=notes.txt",
                                           "Content-Disposition: attachment", "", "line one", "line two"}));
    EXPECT_EQ(*msg->Attachments, cStringList{"notes.txt"});
    EXPECT_EQ(Download("notes.txt"), "line one\r\nline two\r\n");
    EXPECT_TRUE(msg->Body->empty());
}

// ---- Multipart

TEST_F(ParseMessageTest, PartsAfterTheClosingDelimiterAreIgnored)
{
    // Text before the first delimiter and after "--b1--" is discarded, even a later "--b1" part,
    // and a part without headers counts as plain text.
    const cMessageRef msg = Parse(Article({
        "Subject: s", "Content-Type: multipart/mixed; boundary=\"b1\"", "",
        "preamble text",
        "--b1", "Content-Type: text/plain", "", "part one",
        "--b1", "", "part two",
        "--b1--",
        "epilogue text",
        "--b1", "", "after the end",
    }));
    EXPECT_EQ(*msg->Body, (cStringList{"part one", "part two"}));
}

TEST_F(ParseMessageTest, AlternativeInsideMixedGivesTextHtmlAndAFile)
{
    // The boundary parameter sits on a folded header line. The inner alternative gives both a text
    // and an HTML body, and the outer base64 part becomes a file.
    const cMessageRef msg = Parse(Article({
        "Subject: s", "Mime-Version: 1.0", "Content-Type: multipart/mixed;", " boundary=\"outer\"", "",
        "--outer",
        "Content-Type: multipart/alternative; boundary=inner", "",
        "--inner", "Content-Type: text/plain; charset=iso-8859-1", "Content-Transfer-Encoding: quoted-printable", "",
        "Hello caf=E9",
        "--inner", "Content-Type: text/html", "", "<p>Hello</p>",
        "--inner--",
        "--outer",
        "Content-Type: application/octet-stream; name=\"data.bin\"",
        "Content-Transfer-Encoding: base64", "", "AAEC",
        "--outer--",
    }));
    EXPECT_EQ(*msg->Body, cStringList{"Hello caf\xC3\xA9"});
    EXPECT_EQ(msg->IsHTML, 1);
    EXPECT_EQ(*msg->HtmlBody, cStringList{"<p>Hello</p>"});
    EXPECT_EQ(*msg->Attachments, cStringList{"data.bin"});
    EXPECT_EQ(Download("data.bin"), std::string("\0\1\2", 3));
}

TEST_F(ParseMessageTest, HtmlPartsBecomeTheHtmlBodyAndTheLastOneWins)
{
    // Both HTML parts become the HTML body instead of files, even the one with an attachment
    // disposition and a filename, and the later one replaces the earlier.
    const cMessageRef msg = Parse(Article({
        "Subject: s", "Content-Type: multipart/mixed; boundary=b", "",
        "--b", "Content-Type: text/html", "", "<p>first</p>",
        "--b", "Content-Type: text/html; name=page.html", "Content-Disposition: attachment; filename=page.html", "",
        "<p>second</p>",
        "--b--",
    }));
    EXPECT_EQ(*msg->HtmlBody, cStringList{"<p>second</p>"});
    EXPECT_EQ(*msg->Body, cStringList{"second"});  // no text part: the HTML read as text
    EXPECT_EQ(msg->IsHTML, 1);
    EXPECT_TRUE(msg->Attachments->empty());
    // Nothing is written to Downloads either.
    EXPECT_TRUE(Downloads().empty());
}

TEST_F(ParseMessageTest, AnInlineNamedPartIsSavedAndDescribedInTheBody)
{
    // The first part has no headers and is body text. The second is inline but named, so it is
    // both saved and shown in the body after a banner giving its name, type and encoding.
    const cMessageRef msg = Parse(Article({
        "Subject: s", "Content-Type: multipart/mixed; boundary=b", "",
        "--b", "", "Intro text",
        "--b", "Content-Type: text/plain; name=my_file.txt", "Content-Disposition: inline", "Content-Transfer-Encoding: 7bit", "",
        "file text",
        "--b--",
    }));
    // The underscore in the name comes back as a blank in the banner, the attachment list and the
    // saved file's name.
    EXPECT_EQ(*msg->Body, (cStringList{"Intro text", "", "// ========================================== //",
                                       "Viewing MIME part: my file.txt", "Content-Type: text/plain",
                                       "Encoding: 7bit", "// ========================================== //", "",
                                       "file text"}));
    EXPECT_EQ(*msg->Attachments, cStringList{"my file.txt"});
    EXPECT_EQ(Download("my file.txt"), "file text\r\n");
}

TEST_F(ParseMessageTest, ContentIdsTagTheirAttachments)
{
    // A part with a Content-ID gets a list entry made of the name, a \x01 byte, then "cid:" and
    // the id without its angle brackets. FindAttachmentByTag maps that tag back to the saved name.
    const cMessageRef msg = Parse(Article({
        "Subject: s", "Content-Type: multipart/related; boundary=b", "",
        "--b", "Content-Type: text/html", "", "<img src=\"cid:img1@x\">",
        "--b", "Content-Type: image/gif; name=dot.gif", "Content-Transfer-Encoding: base64", "Content-ID: <img1@x>", "",
        "R0lG",
        "--b", "Content-Disposition: inline", "Content-ID: <note@x>", "", "inline text",
        "--b--",
    }));
    ASSERT_EQ(msg->Attachments->size(), 2u);
    EXPECT_EQ((*msg->Attachments)[0], "dot.gif\x01" "cid:img1@x");
    // An unnamed inline text part that has an id is still saved, as "No name".
    EXPECT_EQ((*msg->Attachments)[1], "No name\x01" "cid:note@x");
    std::string name;
    ASSERT_TRUE(FindAttachmentByTag(msg.get(), "cid:img1@x", name));
    EXPECT_EQ(Download(name), "GIF");
    EXPECT_EQ(Download("No name"), "inline text\r\n");
}

TEST_F(ParseMessageTest, AForwardedArticleIsShownAndKeepsTheRecordsOwnFields)
{
    // The message/rfc822 part is shown inline as a banner with the inner From, Date and Subject,
    // followed by the inner text. The record's Subject, From, Date, Size and first header still
    // come from the outer article.
    const std::string article = Article({
        "Subject: outer", "From: Outer Person <outer@x>", "Date: Fri, 2 Jan 2004 15:04:05 +0000",
        "Content-Type: multipart/mixed; boundary=b", "",
        "--b", "", "outer text",
        "--b", "Content-Type: message/rfc822", "Content-Disposition: inline", "",
        "Subject: inner subject", "From: Inner Person <inner@x>", "Date: Sat, 3 Jan 2004 10:00:00 +0000",
        "Content-Type: multipart/alternative; boundary=inner", "",
        "--inner", "Content-Type: text/plain", "", "inner text",
        "--inner", "Content-Type: text/html", "", "<p>inner text</p>",
        "--inner--",
        "--b", "", "after the article",
        "--b--",
    });
    const cMessageRef msg = Parse(article);
    EXPECT_EQ(msg->Subject, "outer");
    EXPECT_EQ(msg->FromName, "Outer Person");
    EXPECT_NEAR(msg->Date, 37988 + (15 * 3600 + 4 * 60 + 5) / 86400.0, 1e-6);
    EXPECT_EQ(msg->Size, static_cast<int32_t>(article.size()));
    EXPECT_EQ((*msg->Headers)[0], "Subject: outer");
    EXPECT_EQ(*msg->Body, (cStringList{"outer text", "", "// ========================================== //",
                                       "Forwarded article", "From: Inner Person <inner@x>",
                                       "Date: Sat, 3 Jan 2004 10:00:00 +0000", "Subject: inner subject",
                                       "// ========================================== //", "", "inner text",
                                       "after the article"}));
    // The inner alternative's HTML part supplies the outer message's HTML body.
    EXPECT_EQ(*msg->HtmlBody, cStringList{"<p>inner text</p>"});
}

TEST_F(ParseMessageTest, NestingStopsAtTwentyLevelsAndKeepsTheRestAsText)
{
    // Multiparts nested `levels` deep, the innermost holding one text part.
    // No boundary is the start of another ("b1z" is not a prefix of "b10z").
    auto boundary = [](int level) { return "b" + std::to_string(level) + "z"; };
    auto nested = [&](int levels) {
        std::string text = "Subject: deep\r\nContent-Type: multipart/mixed; boundary=" + boundary(1) + "\r\n\r\n";
        for (int level = 1; level <= levels; ++level) {
            text += "--" + boundary(level) + "\r\n";
            if (level < levels) text += "Content-Type: multipart/mixed; boundary=" + boundary(level + 1) + "\r\n";
            text += "\r\n";
        }
        return text + "innermost\r\n";
    };
    // At 20 levels the innermost text is reached and is the whole body.
    EXPECT_EQ(*Parse(nested(20))->Body, cStringList{"innermost"});
    // At 21 levels the innermost text still ends the body, but the deepest multipart is left
    // unparsed.
    const cMessageRef deep = Parse(nested(21));
    ASSERT_FALSE(deep->Body->empty());
    EXPECT_EQ(deep->Body->back(), "innermost");
    EXPECT_EQ(deep->Body->front(), "--b21z");  // level 21 is text, delimiter and all

    // Forwarded articles inside forwarded articles, 30 deep.
    std::string article;
    // Each level holds one inline message/rfc822 part under its own boundary f<level>z, with no
    // closing delimiter; the bottom article is plain text.
    for (int level = 0; level < 30; ++level)
        article += "Subject: level " + std::to_string(level) + "\r\nContent-Type: multipart/mixed; boundary=f" +
                   std::to_string(level) + "z\r\n\r\n--f" + std::to_string(level) + "z" +
                   "\r\nContent-Type: message/rfc822\r\nContent-Disposition: inline\r\n\r\n";
    article += "Subject: bottom\r\n\r\nbottom text\r\n";
    const cMessageRef forwarded = Parse(article);
    EXPECT_EQ(forwarded->Subject, "level 0");
    // Every level is a multipart and an article: 2 per level, so level 10
    // is the last one read as an article and the rest is its text.
    const cStringList& body = *forwarded->Body;
    // Level k's article is nesting step 2k and its multipart step 2k+1. With 20 steps allowed,
    // articles 1 to 10 are read, giving ten banners, and level 10's multipart (step 21) stays
    // text.
    EXPECT_EQ(std::count(body.begin(), body.end(), "Forwarded article"), 10);
    EXPECT_NE(std::find(body.begin(), body.end(), "Subject: level 10"), body.end());
    EXPECT_NE(std::find(body.begin(), body.end(), "--f10z"), body.end());  // level 10's multipart is text
    ASSERT_FALSE(body.empty());
    EXPECT_EQ(body.back(), "bottom text");
}

// ---- Embedded uuencoded and yEnc files

TEST_F(ParseMessageTest, UuencodedBlocksLeaveTheBodyForTheDownloadsFolder)
{
    // Saved blocks disappear from the body together with their begin and end lines. "begin 999"
    // and the line after it stay as text, and a begin line with no name is saved as "No name".
    const cMessageRef msg = Parse(Article({
        "Subject: s", "", "Look:",
        "begin 644 pic.jpg", "#0V%T", "`", "end",
        "begin 999 not-a-file", "between",
        "begin 644", "#0V%T", "`", "end",
        "Bye",
    }));
    EXPECT_EQ(*msg->Body, (cStringList{"Look:", "begin 999 not-a-file", "between", "Bye"}));
    EXPECT_EQ(*msg->Attachments, (cStringList{"pic.jpg", "No name"}));
    EXPECT_EQ(Download("pic.jpg"), "Cat");
    EXPECT_EQ(Download("No name"), "Cat");
}

TEST_F(ParseMessageTest, AYEncBlockLeavesTheBodyAndADamagedOneIsStillSaved)
{
    std::string data;
    // 7 shares no factor with 256, so i*7 mod 256 runs through all 256 byte values, and 1000 bytes
    // include each one at least three times.
    for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 7);
    const uint32_t crc = Crc32(data.data(), data.size());
    const cMessageRef good = Parse("Subject: s\r\n\r\nBefore\r\n" + YEncBlock("good.bin", data, crc, data.size()) + "After\r\n");
    // The good block and its header and trailer lines vanish from the body.
    EXPECT_EQ(*good->Body, (cStringList{"Before", "After"}));
    EXPECT_EQ(*good->Attachments, cStringList{"good.bin"});
    EXPECT_EQ(Download("good.bin"), data);

    // A wrong CRC still saves the data, and a line naming the file as damaged follows the body
    // text.
    const cMessageRef badCrc = Parse("Subject: s\r\n\r\nText\r\n" + YEncBlock("crc.bin", data, crc ^ 1, data.size()));
    EXPECT_EQ(*badCrc->Attachments, cStringList{"crc.bin"});
    EXPECT_EQ(Download("crc.bin"), data);
    ASSERT_EQ(badCrc->Body->size(), 2u);
    EXPECT_NE(badCrc->Body->back().find("crc.bin is damaged"), std::string::npos);

    // A declared size 5 larger than the data is reported the same way; with no other text, the
    // notice is the only body line.
    const cMessageRef badSize = Parse("Subject: s\r\n\r\n" + YEncBlock("size.bin", data, crc, data.size() + 5));
    EXPECT_EQ(*badSize->Attachments, cStringList{"size.bin"});
    ASSERT_EQ(badSize->Body->size(), 1u);
    EXPECT_NE(badSize->Body->front().find("size.bin is damaged"), std::string::npos);
}

TEST_F(ParseMessageTest, EmbeddedBlocksComeOutInTheOrderTheyStand)
{
    // A yEnc block and then a uuencoded block with the same name are saved in the order they
    // stand, the second with " (1)" before its extension.
    const cMessageRef msg = Parse("Subject: s\r\n\r\none\r\n" + YEncBlock("same.bin", "yEnc", Crc32("yEnc", 4), 4) +
                                  "two\r\nbegin 644 same.bin\r\n#0V%T\r\n`\r\nend\r\nthree\r\n");
    EXPECT_EQ(*msg->Body, (cStringList{"one", "two", "three"}));
    EXPECT_EQ(*msg->Attachments, (cStringList{"same.bin", "same (1).bin"}));
    EXPECT_EQ(Download("same.bin"), "yEnc");
    EXPECT_EQ(Download("same (1).bin"), "Cat");
}

// ---- Names from articles never lead out of the downloads folder

TEST_F(ParseMessageTest, EveryNameLandsInTheDownloadsFolder)
{
    // Names that climb out with "..", are absolute, are only dots or blanks, or use backslashes or
    // a drive letter.
    const char* names[] = {"../escape.txt", "../../../../../../tmp/abs.txt", "/etc/tidora-abs.txt", "..", ".",
                           "...", "   ", "a/../../b.txt", "..\\..\\win.txt", "C:\\x\\drive.txt"};
    size_t saved = 0;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string quoted = std::string("\"") + name + "\"";
        // Each name is tried through every way an article names a file: the base64 name parameter,
        // a multipart filename, a uuencode begin line and a yEnc name.
        const std::string articles[] = {
            Article({"Subject: s", "Content-Transfer-Encoding: base64", "Content-Type: x/y; name=" + quoted, "",
                     "QUJD"}),
            Article({"Subject: s", "Content-Type: multipart/mixed; boundary=b", "", "--b",
                     "Content-Disposition: attachment; filename=" + quoted, "", "text", "--b--"}),
            Article({"Subject: s", "", std::string("begin 644 ") + name, "#0V%T", "`", "end"}),
            "Subject: s\r\n\r\n" + YEncBlock(name, "xyz", Crc32("xyz", 3), 3),
        };
        for (const auto& article : articles) {
            // A part whose name is blank is shown as text, not saved.
            const cMessageRef msg = Parse(article);
            // Each listed entry must exist as a regular file directly under Downloads.
            for (const auto& entry : *msg->Attachments)
                EXPECT_TRUE(fs::is_regular_file(Root / "Downloads" / entry)) << article;
            saved += msg->Attachments->size();
        }
    }
    ExpectNothingOutsideDownloads();
    EXPECT_EQ(Downloads().size(), saved);
    // Of the 40 tries (10 names in 4 forms), at most one may save nothing; every other unusable
    // name must be turned into a usable one rather than dropped.
    EXPECT_GE(saved, 4 * std::size(names) - 1);
    // No name gave rise to an error shown to the user.
    EXPECT_TRUE(Platform.Platform.Messages().empty());
}

// ---- Bad input

TEST_F(ParseMessageTest, MalformedBase64IsDecodedAsFarAsItGoes)
{
    // "*" and "!" are skipped, decoding continues across line breaks, and a final group without
    // padding is still decoded.
    const cMessageRef msg = Parse(Article({"Subject: s", "Content-Transfer-Encoding: base64", "", "SGVs*bG8", "h!!", "IQ"}));
    EXPECT_EQ(*msg->Attachments, cStringList{"No name"});
    EXPECT_EQ(Download("No name"), "Hello!!");
}

TEST_F(ParseMessageTest, ATruncatedMultipartKeepsItsParts)
{
    // The article ends without any closing delimiter; the last part is kept and its file saved.
    const cMessageRef msg = Parse(Article({
        "Subject: s", "Content-Type: multipart/mixed; boundary=b", "",
        "--b", "", "first",
        "--b", "Content-Type: application/octet-stream; name=cut.bin", "Content-Transfer-Encoding: base64", "",
        "QUJD",
    }));
    EXPECT_EQ(*msg->Body, cStringList{"first"});
    EXPECT_EQ(*msg->Attachments, cStringList{"cut.bin"});
}

TEST_F(ParseMessageTest, APartWithoutItsEmptyLineStillShowsItsText)
{
    // Neither part has the empty line after its headers. The line that is not a header is kept as
    // text, and the second part adds nothing.
    const cMessageRef msg = Parse(Article({"Subject: bad", "Content-Type: multipart/mixed; boundary=b", "", "--b",
                                           "Content-Type: text/plain", "no blank line here", "--b",
                                           "Content-Type: text/plain", "--b--"}));
    EXPECT_EQ(msg->Subject, "bad");
    EXPECT_EQ(*msg->Body, cStringList{"no blank line here"});
    EXPECT_EQ(msg->HasBody, 1);
}

TEST_F(ParseMessageTest, AMissingArticleFileIsAnError)
{
    cMessageRef msg = cMessageRef::Adopt(NewMessage(true));
    // A missing file throws cParseMessageError instead of leaving an empty message.
    EXPECT_THROW(ParseMessageFile((Root / "missing.txt").string(), msg.get()), cParseMessageError);
}

TEST_F(ParseMessageTest, ABeginLineWithoutDataWritesNothingOutside)
{
    // A begin line with no data after it creates no file and is dropped from the body, so its
    // "../" name leaves nothing outside Downloads.
    const cMessageRef msg = Parse(Article({"Subject: s", "", "text", "begin 644 ../empty.bin"}));
    EXPECT_EQ(*msg->Body, cStringList{"text"});
    ExpectNothingOutsideDownloads();
}

TEST_F(ParseMessageTest, SaveFailuresAreShownAndAddNoEntry)
{
    // Without the Downloads folder, every save fails.
    fs::remove_all(Root / "Downloads");
    const cMessageRef msg = Parse(Article({
        "Subject: s", "Content-Type: multipart/mixed; boundary=b", "",
        "--b", "Content-Type: image/gif; name=a.gif", "Content-Transfer-Encoding: base64", "", "R0lG",
        "--b", "Content-Type: text/plain; name=b.txt", "", "text",
        "--b", "", "the body survives",
        "--b--",
    }));
    // Body text is still collected when saving fails.
    EXPECT_EQ(*msg->Body, cStringList{"the body survives"});
    EXPECT_TRUE(msg->Attachments->empty());
    EXPECT_EQ(msg->HasAttachments, 0);
    // One message per failed save, in part order: the base64 image first, then the named text part
    // under a different prefix.
    const auto shown = Platform.Platform.Messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].Caption, "Error");
    // rfind with position 0 can only match at the start, so this is a starts-with check.
    EXPECT_EQ(shown[0].Text.rfind("When saving a Base64 attachment: '", 0), 0u) << shown[0].Text;
    EXPECT_EQ(shown[1].Text.rfind("In qvx_AddAttachment (): '", 0), 0u) << shown[1].Text;
}
}
