// The line socket over real loopback connections: greeting parsing, chunked
// reads, time-outs, closes and the logging switch.

#include "support/FakeNntpServer.h"
#include "support/NntpTestClient.h"
#include "support/ScriptedTransport.h"
#include "support/UnansweredPort.h"
#include "nntp/unitSocketUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed time in fractional seconds on the steady clock, which a change to the system clock
// cannot move. The timing tests compare it against both lower and upper bounds.
double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The fake server picks its own port, so a socket must be aimed at it this way before Connect. It
// always uses IPv4 loopback.
void PointAt(TLiteSocket& socket, const cFakeNntpServer& server)
{
    socket.Server = "127.0.0.1";
    socket.Port = server.Port();
}

TEST(LiteSocket, IsIPAddressWantsFourPartsOfZeroTo255)
{
    struct Case { const char* server; bool address; };
    for (const Case c : {Case{"10.0.0.1", true}, Case{"0.0.0.0", true}, Case{"255.255.255.255", true},
                         Case{"10.0.0.256", false}, Case{"10.0.0", false}, Case{"10.0.0.1.", false},
                         Case{"1.2.3.4.5", false}, Case{"news.example", false}, Case{"", false},
                         Case{"a.b.c.d", false}, Case{"::1", false}})
        EXPECT_EQ(IsIPAddress(c.server), c.address) << c.server;
}

TEST(LiteSocket, StatusLinesGiveCodeAndText)
{
    struct Case { const char* line; const char* code; const char* text; };
    // The code is the first three characters. The text is what follows one separating space, with
    // a hyphen kept when it stands where the space would be. A CRLF or bare LF line end is
    // dropped, so "500\r\n" gives an empty text.
    const Case cases[] = {
        {"200 ready\r\n", "200", "ready"},
        {"201-posting not allowed\r\n", "201", "-posting not allowed"},
        {"211-x 3 4\r\n", "211", "-x 3 4"},
        {"500\r\n", "500", ""},
        {"281 ok\n", "281", "ok"},
    };
    // Each case gets a fresh component and scripted connection, so no response from an earlier
    // case can leak into the next. Connect reads the scripted line as the greeting.
    for (const auto& c : cases) {
        cRecordingNntp nntp;
        cScriptedConnection conn(nntp);
        conn.Script.serverSends(c.line);
        nntp.Connect();
        EXPECT_EQ(nntp.ResponseCode(), c.code) << c.line;
        EXPECT_EQ(nntp.ResponseText(), c.text) << c.line;
    }
}

TEST(LiteSocket, GreetingInTwoChunksIsParsedOnceAndLoggedOnce)
{
    cNntpScript script;
    // The greeting is cut mid-word into two sends, so a read can end without a line end. The
    // checks below show the pieces are joined before parsing, kept whole with CRLF as the
    // welcoming message, and recorded once in Received.
    script.serverSends("200 news.exa").serverSends("mple ready\r\n");
    cFakeNntpServer server(script);
    cRecordingNntp nntp;
    PointAt(nntp, server);
    ASSERT_TRUE(nntp.Connect());
    EXPECT_EQ(nntp.ResponseCode(), "200");
    EXPECT_EQ(nntp.WelcomingMessage(), "200 news.example ready\r\n");
    EXPECT_EQ(nntp.Received, (std::vector<std::string>{"200 news.example ready\r\n"}));
    // A successful connect notifies exactly BeforeConnect and then Connect. Disconnect appends
    // Disconnecting and then Disconnect, in that order.
    EXPECT_EQ(nntp.Notified, (std::vector<std::string>{"BeforeConnect", "Connect"}));
    nntp.Disconnect();
    EXPECT_FALSE(nntp.Connected());
    EXPECT_EQ(nntp.Notified, (std::vector<std::string>{"BeforeConnect", "Connect", "Disconnecting",
                                                       "Disconnect"}));
    // An empty Problems string means the server saw the client do only what the script expected.
    EXPECT_EQ(server.Problems(), "");
}

TEST(LiteSocket, WriteLinePutsTheLineAndCrLfOnTheWire)
{
    cRecordingNntp nntp;
    cScriptedConnection conn(nntp);
    // expectClient makes the scripted connection check the bytes the client writes. Written gives
    // the raw bytes including CRLF, while Sent records the line as logged, without it.
    conn.Script.serverSends("200 hi\r\n").expectClient("LIST\r\n");
    ASSERT_TRUE(nntp.Connect());
    EXPECT_TRUE(nntp.WriteLine("LIST"));
    EXPECT_EQ(conn.Written(), "LIST\r\n");
    EXPECT_EQ(nntp.Sent, (std::vector<std::string>{"LIST"}));
    EXPECT_EQ(conn.Problems(), "");
}

// A component whose logging switch the test can reach.
struct cQuietableNntp : cRecordingNntp {
    using TLiteSocket::LogReceived;
    using TLiteSocket::SetLoggingEnabled;
};

TEST(LiteSocket, WithoutLoggingNeitherReadsNorWritesRaiseEventsButStatusTextsDo)
{
    cQuietableNntp nntp;
    cScriptedConnection conn(nntp);
    conn.Script.serverSends("200 hi\r\n").expectClient("GROUP x\r\n").serverSends("211 0 0 0 x\r\n")
        .serverSends("data line\r\n");
    ASSERT_TRUE(nntp.Connect());
    // Received is cleared here so that only entries made after logging is switched off are
    // counted.
    nntp.Received.clear();
    nntp.SetLoggingEnabled(false);
    nntp.WriteLine("GROUP x");
    // The first read takes the 211 status line and the second takes the data line. With logging
    // off, neither is recorded in Received.
    EXPECT_TRUE(nntp.ReadResponse(true, false));
    EXPECT_TRUE(nntp.ReadResponse(false, false));
    // A status text passed to LogReceived is still recorded with logging off, which is the
    // exception the test name describes.
    nntp.LogReceived("[status]");
    EXPECT_TRUE(nntp.Sent.empty());
    EXPECT_EQ(nntp.Received, (std::vector<std::string>{"[status]"}));
    // A read without a status line has no code; its text is all it received.
    EXPECT_EQ(nntp.ResponseCode(), "");
    EXPECT_EQ(nntp.ResponseText(), "data line\r\n");
}

// A connection whose next reply arrives during the first wait after the
// client wrote its command; it counts the reads and the waits.
class cReplyOnWaitTransport : public cSocketTransport {
public:
    explicit cReplyOnWaitTransport(std::vector<std::string> replies) : Replies(std::move(replies)) {}
    int Waits = 0;
    int Reads = 0;

    // A reply is released only on the first wait after a Write, or after construction for the
    // greeting. Asked is cleared, so any further wait before the next Write releases nothing.
    void WaitForData(int) override
    {
        ++Waits;
        if (Asked && Next < Replies.size()) Pending = Replies[Next++];
        Asked = false;
    }
    // While replies are still held back, an empty Pending gives NothingYet; once all are released
    // and drained it gives PeerClosed. At most max bytes are copied, so a long reply is handed out
    // in pieces the size the caller asks for.
    std::ptrdiff_t Read(char* buffer, std::size_t max) override
    {
        ++Reads;
        if (Pending.empty()) return Next < Replies.size() ? NothingYet : PeerClosed;
        const size_t n = std::min(max, Pending.size());
        Pending.copy(buffer, n);
        Pending.erase(0, n);
        return std::ptrdiff_t(n);
    }
    std::size_t Write(std::string_view data) override
    {
        Asked = true;
        return data.size();
    }
    void Shutdown() override {}

private:
    std::vector<std::string> Replies;
    size_t Next = 0;
    std::string Pending;
    bool Asked = true;  // the greeting comes unasked
};

TEST(LiteSocket, DataAlreadyWaitingIsReadWithoutAWait)
{
    // 100 KB of body: full chunks, and one wait only, for the reply to begin.
    const std::string line(1022, 'x');
    std::string body;
    // Each line is 1022 + 2 = 1024 bytes, so the body is 102400 bytes. The reply adds the 13-byte
    // status line and the 3-byte terminator, 102416 bytes in all.
    for (int i = 0; i < 100; ++i) body += line + "\r\n";
    const std::string reply = "222 1 <a@b>\r\n" + body + ".\r\n";
    // The socket owns the transport through the returned unique_ptr. This raw pointer is only for
    // reading the counters while nntp lives.
    cReplyOnWaitTransport* transport = nullptr;
    cRecordingNntp nntp;
    // The factory's string argument is not used here; the lambda only builds the transport and
    // keeps a pointer to it.
    nntp.TransportFactory = [&](std::string&) {
        auto t = std::make_unique<cReplyOnWaitTransport>(std::vector<std::string>{"200 hi\r\n", reply});
        transport = t.get();
        return t;
    };
    ASSERT_TRUE(nntp.Connect());
    // The greeting needs the one wait that releases it.
    EXPECT_EQ(transport->Waits, 1);
    std::ostringstream out;
    ASSERT_TRUE(nntp.GetArticle(akBody, 1, out));
    // The dot line is the terminator and is not written out. The CRLF just before it is dropped as
    // well, so the output ends with the last line's 'x'.
    EXPECT_EQ(out.str(), body.substr(0, body.size() - 2));
    // Only one more wait is counted, to release the reply. After that the client kept reading data
    // that was already there without waiting again.
    EXPECT_EQ(transport->Waits, 2);
    // One read per reply that found nothing, then full chunks.
    EXPECT_EQ(transport->Reads, 2 + 1 + int((reply.size() + ReadChunkSize - 1) / ReadChunkSize));
}

TEST(LiteSocket, SilentServerTimesOutAfterTimeOutPlusAtMostOneSlice)
{
    cNntpScript script;
    // The stall of 5000 ms is far longer than the 1-second TimeOut, so the greeting read must be
    // the thing that ends.
    script.stall(5000);
    cFakeNntpServer server(script);
    cRecordingNntp nntp;
    PointAt(nntp, server);
    nntp.TimeOut = 1;
    const auto start = Clock::now();
    EXPECT_FALSE(nntp.Connect());
    const double took = SecondsSince(start);
    EXPECT_GE(took, 1.0);
    // The bound allows the time-out, the one slice the test name permits, and a second of slack.
    EXPECT_LT(took, 1.0 + 0.8 + 1.0);  // generous for a loaded machine
    EXPECT_EQ(nntp.Errors, (std::vector<cRecordedError>{{etTimeout, TimeoutMessage}}));
    EXPECT_FALSE(nntp.Connected());
}

// The rest of the reply may still come: the connection is closed, so that
// it is never read as the reply to the next command.
TEST(LiteSocket, StallInTheMiddleOfAReplyTimesOutAndClosesTheConnection)
{
    cNntpScript script;
    script.serverSends("200 hi\r\n").expectClient("BODY 1\r\n")
        .serverSends("222 1 <a@b>\r\nline\r\npart").stall(2500);
    cFakeNntpServer server(script);
    cRecordingNntp nntp;
    PointAt(nntp, server);
    ASSERT_TRUE(nntp.Connect());
    // TimeOut is set only after Connect, so the greeting is read under the default. The stall in
    // the body then ends the read with a time-out.
    nntp.TimeOut = 0;
    std::ostringstream out;
    EXPECT_FALSE(nntp.GetArticle(akBody, 1, out));
    // The partial body, including the unterminated "part", has already reached the stream before
    // the failure.
    EXPECT_EQ(out.str(), "line\r\npart");
    EXPECT_EQ(nntp.Errors, (std::vector<cRecordedError>{{etTimeout, TimeoutMessage}}));
    EXPECT_FALSE(nntp.Connected());
}

TEST(LiteSocket, ServerClosingWhileAReadWaitsFailsAtOnce)
{
    cNntpScript script;
    script.serverSends("200 hi\r\n").expectClient("XOVER 1-10\r\n")
        .serverSends("224 data\r\n1\tS\tF\tD\t<m>\t\t10\t1\r\n").stall(300).closeConnection();
    cFakeNntpServer server(script);
    cRecordingNntp nntp;
    PointAt(nntp, server);
    // A 30-second TimeOut means only the server's close can end the read within the 5 seconds
    // checked below.
    nntp.TimeOut = 30;
    ASSERT_TRUE(nntp.Connect());
    cXOverBlocks blocks;
    const auto start = Clock::now();
    EXPECT_FALSE(nntp.XOver(1, 10, blocks));
    EXPECT_LT(SecondsSince(start), 5.0);
    EXPECT_EQ(nntp.Errors, (std::vector<cRecordedError>{{etConnect, ClosedMessage}}));
    EXPECT_FALSE(nntp.Connected());
    EXPECT_EQ(nntp.Notified.back(), "Disconnect");
    // Later commands fail at once too; nothing is sent on a closed connection.
    nntp.Errors.clear();
    // After the close, this command fails with the same closed error. The empty Problems string
    // below shows nothing reached a server that expected nothing more.
    EXPECT_FALSE(nntp.SelectGroup("alt.test"));
    EXPECT_EQ(nntp.Errors, (std::vector<cRecordedError>{{etConnect, ClosedMessage}}));
    EXPECT_EQ(server.Problems(), "");
}

TEST(LiteSocket, AbortFromAnotherThreadEndsAWaitingRead)
{
    cNntpScript script;
    script.serverSends("200 hi\r\n").expectClient("LIST\r\n").stall(20000);
    cFakeNntpServer server(script);
    cRecordingNntp nntp;
    PointAt(nntp, server);
    ASSERT_TRUE(nntp.Connect());
    // The abort comes after 200 ms, long before the 20-second stall ends. The thread is joined
    // before the checks so it no longer touches nntp.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        nntp.Abort();
    });
    cStringList groups;
    const auto start = Clock::now();
    EXPECT_FALSE(nntp.GetGroupsList(groups));
    stopper.join();
    EXPECT_LT(SecondsSince(start), 5.0);
    EXPECT_EQ(nntp.Errors, (std::vector<cRecordedError>{{etConnect, AbortedMessage}}));
    EXPECT_FALSE(nntp.Connected());
}

TEST(LiteSocket, OpeningFailuresAreConnectErrors)
{
    // A port that was just free: nothing listens there.
    int freePort;
    {
        // The probe is destroyed at the end of the block, which leaves its port free and
        // unlistened a moment later.
        cFakeNntpServer probe(cNntpScript{});
        freePort = probe.Port();
    }
    struct Case { const char* host; int port; const char* reason; };
    for (const Case c : {Case{"127.0.0.1", freePort, "Connection refused"},
                         Case{"no-such-host.invalid", 119, "Cannot resolve the host name"}}) {
        cRecordingNntp nntp;
        nntp.Server = c.host;
        nntp.Port = c.port;
        EXPECT_FALSE(nntp.Connect());
        ASSERT_EQ(nntp.Errors.size(), 1u) << c.host;
        EXPECT_EQ(nntp.Errors[0].Type, etConnect);
        // The error text only has to contain the reason, so the wording around it may vary.
        EXPECT_NE(nntp.Errors[0].Text.find(c.reason), std::string::npos) << nntp.Errors[0].Text;
        EXPECT_FALSE(nntp.Connected());
    }
}

TEST(LiteSocket, RefusedGreetingOverTheNetwork)
{
    cNntpScript script;
    script.serverSends("400 too busy\r\n");
    cFakeNntpServer server(script);
    cRecordingNntp nntp;
    PointAt(nntp, server);
    EXPECT_FALSE(nntp.Connect());
    // A refused greeting fails Connect with the greeting line itself as the error text. No Connect
    // notification follows BeforeConnect.
    EXPECT_EQ(nntp.Errors, (std::vector<cRecordedError>{{etConnect, "400 too busy\r\n"}}));
    EXPECT_EQ(nntp.Notified, (std::vector<std::string>{"BeforeConnect"}));
}

TEST(LiteSocket, TenMegabytesOfGarbageOverTheNetwork)
{
    cNntpScript script;
    script.serverSends("200 hi\r\n").expectClient("GROUP alt.test\r\n")
        .serverSends(std::string(10 << 20, 'g')).closeConnection();
    cFakeNntpServer server(script);
    cRecordingNntp nntp;
    PointAt(nntp, server);
    ASSERT_TRUE(nntp.Connect());
    EXPECT_FALSE(nntp.SelectGroup("alt.test"));
    EXPECT_EQ(nntp.Errors, (std::vector<cRecordedError>{{etConnect, ClosedMessage}}));
}

TEST(LiteSocket, HostNamesAndIPv6AddressesConnect)
{
    // "localhost" may resolve to ::1 first; the IPv4 listener is found all the same.
    struct Case { const char* host; bool ipv6; };
    for (const Case c : {Case{"localhost", false}, Case{"::1", true}}) {
        cNntpScript script;
        script.serverSends("200 hi\r\n");
        // The third argument makes the fake server listen on IPv6 for the ::1 case.
        cFakeNntpServer server(script, nullptr, c.ipv6);
        cRecordingNntp nntp;
        nntp.Server = c.host;
        nntp.Port = server.Port();
        EXPECT_TRUE(nntp.Connect()) << c.host;
        EXPECT_EQ(server.Problems(), "");
    }
}

// A server that never accepts: the connect gives up after the account's
// time-out, or at once on an abort from another thread; plain and TLS alike.
TEST(LiteSocket, ConnectToAPortThatNeverAnswersEndsOnTheTimeOutOrAnAbort)
{
    cUnansweredPort port;
    // The same two attempts run once over plain TCP and once over TLS.
    for (const bool tls : {false, true}) {
        cRecordingNntp nntp;
        nntp.Server = "127.0.0.1";
        nntp.Port = port.Port();
        nntp.UseTLS = tls;
        nntp.TimeOut = 1;
        auto start = Clock::now();
        EXPECT_FALSE(nntp.Connect());
        EXPECT_GE(SecondsSince(start), 0.9);
        EXPECT_LT(SecondsSince(start), 4.0);
        EXPECT_EQ(nntp.Errors,
                  (std::vector<cRecordedError>{
                      {etConnect, "Cannot connect to 127.0.0.1 port " + std::to_string(port.Port()) +
                                      ": the server did not answer within 1 seconds"}}))
            << tls;

        nntp.Errors.clear();
        // TimeOut is raised to 60 seconds, so only the abort at 300 ms can end the attempt within
        // 3 seconds.
        nntp.TimeOut = 60;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            nntp.Abort();
        });
        start = Clock::now();
        EXPECT_FALSE(nntp.Connect());
        stopper.join();
        EXPECT_LT(SecondsSince(start), 3.0);
        EXPECT_EQ(nntp.Errors,
                  (std::vector<cRecordedError>{
                      {etConnect, "Cannot connect to 127.0.0.1 port " + std::to_string(port.Port()) +
                                      ": " + AbortedMessage}}))
            << tls;
        // An abort stands until cleared: the next connect fails at once.
        nntp.Errors.clear();
        // No stopper is running this time. The error carries AbortedMessage without the "Cannot
        // connect" prefix, so the attempt ends before any connection is tried.
        EXPECT_FALSE(nntp.Connect());
        EXPECT_EQ(nntp.Errors, (std::vector<cRecordedError>{{etConnect, AbortedMessage}}));
    }
}

// A name look-up that does not return until the test ends; the helper
// threads it holds are let go then.
class cStuckLookup {
public:
    // Fulfilling the promise wakes every look-up blocked in wait, so its helper threads can
    // finish.
    ~cStuckLookup() { Release.set_value(); }
    cHostLookup Lookup() const
    {
        // The shared_future is captured by value, so each copy of the look-up shares its state and
        // outlives this object. After the release, each look-up returns getaddrinfo's
        // temporary-failure code.
        return [released = Released](const char*, const char*, const addrinfo*, addrinfo**) {
            released.wait();
            return EAI_AGAIN;
        };
    }

private:
    std::promise<void> Release;
    // This is initialised from Release, which works because Release is declared first and so is
    // constructed first.
    std::shared_future<void> Released = Release.get_future().share();
};

TEST(LiteSocket, AHostLookupThatNeverReturnsEndsAtTheTimeOutAndAtAnAbort)
{
    // Declared before nntp, this object is destroyed after it, so blocked look-ups are released
    // only once the component is gone.
    cStuckLookup stuck;
    cRecordingNntp nntp;
    nntp.Server = "news.example";
    nntp.Port = 119;
    nntp.HostLookup = stuck.Lookup();
    nntp.TimeOut = 1;
    auto start = Clock::now();
    EXPECT_FALSE(nntp.Connect());
    EXPECT_GE(SecondsSince(start), 0.9);
    EXPECT_LT(SecondsSince(start), 3.0);
    EXPECT_EQ(nntp.Errors,
              (std::vector<cRecordedError>{
                  {etConnect, "Cannot resolve the host name news.example: no answer within 1 seconds"}}));

    nntp.Errors.clear();
    nntp.TimeOut = 60;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        nntp.Abort();
    });
    start = Clock::now();
    EXPECT_FALSE(nntp.Connect());
    stopper.join();
    // The bound is 2 seconds against a TimeOut of 60, so only the abort explains the end.
    EXPECT_LT(SecondsSince(start), 2.0);
    EXPECT_EQ(nntp.Errors,
              (std::vector<cRecordedError>{
                  {etConnect, std::string("Cannot resolve the host name news.example: ") + AbortedMessage}}));
}

// The look-up's answer is what the connect uses, however late within the
// time-out it comes.
TEST(LiteSocket, ASlowHostLookupThatAnswersInTimeConnects)
{
    cFakeNntpServer server(cNntpScript().serverSends("200 hi\r\n"));
    cRecordingNntp nntp;
    nntp.Server = "news.example";
    nntp.Port = server.Port();
    nntp.TimeOut = 2;
    std::string asked;
    // The look-up records the name it was asked for, waits 300 ms, well inside the 2-second
    // TimeOut, and then resolves loopback instead.
    nntp.HostLookup = [&asked](const char* host, const char* service, const addrinfo* hints,
                               addrinfo** result) {
        asked = host;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return getaddrinfo("127.0.0.1", service, hints, result);
    };
    EXPECT_TRUE(nntp.Connect());
    EXPECT_EQ(asked, "news.example");
    EXPECT_EQ(nntp.Errors, std::vector<cRecordedError>{});
    EXPECT_EQ(server.Problems(), "");
}

// A server that trickles its reply never trips the per-read time-out; the
// deadline of the whole reply ends it, and the connection with it.
TEST(LiteSocket, ATricklingReplyEndsAtTheCommandDeadline)
{
    cNntpScript script;
    script.serverSends("200 hi\r\n").expectClient("LIST\r\n").serverSends("215 list\r\n");
    // Forty group lines follow the 215 status line before the terminator.
    for (int i = 0; i < 40; ++i) script.serverSends("alt.g" + std::to_string(i) + " 1 1 y\r\n");
    script.serverSends(".\r\n");
    cFakeNntpServer server(script);
    cRecordingNntp nntp;
    PointAt(nntp, server);
    nntp.TimeOut = 5;
    // The 5-second TimeOut is the per-read limit, and CommandSeconds = 1 limits the whole reply.
    nntp.Limits.CommandSeconds = 1;
    ASSERT_TRUE(nntp.Connect());
    cStringList groups;
    const auto start = Clock::now();
    EXPECT_FALSE(nntp.GetGroupsList(groups));
    EXPECT_GE(SecondsSince(start), 0.9);
    EXPECT_LT(SecondsSince(start), 2.5);
    // MinBytesPerSecond is left unset here, and the message names a floor of 1024 bytes a second.
    EXPECT_EQ(nntp.Errors,
              (std::vector<cRecordedError>{
                  {etTimeout, "The server's reply took longer than 1 seconds and came slower than 1024 bytes "
                             "a second; the connection was closed."}}));
    EXPECT_FALSE(nntp.Connected());
    // The list is cut short, so fewer than 40 groups arrive.
    EXPECT_LT(groups.size(), 40u);
}

// A reply that keeps coming at about 10 KB a second outlasts the command's
// seconds: it finishes when that rate is above the floor and ends soon
// after them when the floor asks for more.
TEST(LiteSocket, TheReplyDeadlineMovesOnWithTheBytesReceived)
{
    cNntpScript script;
    script.serverSends("200 hi\r\n").expectClient("LIST\r\n").serverSends("215 list\r\n");
    for (int chunk = 0; chunk < 30; ++chunk) {
        std::string lines;
        // There are 30 sends of 25 lines each, 750 groups in all, matching the count checked
        // below.
        for (int i = 0; i < 25; ++i) lines += "alt.group" + std::to_string(chunk * 100 + i) + " 1 1 y\r\n";
        script.serverSends(lines);
    }
    script.serverSends(".\r\n");
    struct cCase {
        int64_t MinBytesPerSecond;
        bool Finishes;
    };
    // The header comment gives about 10 KB a second. A floor of 2000 is below that rate, so the
    // reply finishes. A floor of 100000 is above it, so the reply ends just after the one second.
    for (const cCase c : {cCase{2000, true}, cCase{100000, false}}) {
        SCOPED_TRACE(c.MinBytesPerSecond);
        cFakeNntpServer server(script);
        cRecordingNntp nntp;
        PointAt(nntp, server);
        nntp.TimeOut = 5;
        nntp.Limits.CommandSeconds = 1;
        nntp.Limits.MinBytesPerSecond = c.MinBytesPerSecond;
        ASSERT_TRUE(nntp.Connect());
        cStringList groups;
        const auto start = Clock::now();
        EXPECT_EQ(nntp.GetGroupsList(groups), c.Finishes);
        if (c.Finishes) {
            // Taking at least 1.2 seconds shows the reply outlasted CommandSeconds and was still
            // allowed to finish.
            EXPECT_GE(SecondsSince(start), 1.2);
            EXPECT_EQ(groups.size(), 750u);
            EXPECT_EQ(nntp.Errors, std::vector<cRecordedError>{});
        } else {
            EXPECT_GE(SecondsSince(start), 0.9);
            EXPECT_LT(SecondsSince(start), 1.6);
            EXPECT_EQ(nntp.Errors,
                      (std::vector<cRecordedError>{
                          {etTimeout, "The server's reply took longer than 1 seconds and came slower "
                                      "than 100000 bytes a second; the connection was closed."}}));
        }
    }
}

// The fake server itself: bytes the client sent just before Problems() are
// still checked, whether the script had ended or still waited for them.
// The stall keeps the server busy while they arrive, so it looks for them
// only after the stop.
TEST(LiteSocket, TheFakeServerSeesBytesSentJustBeforeItIsAsked)
{
    cNntpScript ended;
    ended.serverSends("200 hi\r\n").stall(300);
    // The copy keeps the greeting and the stall. Only this one adds an expected client line, so
    // the loop tests a finished script and a waiting one.
    cNntpScript waiting = ended;
    waiting.expectClient("GROUP alt.right\r\n");
    for (const auto* script : {&ended, &waiting}) {
        cFakeNntpServer server(*script);
        cRecordingNntp nntp;
        PointAt(nntp, server);
        ASSERT_TRUE(nntp.Connect());
        // The wrong group is sent in both cases. Problems must name alt.wrong, either as bytes
        // after the script ended or as a mismatch with alt.right.
        nntp.WriteLine("GROUP alt.wrong");
        EXPECT_NE(server.Problems().find("alt.wrong"), std::string::npos);
    }
}

}  // namespace
