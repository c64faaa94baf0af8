// The parts fetcher on its own, as a download by message ids uses it: every
// part reaches the sink once, in the order asked for, with what became of it.

#include "support/FakeNewsServer.h"
#include "tasks/unitPartsFetcher.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Every part as the sink saw it: "index outcome why" and the bytes.
class cRecordingSink : public cPartSink {
public:
    std::ostream& BeginPart(size_t index) override
    {
        Begun.push_back(index);
        Body.str("");
        return Body;
    }
    void EndPart(size_t index, ePartOutcome outcome, const std::string& why) override
    {
        static const char* const names[] = {"received", "never seen", "refused", "not fetched"};
        Parts.push_back(std::to_string(index) + " " + names[int(outcome)] + " " + why);
        Bodies.push_back(Body.str());
    }
    std::vector<size_t> Begun;
    std::vector<std::string> Parts, Bodies;

private:
    std::ostringstream Body;
};

cConnectionHandle Connection(int port)
{
    auto c = std::make_shared<TLiteNNTP2>();
    c->Server = "127.0.0.1";
    c->Port = port;
    c->TimeOut = 5;
    return c;
}

}  // namespace

TEST(PartsFetcher, PartsByMessageIdReachTheSinkInOrder)
{
    std::map<int32_t, std::string> bodies;
    for (int32_t n = 1; n <= 8; ++n) bodies[n] = "body of " + std::to_string(n) + "\r\n.dot line\r\n";
    cFakeNewsServer server("alt.test", bodies);
    server.DelayBodies(20);
    cConnectionHandle first = Connection(server.Port());
    ASSERT_TRUE(first->Connect());
    cPartsFetcherEvents events;
    events.NewConnection = [&] { return Connection(server.Port()); };
    events.LogIn = [](TLiteNNTP2& c, int) { return c.Connect(); };
    events.Log = [](int, const std::string&, eLogKind) {};
    std::vector<cPartRequest> requests;
    for (int32_t n : {3, 1, 8, 2}) requests.push_back({-1, "<" + std::to_string(n) + "@x>"});
    requests.push_back({});               // never seen: nothing is asked
    requests.push_back({-1, "<99@x>"});   // refused
    requests.push_back({-1, "<4 @x>"});   // no message id that can be sent
    cRecordingSink sink;
    cPartsFetcher(first, 2, events).Run(requests, sink);

    EXPECT_EQ(sink.Begun, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6}));
    for (size_t i = 0; i < 4; ++i) {
        const std::string id = requests[i].MessageID;
        EXPECT_EQ(sink.Parts[i], std::to_string(i) + " received ");
        EXPECT_EQ(sink.Bodies[i], "body of " + id.substr(1, 1) + "\r\n.dot line");
    }
    EXPECT_EQ(sink.Parts[4], "4 never seen ");
    EXPECT_EQ(sink.Parts[5], "5 refused 430 No such article");
    EXPECT_EQ(sink.Parts[6], "6 refused Not a message id that can be sent: <4 @x>");
    for (size_t i = 4; i < 7; ++i) EXPECT_EQ(sink.Bodies[i], "") << i;
    EXPECT_TRUE(first->Connected()) << "the caller's connection stays open";
}
