// NNTP over TLS from the first byte: the server's certificate chain and name
// are checked, and failures name their reason.

#include "support/FakeNntpServer.h"
#include "support/NntpTestClient.h"
#include "support/TestCertificate.h"

#include <gtest/gtest.h>

namespace {

// Each test connects a recording client to a fake NNTP server on a local port. Certificate is the
// server's certificate, and a test holds a cTrustedCertificate made from it when the client should
// accept that certificate.
class TlsConnection : public ::testing::Test {
protected:
    cTestCertificate Certificate;

    void Use(cRecordingNntp& nntp, const std::string& host, const cFakeNntpServer& server)
    {
        nntp.Server = host;
        nntp.Port = server.Port();
        nntp.UseTLS = true;
        nntp.TimeOut = 2;
    }
};

TEST_F(TlsConnection, TrustedServerSpeaksNntpOverTls)
{
    cNntpScript script;
    // The body reply ends in "..dot", a stuffed line. The client must drop one dot and the end
    // line ".", so the output is "hello\r\n.dot" with no break after the last line.
    script.serverSends("200 secure news\r\n")
        .expectClient("GROUP alt.test\r\n").serverSends("211 3 1 3 alt.test\r\n")
        .expectClient("BODY 2\r\n").serverSends("222 2 <a@b>\r\nhello\r\n").serverSends("..dot\r\n.\r\n");
    // Given the certificate, the fake server speaks TLS. Without it, as in the plain-server test,
    // it answers in plain text.
    cFakeNntpServer server(script, &Certificate);
    cTrustedCertificate trust(Certificate);
    cRecordingNntp nntp;
    Use(nntp, "localhost", server);
    ASSERT_TRUE(nntp.Connect()) << (nntp.Errors.empty() ? "" : nntp.Errors[0].Text);
    EXPECT_TRUE(nntp.SelectGroup("alt.test"));
    std::ostringstream out;
    EXPECT_TRUE(nntp.GetArticle(akBody, 2, out));
    EXPECT_EQ(out.str(), "hello\r\n.dot");
    nntp.Disconnect();
    EXPECT_EQ(server.Problems(), "");
}

TEST_F(TlsConnection, VerificationFailuresFailTheConnectWithTheReason)
{
    struct Case { const char* host; bool trusted; const char* reason; };
    const Case cases[] = {
        {"localhost", false, "certificate verify failed: self-signed certificate"},
        // Trusted, but issued for "localhost" and not for the address.
        {"127.0.0.1", true, "certificate verify failed: IP address mismatch"},
    };
    for (const auto& c : cases) {
        cNntpScript script;
        script.serverSends("200 never seen\r\n");
        cFakeNntpServer server(script, &Certificate);
        // Trust is held only in the trusted case and ends with the iteration, so the next case
        // starts with the certificate untrusted.
        std::unique_ptr<cTrustedCertificate> trust;
        if (c.trusted) trust = std::make_unique<cTrustedCertificate>(Certificate);
        cRecordingNntp nntp;
        Use(nntp, c.host, server);
        EXPECT_FALSE(nntp.Connect());
        ASSERT_EQ(nntp.Errors.size(), 1u);
        EXPECT_EQ(nntp.Errors[0].Type, etConnect);
        // The reason is searched for inside the error text, which may carry more around it.
        EXPECT_NE(nntp.Errors[0].Text.find(c.reason), std::string::npos) << nntp.Errors[0].Text;
        EXPECT_FALSE(nntp.Connected());
    }
}

TEST_F(TlsConnection, PlainServerOnATlsConnectionFails)
{
    cNntpScript script;
    script.serverSends("200 plain text, no TLS here\r\n");
    cFakeNntpServer server(script);
    cRecordingNntp nntp;
    Use(nntp, "localhost", server);
    EXPECT_FALSE(nntp.Connect());
    ASSERT_EQ(nntp.Errors.size(), 1u);
    EXPECT_EQ(nntp.Errors[0].Type, etConnect);
    EXPECT_NE(nntp.Errors[0].Text.find("TLS handshake with localhost failed"), std::string::npos)
        << nntp.Errors[0].Text;
}

TEST_F(TlsConnection, StallAfterTheHandshakeTimesOut)
{
    cNntpScript script;
    script.serverSends("200 hi\r\n").expectClient("LIST\r\n").stall(3000);
    cFakeNntpServer server(script, &Certificate);
    cTrustedCertificate trust(Certificate);
    cRecordingNntp nntp;
    Use(nntp, "localhost", server);
    ASSERT_TRUE(nntp.Connect());
    // TimeOut is cleared after Connect. The expected single timeout then comes from the one-second
    // first-line limit, which the server's 3000 stall outlasts.
    nntp.TimeOut = 0;
    nntp.Limits.FirstLineSeconds = 1;  // a list may be slow to start, but not this slow
    cStringList groups;
    EXPECT_FALSE(nntp.GetGroupsList(groups));
    EXPECT_EQ(nntp.Errors, (std::vector<cRecordedError>{{etTimeout, TimeoutMessage}}));
}

}  // namespace
