// A connection is in step with the server or closed: a reply that cannot
// answer the command sent closes it with a one-line message (a refusal does
// not), and the next connection works. A large reply may be slow to start;
// a silence in its middle ends it.

#include "support/FakeNntpServer.h"
#include "support/NntpTestClient.h"
#include "support/ScriptedTransport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace {

const std::string Greeting = "200 news.example ready\r\n";

std::string Overview(int number)
{
    const std::string n = std::to_string(number);
    return n + "\tSubject " + n + "\tAnn <ann@example.org>\tFri, 2 Jan 2004 15:04:05 +0000\t<" + n +
           "@example.org>\t\t1234\t20\r\n";
}

// A scripted conversation to which the test adds bytes that the server
// sends on its own while the client is idle.
class cUnaskedBytesTransport : public cSocketTransport {
public:
    cUnaskedBytesTransport(std::unique_ptr<cSocketTransport> inner, std::string& unasked)
        : Inner(std::move(inner)), Unasked(unasked)
    {
    }
    void WaitForData(int ms) override { Inner->WaitForData(ms); }
    std::ptrdiff_t Read(char* buffer, std::size_t max) override
    {
        if (Unasked.empty()) return Inner->Read(buffer, max);
        const size_t n = std::min(max, Unasked.size());
        Unasked.copy(buffer, n);
        Unasked.erase(0, n);
        return std::ptrdiff_t(n);
    }
    std::size_t Write(std::string_view data) override { return Inner->Write(data); }
    bool Readable() override { return !Unasked.empty(); }
    void Shutdown() override { Inner->Shutdown(); }

private:
    std::unique_ptr<cSocketTransport> Inner;
    std::string& Unasked;
};

// Each connect plays the next script: the first row's, then one where the
// next command works.
class cTwoConnections {
public:
    cTwoConnections(TLiteSocket& socket, std::vector<cNntpScript> scripts) : Scripts(std::move(scripts))
    {
        socket.TransportFactory = [this](std::string&) -> std::unique_ptr<cSocketTransport> {
            Records.push_back(std::make_shared<cScriptRecord>());
            auto scripted = std::make_unique<cScriptedTransport>(Scripts.at(Records.size() - 1), Records.back());
            return std::make_unique<cUnaskedBytesTransport>(std::move(scripted), Unasked);
        };
    }
    std::string Written(size_t connection) const { return Records.at(connection)->Written; }
    std::string Problems() const
    {
        std::string problems;
        for (const auto& r : Records) problems += r->Problems;
        return problems;
    }
    std::string Unasked;  // sent by the server before the next read

private:
    std::vector<cNntpScript> Scripts;
    std::vector<std::shared_ptr<cScriptRecord>> Records;
};

bool SelectsAltTest(TLiteNNTP2& nntp) { return nntp.SelectGroup("alt.test"); }

}  // namespace

TEST(ReplyInStep, RepliesThatCannotAnswerTheCommandCloseTheConnectionAndTheNextOneWorks)
{
    struct cCase {
        const char* Name;
        std::string Unasked;  // arrives while the client is idle
        cNntpScript Reply;    // after the greeting
        std::function<bool(TLiteNNTP2&)> Command;
        cRecordedError Error;
        std::string Written;  // what the client sent on the first connection
    };
    const std::string group = "GROUP alt.test\r\n";
    const cCase cases[] = {
        {"a reply to a command never sent", "211 3 1 3 alt.late\r\n", cNntpScript(), SelectsAltTest,
         {etConnect, "The server sent '211 3 1 3 alt.late', which answers no command sent (a late reply?); "
                     "the connection was closed."},
         ""},
        {"garbage after a status line", "", cNntpScript().expectClient(group).serverSends("211 3 1 3 alt.test\r\nx\ty\r\n"),
         SelectsAltTest,
         {etGroup, "The server sent 'x y' after its reply to GROUP alt.test '211 3 1 3 alt.test'; the connection "
                   "was closed."},
         group},
        {"a wrong success code", "", cNntpScript().expectClient(group).serverSends("224 overview follows\r\n"),
         SelectsAltTest,
         {etGroup, "The server's reply to GROUP alt.test is '224 overview follows', the answer to another command; "
                   "the connection was closed."},
         group},
        {"no status line (the overview a time-out left behind)", "",
         cNntpScript().expectClient(group).serverSends("7\tS\tA\tD\t<7@x>\t\t10\t1\r\n8\tS\tA\tD\t<8@x>\t\t10\t1\r\n"),
         SelectsAltTest,
         {etGroup, "The server's reply to GROUP alt.test is no status line: '7 S A D <7@x>  10 1...'; the connection "
                   "was closed."},
         group},
        {"more after the end line", "",
         cNntpScript().expectClient("XOVER 7-8\r\n").serverSends("224 follows\r\n" + Overview(7) + ".\r\n211 9 1 9 x\r\n"),
         [](TLiteNNTP2& nntp) {
             cXOverBlocks blocks;
             return nntp.XOver(7, 8, blocks);
         },
         {etXOver, "The server sent '211 9 1 9 x' after the end of its reply to XOVER 7-8; the connection was closed."},
         "XOVER 7-8\r\n"},
        {"more after an article", "",
         cNntpScript().expectClient("BODY 7\r\n").serverSends("222 7 <7@x>\r\nline\r\n.\r\n.\r\n"),
         [](TLiteNNTP2& nntp) {
             std::ostringstream body;
             return nntp.GetArticle(akBody, 7, body);
         },
         {etArticle, "The server sent '.' after the end of its reply to BODY 7; the connection was closed."},
         "BODY 7\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        cRecordingNntp nntp;
        cNntpScript first = cNntpScript().serverSends(Greeting);
        first.Steps.insert(first.Steps.end(), c.Reply.Steps.begin(), c.Reply.Steps.end());
        const cNntpScript next =
            cNntpScript().serverSends(Greeting).expectClient(group).serverSends("211 3 1 3 alt.test\r\n");
        cTwoConnections server(nntp, {first, next});
        ASSERT_TRUE(nntp.Connect());
        server.Unasked = c.Unasked;
        EXPECT_FALSE(c.Command(nntp));
        EXPECT_EQ(nntp.Errors, std::vector<cRecordedError>{c.Error});
        EXPECT_FALSE(nntp.Connected());
        EXPECT_EQ(server.Written(0), c.Written);

        nntp.Errors.clear();
        ASSERT_TRUE(nntp.Connect());
        EXPECT_TRUE(nntp.SelectGroup("alt.test"));
        EXPECT_EQ(server.Written(1), group);
        EXPECT_EQ(server.Problems(), "");
    }
}

// A refusal answers the command: the connection goes on with the next one.
TEST(ReplyInStep, ARefusalKeepsTheConnection)
{
    cRecordingNntp nntp;
    cScriptedConnection conn(nntp);
    conn.Script.serverSends(Greeting)
        .expectClient("GROUP alt.gone\r\n").serverSends("411 no such group\r\n")
        .expectClient("BODY 9\r\n").serverSends("430 no such article\r\n")
        .expectClient("GROUP alt.test\r\n").serverSends("211 3 1 3 alt.test\r\n");
    ASSERT_TRUE(nntp.Connect());
    std::ostringstream body;
    EXPECT_FALSE(nntp.SelectGroup("alt.gone"));
    EXPECT_FALSE(nntp.GetArticle(akBody, 9, body));
    EXPECT_TRUE(nntp.Connected());
    EXPECT_TRUE(nntp.SelectGroup("alt.test"));
    EXPECT_EQ(nntp.Errors, (std::vector<cRecordedError>{{etGroup, "411 no such group\r\n"},
                                                         {etArticle, "430 no such article\r\n"}}));
    EXPECT_EQ(conn.Problems(), "");
}

// A record handler that throws (a store that cannot take the record) leaves
// the rest of the overview unread: the connection goes with it.
TEST(ReplyInStep, AHandlerThatThrowsInTheMiddleOfAReplyClosesTheConnection)
{
    cRecordingNntp nntp;
    cScriptedConnection conn(nntp);
    conn.Script.serverSends(Greeting)
        .expectClient("XOVER 1-2\r\n")
        .serverSends("224 overview follows\r\n" + Overview(1))
        .serverSends(Overview(2) + ".\r\n");
    ASSERT_TRUE(nntp.Connect());
    EXPECT_THROW(nntp.XOverEach(1, 2, [](cXOverBlock&) { throw std::runtime_error("the store is full"); }),
                 std::runtime_error);
    EXPECT_FALSE(nntp.Connected());
}

// Over loopback with a time-out of one second and a first-line wait of
// thirty: a server that thinks for three seconds before the status line or
// before the first overview line is waited for; a silence after the first
// line is not (the server sends the rest only once the client has gone, or
// after ten seconds, when a client that waits too long would get it).
TEST(ReplyInStep, ALargeReplyMayStartSlowlyButNotStallInItsMiddle)
{
    const std::string status = "224 overview follows\r\n";
    const std::string rest = Overview(2) + ".\r\n";
    struct cCase {
        const char* Name;
        cNntpScript Reply;
        bool Whole;
    };
    const cCase cases[] = {
        {"slow status line", cNntpScript().stall(3000).serverSends(status + Overview(1) + rest), true},
        {"slow first line", cNntpScript().serverSends(status).stall(3000).serverSends(Overview(1) + rest), true},
        {"silence after the first line", cNntpScript().serverSends(status + Overview(1)).lateReply(rest), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        cNntpScript script = cNntpScript().serverSends(Greeting).expectClient("XOVER 1-2\r\n");
        script.Steps.insert(script.Steps.end(), c.Reply.Steps.begin(), c.Reply.Steps.end());
        cFakeNntpServer server(script);
        cRecordingNntp nntp;
        nntp.Server = "127.0.0.1";
        nntp.Port = server.Port();
        nntp.TimeOut = 1;
        nntp.Limits.FirstLineSeconds = 30;
        ASSERT_TRUE(nntp.Connect());
        cXOverBlocks blocks;
        EXPECT_EQ(nntp.XOver(1, 2, blocks), c.Whole);
        EXPECT_EQ(blocks.size(), c.Whole ? 2u : 1u);
        EXPECT_EQ(nntp.Connected(), c.Whole);
        const std::vector<cRecordedError> timedOut{{etTimeout, TimeoutMessage}};
        EXPECT_EQ(nntp.Errors, c.Whole ? std::vector<cRecordedError>{} : timedOut);
        EXPECT_EQ(server.Problems(), "");
    }
}
