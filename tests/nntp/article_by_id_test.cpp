// ARTICLE by message id: the article streamed as by number, a refusal
// reported, and an id that could smuggle a second command refused unsent.

#include "support/NntpTestClient.h"
#include "support/ScriptedTransport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace std::string_literals;

TEST(ArticleByID, FetchesTheArticleAndReportsARefusal)
{
    cRecordingNntp nntp;
    cScriptedConnection conn(nntp);
    // The reply's data ends at the lone dot line. "..dot" is unstuffed to ".dot", and the line
    // break before the end line is not written.
    conn.Script.serverSends("200 news.example ready\r\n")
        .expectClient("ARTICLE <a.1@example.org>\r\n")
        .serverSends("220 0 <a.1@example.org>\r\nSubject: x\r\n\r\n..dot\r\nend\r\n.\r\n")
        .expectClient("ARTICLE <gone@example.org>\r\n")
        .serverSends("430 no such article\r\n");
    ASSERT_TRUE(nntp.Connect()) << conn.Problems();
    std::ostringstream out;
    ASSERT_TRUE(nntp.GetArticleByID("<a.1@example.org>", out));
    EXPECT_EQ(out.str(), "Subject: x\r\n\r\n.dot\r\nend");
    // The 430 refusal returns false and is recorded under the article category, with the reply
    // line and its CRLF as the text.
    EXPECT_FALSE(nntp.GetArticleByID("<gone@example.org>", out));
    EXPECT_EQ(nntp.Errors, (std::vector<cRecordedError>{{etArticle, "430 no such article\r\n"}}));
    EXPECT_EQ(conn.Problems(), "");
}

TEST(ArticleByID, BodyByIdTakesTheBodyAlone)
{
    cRecordingNntp nntp;
    cScriptedConnection conn(nntp);
    conn.Script.serverSends("200 news.example ready\r\n")
        .expectClient("BODY <s.1@example.org>\r\n")
        .serverSends("222 0 <s.1@example.org>\r\n=ybegin\r\n..x\r\n.\r\n")
        .expectClient("BODY <gone@example.org>\r\n")
        .serverSends("430 no such article\r\n");
    ASSERT_TRUE(nntp.Connect()) << conn.Problems();
    std::ostringstream out;
    ASSERT_TRUE(nntp.GetBodyByID("<s.1@example.org>", out));
    // BODY data goes through the same unstuffing, so "..x" arrives as ".x".
    EXPECT_EQ(out.str(), "=ybegin\r\n.x");
    EXPECT_FALSE(nntp.GetBodyByID("<gone@example.org>", out));
    EXPECT_EQ(nntp.Errors, (std::vector<cRecordedError>{{etArticle, "430 no such article\r\n"}}));
    // An id carrying CRLF and a second command is refused. Because the script expects nothing
    // more, a byte sent here would show up in Problems().
    EXPECT_FALSE(nntp.GetBodyByID("<a@b>\r\nQUIT", out));
    EXPECT_EQ(conn.Problems(), "");
}

// The script expects nothing after the greeting: any byte sent is a fault.
TEST(ArticleByID, AnIdThatCannotBeSentIsRefusedUnsent)
{
    // One bracket, 245 x's and "@b.c>" make a 251-byte id.
    const std::string tooLong = "<" + std::string(245, 'x') + "@b.c>";
    // Each id breaks a different rule: an embedded line break, a space, missing or unclosed angle
    // brackets, an empty id, a DEL byte, a non-ASCII byte, or excessive length.
    for (const std::string& id : {"<a@b>\r\nPOST"s, "<a b@c>"s, "a@b"s, "<a@b"s, "<>"s, "<a@b>\x7f"s,
                                  "<a\xc3\xa9@b>"s, tooLong}) {
        cRecordingNntp nntp;
        cScriptedConnection conn(nntp);
        conn.Script.serverSends("200 news.example ready\r\n");
        ASSERT_TRUE(nntp.Connect());
        std::ostringstream out;
        EXPECT_FALSE(nntp.GetArticleByID(id, out)) << id;
        ASSERT_EQ(nntp.Errors.size(), 1u) << id;
        EXPECT_EQ(nntp.Errors[0].Type, etArticle);
        // Sent stays empty, which shows the refusal happened before the command was written.
        EXPECT_TRUE(nntp.Sent.empty()) << id;
        EXPECT_EQ(conn.Problems(), "") << id;
    }
}

}  // namespace
