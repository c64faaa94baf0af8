// The connection test of the server properties: each outcome in the words of
// the NNTP layer, against a loopback server that greets and logs in, one that
// refuses, one that never answers and a port nobody listens on.

#include "support/FakeNntpServer.h"
#include "support/UnansweredPort.h"
#include "tasks/unitConnectionTest.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The greeting the scripts send first. The expected texts quote it without its CR LF after "The
// server says: ".
constexpr const char* Greeting = "200 news.example ready\r\n";

// Every test connects to the loopback address. A one-second time-out lets the scripts that stall
// for 3000 ms run into it well before they would go on. The user name and password match the
// AUTHINFO lines that Login expects.
cConnectionTestSettings Settings(int port, bool auth)
{
    cConnectionTestSettings s;
    s.Server = "127.0.0.1";
    s.Port = port;
    s.TimeoutSeconds = 1;
    s.AuthNeeded = auth;
    s.UserName = "ann";
    s.Password = "secret";
    return s;
}

// A script for the two-step AUTHINFO USER/PASS login. finalReply decides the outcome: "281 ..." is
// a login that succeeds, and "481 ..." is a login that is refused.
cNntpScript Login(const char* finalReply)
{
    return cNntpScript()
        .serverSends(Greeting)
        .expectClient("AUTHINFO USER ann\r\n")
        .serverSends("381 password please\r\n")
        .expectClient("AUTHINFO PASS secret\r\n")
        .serverSends(finalReply);
}

// EXPECT rather than ASSERT, so the result is still read and compared when the test has not
// finished within ten seconds.
cConnectionTestResult RunTest(const cConnectionTestSettings& settings)
{
    cConnectionTest test(settings);
    EXPECT_TRUE(test.WaitFinished(10s));
    return test.Result();
}

struct cCase {
    const char* Name;
    cNntpScript Script;
    bool Auth;
    bool Succeeded;
    std::string Text;  // "PORT" stands for the server's port
};

// The fake server's port is known only once it listens, so the expected texts carry "PORT" and
// have it filled in here. Each pass searches again from the start. The digits put in never spell
// "PORT", so the loop ends. For example, "port PORT." with 4321 becomes "port 4321.".
std::string WithPort(std::string text, int port)
{
    for (size_t at; (at = text.find("PORT")) != std::string::npos;)
        text.replace(at, 4, std::to_string(port));
    return text;
}

TEST(ConnectionTest, EachOutcomeIsToldInTheLayersWords)
{
    const cCase cases[] = {
        {"greeting only", cNntpScript().serverSends(Greeting), false, true,
         "Connected to 127.0.0.1 port PORT.\nThe server says: 200 news.example ready\n"
         "Negotiated with 127.0.0.1: no capabilities listed, XOVER."},
        {"login", Login("281 welcome ann\r\n"), true, true,
         "Connected to 127.0.0.1 port PORT and logged in as \"ann\".\n"
         "The server says: 200 news.example ready\n"
         "Negotiated with 127.0.0.1: no capabilities listed, XOVER."},
        {"compression offered", cNntpScript()
             .serverSends(Greeting)
             .expectClient("CAPABILITIES\r\n")
             .serverSends("101 Capabilities\r\nVERSION 2\r\nOVER\r\nCOMPRESS DEFLATE\r\n.\r\n")
             .expectClient("COMPRESS DEFLATE\r\n")
             .serverSends("206 Compressing\r\n")
             .compress(), false, true,
         "Connected to 127.0.0.1 port PORT.\nThe server says: 200 news.example ready\n"
         "Negotiated with 127.0.0.1: COMPRESS DEFLATE, OVER."},
        {"silent after the greeting", cNntpScript().serverSends(Greeting).expectClient("CAPABILITIES\r\n").stall(3000),
         false, false,
         "Connected to 127.0.0.1 port PORT, but the server stopped answering.\n"
         "A timeout has occured while reading from socket. (0)"},
        {"greeting refused", cNntpScript().serverSends("502 access denied\r\n"), false, false,
         "Could not connect to 127.0.0.1 port PORT.\n502 access denied (1)"},
        {"login refused", Login("481 authentication failed\r\n"), true, false,
         "Connected to 127.0.0.1 port PORT, but the login as \"ann\" failed.\n"
         "After passing password: 481 authentication failed (9)"},
        {"never answers", cNntpScript().stall(3000), false, false,
         "Could not connect to 127.0.0.1 port PORT.\n"
         "A timeout has occured while reading from socket. (0)"},
        {"closes at once", cNntpScript().closeConnection(), false, false,
         "Could not connect to 127.0.0.1 port PORT.\nThe server closed the connection. (1)"},
    };
    // Each case gets its own fake server, so a script never sees another case's client.
    // SCOPED_TRACE labels any failure with the case name.
    for (const cCase& c : cases) {
        SCOPED_TRACE(c.Name);
        cFakeNntpServer server(c.Script);
        const cConnectionTestResult result = RunTest(Settings(server.Port(), c.Auth));
        EXPECT_EQ(result.Succeeded, c.Succeeded);
        EXPECT_EQ(result.Text, WithPort(c.Text, server.Port()));
        // An empty Problems() string is required as well as the right text. A client that strays
        // from the script fails the case even if the reported text matches.
        EXPECT_EQ(server.Problems(), "");
    }
}

TEST(ConnectionTest, AClosedPortIsRefused)
{
    const int port = ClosedPort();
    const cConnectionTestResult result = RunTest(Settings(port, false));
    EXPECT_FALSE(result.Succeeded);
    EXPECT_EQ(result.Text, WithPort("Could not connect to 127.0.0.1 port PORT.\n"
                                    "Cannot connect to 127.0.0.1 port PORT: Connection refused (1)",
                                    port));
}

// A listening socket that accepts nobody, its queue filled by one waiting
// client: further connects get no answer at all.
struct cSilentListener {
    // Both sockets are created by the member initialisers, before the constructor body binds and
    // connects them.
    int Listener = socket(AF_INET, SOCK_STREAM, 0);
    int Filler = socket(AF_INET, SOCK_STREAM, 0);
    int Port = 0;
    cSilentListener()
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        // a was value-initialised, so sin_port is 0 and the system picks a free port.
        bind(Listener, reinterpret_cast<sockaddr*>(&a), length);
        listen(Listener, 0);
        // getsockname reuses a and length to read back the port that bind chose.
        getsockname(Listener, reinterpret_cast<sockaddr*>(&a), &length);
        Port = ntohs(a.sin_port);
        // The filler takes the single place in the backlog of 0, so the connect under test is left
        // unanswered.
        connect(Filler, reinterpret_cast<sockaddr*>(&a), length);
    }
    ~cSilentListener()
    {
        close(Filler);
        close(Listener);
    }
};

TEST(ConnectionTest, AConnectThatNeverCompletesIsGivenUpAfterTheTimeOut)
{
    // Nothing answers the connect at all. The failure must therefore come from the connect's own
    // time-out, and the text names its one second.
    cSilentListener silent;
    cConnectionTest test(Settings(silent.Port, false));
    // The connect itself waits the account's time-out (one second here).
    ASSERT_TRUE(test.WaitFinished(10s));
    EXPECT_FALSE(test.Result().Succeeded);
    EXPECT_EQ(test.Result().Text,
              WithPort("Could not connect to 127.0.0.1 port PORT.\nCannot connect to 127.0.0.1 port PORT: "
                       "the server did not answer within 1 seconds (1)",
                       silent.Port));
}

TEST(ConnectionTest, ATestGoneBeforeTheServerAnsweredLeavesNothingWaiting)
{
    cFakeNntpServer server(cNntpScript().stall(3000));
    auto settings = Settings(server.Port(), false);
    // The time-out is raised to 60 seconds, so only destroying the test can end its wait before
    // the server's 3000 ms stall.
    settings.TimeoutSeconds = 60;
    {
        cConnectionTest test(settings);
        // Not finished after 200 ms, so the test is still waiting on the server when the scope
        // ends.
        EXPECT_FALSE(test.WaitFinished(200ms));
    }  // closes the connection at once instead of waiting out the time-out
    EXPECT_EQ(server.Problems(), "");
}

}  // namespace
