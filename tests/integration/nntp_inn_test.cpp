// The NNTP client against a real INN 2 server: the groups are filled by the
// test itself through innd, read through nnrpd, posted to, and logged into.

#include "support/InnTestServer.h"
#include "support/NntpTestClient.h"
#include "support/TestCertificate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <unistd.h>

namespace {

// The fixture fills ReadGroup itself. The tests expect PostGroup to accept posts, ReadGroup to
// refuse them, and PrivateGroup to open only after a login.
const char* const ReadGroup = "tidora.test.read";
const char* const PostGroup = "tidora.test.post";
const char* const PrivateGroup = "tidora.test.private";
// This many articles are fed once per suite. The overview test expects them as the first FillCount
// entries of ReadGroup, numbered upward from MessageLow.
constexpr int FillCount = 40;
// One article of the fill is large enough to arrive in hundreds of chunks.
constexpr int LargeArticle = 7;

// Fixed IDs let a test find fill article i again by Message-ID, as NumberOf does, and let each
// article refer to the one before it.
std::string FillMessageId(int i)
{
    return "<tidora-fill-" + std::to_string(i) + "@test.invalid>";
}

std::string FillSubject(int i)
{
    return "Fill article " + std::to_string(i);
}

// Lines that need dot-stuffing both ways, an empty line and a trailing blank.
cStringList FillBody(int i)
{
    cStringList body{"Body of article " + std::to_string(i), ".leading dot", "..two dots",
                     ".", "", "last line "};
    if (i == LargeArticle)
        for (int n = 0; n < 5000; ++n) body.push_back("line " + std::to_string(n) + std::string(60, 'x'));
    return body;
}

cStringList FillHeaders(int i)
{
    cStringList headers{"Path: feeder.invalid!not-for-mail",
                        "From: Filler <filler@test.invalid>",
                        std::string("Newsgroups: ") + ReadGroup,
                        "Subject: " + FillSubject(i),
                        "Date: Mon, 01 Jan 2024 10:00:00 +0000",
                        "Message-ID: " + FillMessageId(i)};
    // Chains each article to its predecessor, so the overview's References field is empty only for
    // article 1.
    if (i > 1) headers.push_back("References: " + FillMessageId(i - 1));
    return headers;
}

// The lines as a stored article holds them: no line break after the last.
std::string JoinLines(const cStringList& lines)
{
    // ListText ends every line with CRLF, so {"a", "b"} becomes "a\r\nb\r\n". Cutting the last two
    // bytes gives "a\r\nb", the form the body fetches are compared with.
    const std::string text = ListText(lines);
    return text.substr(0, text.size() - 2);
}

// One server description and one fill are shared by all tests of the suite; each test opens its
// own connections.
class InnServer : public ::testing::Test {
protected:
    static cInnServer Server;

    // Runs once before the first test. It reads the server settings from the environment, then
    // feeds each fill article as headers, an empty separator line and the body; a failed assertion
    // stops the setup with the error text.
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(cInnServer::FromEnvironment(Server, error)) << error;
        for (int i = 1; i <= FillCount; ++i) {
            cStringList article = FillHeaders(i);
            article.emplace_back();
            for (auto& line : FillBody(i)) article.push_back(line);
            ASSERT_TRUE(FeedArticle(Server, FillMessageId(i), article, error)) << error;
        }
    }

    // Only the host and port the caller left at their defaults (empty host, port 119) are filled
    // in, so the TLS tests can set "localhost" and TlsPort first. A failed connect shows the first
    // recorded error.
    void ConnectReader(cRecordingNntp& nntp)
    {
        if (nntp.Server.empty()) nntp.Server = Server.Host;
        if (nntp.Port == 119) nntp.Port = Server.ReaderPort;
        nntp.TimeOut = 10;
        ASSERT_TRUE(nntp.Connect()) << (nntp.Errors.empty() ? "" : nntp.Errors[0].Text);
    }

    // The number of the fill article i in the read group.
    int32_t NumberOf(cRecordingNntp& nntp, int i)
    {
        // Looks the article up by Message-ID in a full overview instead of assuming its number,
        // and leaves ReadGroup selected for the fetches that follow. Returns 0 after recording a
        // failure when the ID is absent.
        cXOverBlocks blocks;
        EXPECT_TRUE(nntp.SelectGroup(ReadGroup));
        EXPECT_TRUE(nntp.XOver(nntp.MessageLow, nntp.MessageHigh, blocks));
        for (const auto& b : blocks)
            if (b.MessageID == FillMessageId(i)) return b.Number;
        ADD_FAILURE() << "article " << i << " not in the overview";
        return 0;
    }
};

cInnServer InnServer::Server;

TEST_F(InnServer, GreetingAndGroupsList)
{
    cRecordingNntp nntp;
    ConnectReader(nntp);
    EXPECT_EQ(nntp.ResponseCode(), "200");
    cStringList groups;
    ASSERT_TRUE(nntp.GetGroupsList(groups));
    for (const char* g : {ReadGroup, PostGroup, "junk"})
        EXPECT_NE(std::find(groups.begin(), groups.end(), g), groups.end()) << g;
    // The last progress value reported for the list equals the number of groups received.
    EXPECT_EQ(nntp.ProgressOf("List").back(), int32_t(groups.size()));
    EXPECT_TRUE(nntp.Errors.empty());
}

TEST_F(InnServer, GroupAndOverviewOfTheFilledGroup)
{
    cRecordingNntp nntp;
    ConnectReader(nntp);
    ASSERT_TRUE(nntp.SelectGroup(ReadGroup));
    EXPECT_EQ(nntp.CurrNewsgroup(), ReadGroup);
    EXPECT_GE(nntp.TotalMessages, FillCount);
    // Numbers must be contiguous: with MessageLow 1 and MessageHigh 40, TotalMessages must be 40.
    EXPECT_EQ(nntp.MessageHigh - nntp.MessageLow + 1, nntp.TotalMessages);
    cXOverBlocks blocks;
    ASSERT_TRUE(nntp.XOver(nntp.MessageLow, nntp.MessageHigh, blocks));
    ASSERT_EQ(int32_t(blocks.size()), nntp.TotalMessages);
    for (int i = 1; i <= FillCount; ++i) {
        const cXOverBlock& b = blocks[size_t(i - 1)];
        // Overview entries come back in feed order, with fill article i at MessageLow + i - 1.
        EXPECT_EQ(b.Number, nntp.MessageLow + i - 1);
        EXPECT_EQ(b.Subject, FillSubject(i));
        EXPECT_EQ(b.From, "Filler <filler@test.invalid>");
        EXPECT_EQ(b.MessageID, FillMessageId(i));
        EXPECT_EQ(b.References, i > 1 ? FillMessageId(i - 1) : "");
        EXPECT_EQ(b.Date, "Mon, 01 Jan 2024 10:00:00 +0000");
        // Bytes counts the whole article. The large one must exceed 300000 because of its 5000
        // extra body lines; the others only need to exceed 200.
        EXPECT_GT(b.Bytes, i == LargeArticle ? 300000 : 200);
    }
    EXPECT_EQ(nntp.ProgressOf("XOver").back(), nntp.MessageHigh);
}

TEST_F(InnServer, HeadBodyAndArticleGiveWhatWasFed)
{
    cRecordingNntp nntp;
    ConnectReader(nntp);
    // Article 1 is short and has no References. LargeArticle checks the same results on a body
    // that arrives in many chunks.
    for (int i : {1, LargeArticle}) {
        const int32_t number = NumberOf(nntp, i);
        std::ostringstream head, body, article;
        ASSERT_TRUE(nntp.GetArticle(akHead, number, head));
        ASSERT_TRUE(nntp.GetArticle(akBody, number, body));
        ASSERT_TRUE(nntp.GetArticle(akArticle, number, article));
        EXPECT_EQ(body.str(), JoinLines(FillBody(i)));
        EXPECT_NE(head.str().find("\r\nSubject: " + FillSubject(i) + "\r\n"), std::string::npos);
        EXPECT_NE(head.str().find("Message-ID: " + FillMessageId(i)), std::string::npos);
        // The head text stops without a final line break. The full article must therefore be the
        // head, one CRLF ending its last line, one CRLF for the empty separator line, then the
        // body.
        EXPECT_NE(head.str().substr(head.str().size() - 2), "\r\n");
        EXPECT_EQ(article.str(), head.str() + "\r\n\r\n" + body.str());
    }
    EXPECT_TRUE(nntp.Errors.empty());
}

TEST_F(InnServer, PostedArticleCanBeReadBack)
{
    // The ID is built from the process id and the clock, so every run posts under a new Message-ID
    // rather than one the server may already hold.
    const std::string id = "<tidora-post-" + std::to_string(getpid()) + "-" +
                           std::to_string(std::chrono::system_clock::now().time_since_epoch().count()) +
                           "@test.invalid>";
    // ".net rocks" and "." begin with a dot, so both must be dot-stuffed on the way out and
    // unstuffed when read back.
    const cStringList body{"Posted by the integration test.", ".net rocks", ".", "end"};
    cStringList article{"From: Poster <poster@test.invalid>", std::string("Newsgroups: ") + PostGroup,
                        "Subject: Posted " + id, "Message-ID: " + id, ""};
    article.insert(article.end(), body.begin(), body.end());

    cRecordingNntp nntp;
    ConnectReader(nntp);
    ASSERT_TRUE(nntp.Post(article)) << (nntp.Errors.empty() ? "" : nntp.Errors[0].Text);
    // Two body lines go out with an extra dot.
    EXPECT_EQ(nntp.ProgressOf("Post").back(), int32_t(ListTextLength(article) + 2));

    // The article is found again through the overview by Message-ID, since the number the server
    // gives the new article is not known beforehand.
    ASSERT_TRUE(nntp.SelectGroup(PostGroup));
    cXOverBlocks blocks;
    ASSERT_TRUE(nntp.XOver(nntp.MessageLow, nntp.MessageHigh, blocks));
    const auto posted = std::find_if(blocks.begin(), blocks.end(),
                                     [&](const cXOverBlock& b) { return b.MessageID == id; });
    ASSERT_NE(posted, blocks.end());
    EXPECT_EQ(posted->Subject, "Posted " + id);
    std::ostringstream stored;
    ASSERT_TRUE(nntp.GetArticle(akBody, posted->Number, stored));
    EXPECT_EQ(stored.str(), JoinLines(body));
}

TEST_F(InnServer, PostToAGroupWithoutPostingIsRefused)
{
    cRecordingNntp nntp;
    ConnectReader(nntp);
    EXPECT_FALSE(nntp.Post({"From: p@test.invalid", std::string("Newsgroups: ") + ReadGroup,
                            "Subject: not allowed", "", "body"}));
    // The refusal yields exactly one error, of type etPost, carrying the server's 441 reply.
    ASSERT_EQ(nntp.Errors.size(), 1u);
    EXPECT_EQ(nntp.Errors[0].Type, etPost);
    EXPECT_EQ(nntp.Errors[0].Text.substr(0, 3), "441");
    // The connection serves the next command.
    EXPECT_TRUE(nntp.SelectGroup(ReadGroup));
}

TEST_F(InnServer, LoginOpensThePrivateGroup)
{
    cRecordingNntp nntp;
    ConnectReader(nntp);
    // The server asks for a login (480), and this client has none.
    EXPECT_FALSE(nntp.SelectGroup(PrivateGroup));
    ASSERT_EQ(nntp.Errors.size(), 1u);
    EXPECT_EQ(nntp.Errors[0].Type, etAuth);
    // The error text is NoLoginMessage followed by the server's 480 reply.
    EXPECT_TRUE(nntp.Errors[0].Text.starts_with(NoLoginMessage + std::string("480")))
        << nntp.Errors[0].Text;

    nntp.Errors.clear();
    nntp.UserName = Server.User;
    // A wrong password is refused with 481, and the error text names the step at which it failed.
    nntp.Password = Server.Password + "wrong";
    EXPECT_FALSE(nntp.Authenticate());
    ASSERT_EQ(nntp.Errors.size(), 1u);
    EXPECT_EQ(nntp.Errors[0].Type, etAuth);
    EXPECT_EQ(nntp.Errors[0].Text.substr(0, 27), "After passing password: 481");

    // A separate connection logs in first with the right password, after which the private group
    // opens.
    cRecordingNntp member;
    ConnectReader(member);
    member.UserName = Server.User;
    member.Password = Server.Password;
    ASSERT_TRUE(member.Authenticate()) << member.Errors[0].Text;
    EXPECT_TRUE(member.SelectGroup(PrivateGroup));

    // One with a login that it has not used yet logs in when asked to.
    cRecordingNntp asked;
    ConnectReader(asked);
    asked.UserName = Server.User;
    asked.Password = Server.Password;
    EXPECT_TRUE(asked.SelectGroup(PrivateGroup)) << asked.Errors[0].Text;
    // Across all three connections, no line recorded in Sent contains the password.
    for (const auto* log : {&nntp.Sent, &member.Sent, &asked.Sent})
        for (const auto& line : *log) EXPECT_EQ(line.find(Server.Password), std::string::npos);
}

TEST_F(InnServer, RefusalsOfTheRealServer)
{
    cRecordingNntp nntp;
    ConnectReader(nntp);
    // Both refusals are recorded in order: 411 for the unknown group, then 423 for a number 1000
    // past the high mark, with nothing written to out. Between them the good group is selected, so
    // the connection stays usable.
    EXPECT_FALSE(nntp.SelectGroup("no.such.group"));
    ASSERT_TRUE(nntp.SelectGroup(ReadGroup));
    std::ostringstream out;
    EXPECT_FALSE(nntp.GetArticle(akBody, nntp.MessageHigh + 1000, out));
    ASSERT_EQ(nntp.Errors.size(), 2u);
    EXPECT_EQ(nntp.Errors[0].Type, etGroup);
    EXPECT_EQ(nntp.Errors[0].Text.substr(0, 3), "411");
    EXPECT_EQ(nntp.Errors[1].Type, etArticle);
    EXPECT_EQ(nntp.Errors[1].Text.substr(0, 3), "423");
    EXPECT_TRUE(out.str().empty());
}

TEST_F(InnServer, TlsFromTheFirstByte)
{
    // This is held for the whole test. The next test connects to the same port without it and
    // fails certificate verification.
    cTrustedCertificate trust(Server.TlsCertificate);
    cRecordingNntp nntp;
    nntp.UseTLS = true;
    nntp.Server = "localhost";
    nntp.Port = Server.TlsPort;
    ConnectReader(nntp);
    ASSERT_TRUE(nntp.SelectGroup(ReadGroup));
    std::ostringstream body;
    // Fetching the large article checks that chunked reads over TLS still give the exact body.
    ASSERT_TRUE(nntp.GetArticle(akBody, NumberOf(nntp, LargeArticle), body));
    EXPECT_EQ(body.str(), JoinLines(FillBody(LargeArticle)));
}

TEST_F(InnServer, TlsWithAnUntrustedCertificateFails)
{
    cRecordingNntp nntp;
    nntp.UseTLS = true;
    nntp.Server = "localhost";
    nntp.Port = Server.TlsPort;
    nntp.TimeOut = 10;
    // With no trust set up, Connect fails before any command and leaves one etConnect error
    // quoting the verification failure.
    EXPECT_FALSE(nntp.Connect());
    ASSERT_EQ(nntp.Errors.size(), 1u);
    EXPECT_EQ(nntp.Errors[0].Type, etConnect);
    EXPECT_NE(nntp.Errors[0].Text.find("certificate verify failed: self-signed certificate"),
              std::string::npos)
        << nntp.Errors[0].Text;
}

}  // namespace
