// Articles written the way mail and news programs write them (files in
// tests/decode/articles/), each with what the reader must get from it.

#include "decode/unitFlowedText.h"
#include "decode/unitParseMessage.h"
#include "model/unitAppPaths.h"
#include "support/RecordingPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// Articles are found under TIDORA_SOURCE_DIR. If it is unset, a failure is recorded and the
// current directory is used, so the remaining checks still run.
fs::path ArticleFile(const std::string& name)
{
    const char* root = std::getenv("TIDORA_SOURCE_DIR");
    EXPECT_NE(root, nullptr) << "TIDORA_SOURCE_DIR is not set";
    return fs::path(root ? root : ".") / "tests/decode/articles" / name;
}

std::string ReadFile(const fs::path& path)
{
    // Binary mode keeps CR LF bytes, so the sizes and the bytes compared match the file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct cExpected {
    const char* File;
    const char* Subject;
    const char* FromName;
    cStringList Body;         // the whole body, line by line
    // Download uses the part before a \x01 as the saved file name, so "No name\x01cid:logo@x"
    // names the file "No name".
    cStringList Attachments;  // entries in order
    bool Html;
};

// Html true means the record keeps an HTML body and IsHTML is 1.
const cExpected Articles[] = {
    {"forwarded.txt", "Fwd: the minutes of the meeting on Tuesday", "Anna Berg",
     {"See below, forwarded as sent.", "", "", "// ========================================== //", "Forwarded article",
      "From: Carl Dahl <carl@example.com>", "Date: Mon, 2 Mar 2026 17:00:00 +0000", "Subject: Minutes, Tuesday",
      "// ========================================== //", "", "Present: Anna, Carl, J\xC3\xB6rg."},
     {}, false},
    {"folded-subject.txt",
     "\xE2\x82\xAC-Rechnung f\xC3\xBCr March and a subject long enough to be folded  over three lines",
     "J\xC3\xB6rg", {"Body text."}, {}, false},
    {"nested-odd-boundaries.txt", "nested parts", "sender@example.com", {"The text part of the alternative."},
     {"No name\x01" "cid:logo@x", "report.pdf"}, true},
    {"unclosed.txt", "no closing delimiter", "sender@example.com", {"Text before the file."}, {"notes.txt"}, false},
    {"report.txt", "Undelivered Mail Returned to Sender", "Mail Delivery System",
     {"I'm sorry to have to inform you that your message could not", "be delivered to one or more recipients.", "",
      "Reporting-MTA: dns; mail.example.net", "Final-Recipient: rfc822; nobody@example.org", "Action: failed", "",
      "From: sender@example.com", "Subject: hello"},
     {}, false},
    {"rfc2231.txt", "Rechnungen", "buchhaltung@example.de", {"Anbei die Rechnung."},
     {"\xE2\x82\xAC-Rechnung M\xC3\xA4rz.bin", "Gr\xC3\xBC\xC3\x9F" "e_2026.txt"}, false},
    {"html-only.txt", "HTML only", "newsletter@example.com",
     {"Caf\xC3\xA9 & cr\xC3\xA8me <fresh> \xE2\x82\xAC" "5", "", "* first item", "* second item", "",
      "> quoted", "> text", "", "Bye"},
     {}, true},
    {"flowed.txt", "flowed in a multipart", "writer@example.com",
     {"A paragraph that the sender's program broke for delsp.", "> quoted line that goes on here", ">> deeper",
      "stuffed line", "", "-- ", "sig"},
     {}, false},
    {"base64-text.txt", "base64 text", "sender@example.com", {"Gr\xC3\xBC\xC3\x9F" "e aus Berlin.", "Zeile zwei."}, {},
     false},
    {"lost-boundary.txt", "a boundary that never comes", "sender@example.com",
     {"--other-boundary", "Content-Type: text/plain", "", "The text that is there.", "--other-boundary--"}, {},
     false},
};

class MimeArticlesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp needs a writable array. Downloads and Temp are made up front, because
        // attachments are read back from Downloads after parsing.
        char pattern[] = "/tmp/tidora-mime-XXXXXX";
        Root = mkdtemp(pattern);
        SetAppPaths(Root.string());
        fs::create_directories(Root / "Downloads");
        fs::create_directories(Root / "Temp");
    }
    void TearDown() override { fs::remove_all(Root); }

    cMessageRef Parse(const std::string& name)
    {
        const fs::path path = ArticleFile(name);
        EXPECT_TRUE(fs::is_regular_file(path)) << path;
        cMessageRef msg = cMessageRef::Adopt(NewMessage(true));
        // ParseMessageFile fills the adopted record in place.
        ParseMessageFile(path.string(), msg.get());
        return msg;
    }

    std::string Download(const std::string& entry)
    {
        return ReadFile(Root / "Downloads" / entry.substr(0, entry.find('\x01')));
    }

    cScopedRecordingPlatform Platform;
    fs::path Root;
};

TEST_F(MimeArticlesTest, EveryArticleShowsItsOwnHeaderTextAndFiles)
{
    for (const auto& expected : Articles) {
        SCOPED_TRACE(expected.File);
        const cMessageRef msg = Parse(expected.File);
        EXPECT_EQ(msg->Subject, expected.Subject);
        EXPECT_EQ(msg->FromName, expected.FromName);
        EXPECT_EQ(*msg->Body, expected.Body);
        EXPECT_EQ(*msg->Attachments, expected.Attachments);
        EXPECT_EQ(msg->IsHTML, expected.Html ? 1 : 0);
        EXPECT_EQ(msg->HtmlBody->empty(), !expected.Html);
        // Every listed attachment must have been saved with content.
        for (const auto& entry : expected.Attachments) EXPECT_FALSE(Download(entry).empty()) << entry;
        // Downloads is emptied between articles, so a file saved for one article cannot satisfy
        // the next.
        for (const auto& file : fs::directory_iterator(Root / "Downloads")) fs::remove(file.path());
    }
    // Across all articles, the recording platform must have collected no messages.
    EXPECT_TRUE(Platform.Platform.Messages().empty());
}

TEST_F(MimeArticlesTest, AForwardedArticleKeepsTheRowsDateAndSize)
{
    const cMessageRef msg = Parse("forwarded.txt");
    const std::string text = ReadFile(ArticleFile("forwarded.txt"));
    const auto lines = static_cast<int32_t>(std::count(text.begin(), text.end(), '\n'));
    // One byte is added per '\n'. For example, a 30-byte file with 3 lines gives 33.
    EXPECT_EQ(msg->Size, static_cast<int32_t>(text.size()) + lines);  // CR LF after every line
    // Date is a day count: 8.25 hours is 0.34375 of a day, compared to within 1e-6.
    EXPECT_NEAR(msg->Date, 46084 + 8.25 / 24, 1e-6);                      // 3 Mar 2026 08:15 UTC
    // Headers are kept in file order, with Path first.
    EXPECT_EQ(msg->Headers->front(), "Path: news.example.net!not-for-mail");
}

TEST_F(MimeArticlesTest, AttachmentNamesAndBytesSurviveRfc2231)
{
    const cMessageRef msg = Parse("rfc2231.txt");
    ASSERT_EQ(msg->Attachments->size(), 2u);
    // The length 3 is passed because the expected bytes contain a NUL that a plain literal would
    // cut.
    EXPECT_EQ(Download((*msg->Attachments)[0]), std::string("\0\1\2", 3));
    EXPECT_EQ(Download((*msg->Attachments)[1]), "Viele Gr=FC=DFe\r\n");  // a file keeps its encoding
}

TEST_F(MimeArticlesTest, HtmlOnlyKeepsTheHtmlForTheViewer)
{
    const cMessageRef msg = Parse("html-only.txt");
    ASSERT_FALSE(msg->HtmlBody->empty());
    EXPECT_EQ(msg->HtmlBody->front().rfind("<html><head><title>", 0), 0u);
    EXPECT_NE(msg->HtmlBody->at(1).find("Caf\xC3\xA9 &amp; cr&egrave;me"), std::string::npos);  // QP and charset decoded
}

TEST_F(MimeArticlesTest, ASingleFlowedArticleIsLeftForTheViewerToReflow)
{
    fs::path path = Root / "single-flowed.txt";
    // The article is built inline with a folded Content-Type and mixed-case parameters.
    std::ofstream(path, std::ios::binary) << "Subject: s\r\nContent-Type: text/plain; charset=utf-8;\r\n"
                                             " format=\"Flowed\"; DelSp=Yes\r\n\r\none \r\ntwo\r\n";
    cMessageRef msg = cMessageRef::Adopt(NewMessage(true));
    ParseMessageFile(path.string(), msg.get());
    // Parsing keeps the soft breaks, and reflowing is left to the viewer.
    EXPECT_EQ(*msg->Body, (cStringList{"one ", "two"}));
    const cFlowedFormat format = FlowedFormatOf(*msg->Headers);
    EXPECT_TRUE(format.Flowed);
    EXPECT_TRUE(format.DelSp);
    // delsp=yes removes the trailing blank, so "one " and "two" join as "onetwo".
    EXPECT_EQ(ReflowFlowedText(*msg->Body, format.DelSp), cStringList{"onetwo"});
}
}
