// COMPRESS DEFLATE against the real INN server: the exchange on the wire,
// the bytes it saves, and stores that do not depend on it: a header fetch
// and body fetches with compression on and off give the same files, byte
// for byte, over plain and TLS connections.

#include "support/FileBytes.h"
#include "support/InnTestServer.h"
#include "support/NntpTestClient.h"
#include "support/TestCertificate.h"
#include "tasks/TaskTestEnv.h"
#include "tasks/unitTask_FetchBody.h"
#include "tasks/unitTask_FetchHeaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

namespace {

// A group no other integration test counts.
const char* const Group = "tidora.test.compress";
// One article per number from 1 to 120, each fed under the message-ID that Article writes for it.
constexpr int ArticleCount = 120;
constexpr int LargeArticle = 60;

// Builds the header lines, a blank line, and a short body with a line starting with a dot. Article
// 60 also gets 4000 extra rows, so its body is large enough for compression to show.
cStringList Article(int i)
{
    cStringList lines{"Path: feeder.invalid!not-for-mail",
                      "From: Poster " + std::to_string(i % 7) + " <poster@test.invalid>",
                      std::string("Newsgroups: ") + Group,
                      "Subject: Compressed article " + std::to_string(i) + " of many",
                      "Date: Tue, 02 Jan 2024 10:00:00 +0000",
                      "Message-ID: <tidora-compress-" + std::to_string(i) + "@test.invalid>",
                      "",
                      "Body of " + std::to_string(i),
                      ".a line with a dot",
                      "."};
    if (i == LargeArticle)
        for (int n = 0; n < 4000; ++n) lines.push_back("row " + std::to_string(n) + " of a large body");
    return lines;
}

// Counts the bytes that cross the wire under the compression.
class cCountingTransport : public cSocketTransport {
public:
    // The counters are held by reference, so the bytes counted land in the caller's variables,
    // which must outlive the transport.
    cCountingTransport(std::unique_ptr<cSocketTransport> inner, int64_t& read, int64_t& written)
        : Inner(std::move(inner)), ReadBytes(read), WrittenBytes(written) {}
    void WaitForData(int ms) override { Inner->WaitForData(ms); }
    std::ptrdiff_t Read(char* buffer, std::size_t max) override
    {
        const std::ptrdiff_t n = Inner->Read(buffer, max);
        // Only positive reads are counted, so a zero or negative return adds nothing.
        if (n > 0) ReadBytes += n;
        return n;
    }
    std::size_t Write(std::string_view data) override
    {
        const std::size_t n = Inner->Write(data);
        WrittenBytes += int64_t(n);
        return n;
    }
    void Shutdown() override { Inner->Shutdown(); }

private:
    std::unique_ptr<cSocketTransport> Inner;
    int64_t& ReadBytes;
    int64_t& WrittenBytes;
};

class InnCompression : public ::testing::Test {
protected:
    // Shared by every test of the suite. SetUpTestSuite reads it from the environment and feeds
    // all articles once, stopping at the first failure.
    static cInnServer Server;

    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(cInnServer::FromEnvironment(Server, error)) << error;
        for (int i = 1; i <= ArticleCount; ++i)
            ASSERT_TRUE(FeedArticle(Server, "<tidora-compress-" + std::to_string(i) + "@test.invalid>",
                                    Article(i), error))
                << error;
    }
};

cInnServer InnCompression::Server;

struct cFetched {
    std::string Overview, Body;
    int64_t WireRead = 0, WireWritten = 0;
};

// Every overview record of the group and the large article's body, with
// what went over the wire for them.
cFetched FetchOverNntp(const cInnServer& server, bool compression, bool tls,
                       cRecordingNntp& nntp)
{
    cFetched fetched;
    nntp.Server = tls ? "localhost" : server.Host;
    nntp.Port = tls ? server.TlsPort : server.ReaderPort;
    nntp.UseTLS = tls;
    nntp.TimeOut = 10;
    nntp.Compression = compression;
    nntp.UserName = server.User;
    nntp.Password = server.Password;
    // Every connection wraps its plain or TLS transport in a counter that writes into `fetched`,
    // so WireRead and WireWritten cover everything this client sends and receives.
    nntp.TransportFactory = [&](std::string& error) -> std::unique_ptr<cSocketTransport> {
        const cConnectLimits limits{nntp.TimeOut, nullptr, {}};
        auto inner = tls ? OpenTlsTransport(nntp.Server, nntp.Port, limits, error)
                         : OpenTcpTransport(nntp.Server, nntp.Port, limits, error);
        if (!inner) return nullptr;
        return std::make_unique<cCountingTransport>(std::move(inner), fetched.WireRead,
                                                    fetched.WireWritten);
    };
    EXPECT_TRUE(nntp.Connect());
    EXPECT_TRUE(nntp.Negotiate(true));
    EXPECT_EQ(nntp.Compressed(), compression);
    EXPECT_TRUE(nntp.SelectGroup(Group));
    int32_t large = 0;
    EXPECT_TRUE(nntp.XOverEach(nntp.MessageLow, nntp.MessageHigh, [&](cXOverBlock& r) {
        fetched.Overview += std::to_string(r.Number) + "|" + r.Subject + "|" + r.From + "|" +
                            r.Date + "|" + r.MessageID + "|" + r.References + "|" +
                            std::to_string(r.Bytes) + "\n";
        // The subject "Compressed article 60 of many" is the only one containing " 60 ", so
        // `large` gets that article's number.
        if (r.Subject.find(" " + std::to_string(LargeArticle) + " ") != std::string::npos) large = r.Number;
    }));
    std::ostringstream body;
    EXPECT_TRUE(nntp.GetArticle(akBody, large, body));
    fetched.Body = body.str();
    nntp.Disconnect();
    return fetched;
}

// True when any log line contains `part` anywhere.
bool Has(const std::vector<std::string>& log, const std::string& part)
{
    return std::any_of(log.begin(), log.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

}  // namespace

TEST_F(InnCompression, SameRepliesForFewerBytesOverPlainAndTls)
{
    cTrustedCertificate trust(Server.TlsCertificate);
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        cRecordingNntp plainClient, packedClient;
        const cFetched plain = FetchOverNntp(Server, false, tls, plainClient);
        const cFetched packed = FetchOverNntp(Server, true, tls, packedClient);
        // gtest evaluates the streamed message only when the check fails, so Errors[0] is read
        // only when Errors is not empty.
        EXPECT_TRUE(plainClient.Errors.empty()) << plainClient.Errors[0];
        EXPECT_TRUE(packedClient.Errors.empty()) << packedClient.Errors[0];
        EXPECT_EQ(std::count(plain.Overview.begin(), plain.Overview.end(), '\n'), ArticleCount);
        EXPECT_EQ(packed.Overview, plain.Overview);
        EXPECT_EQ(packed.Body, plain.Body);
        // The exchange shows in the communications log; the password never.
        EXPECT_TRUE(Has(packedClient.Sent, "COMPRESS DEFLATE"));
        // 206 is the reply that accepts the COMPRESS command.
        EXPECT_TRUE(Has(packedClient.Received, "206 "));
        EXPECT_FALSE(Has(plainClient.Sent, "COMPRESS"));
        EXPECT_FALSE(Has(packedClient.Sent, Server.Password));
        // Only the received bytes are required to shrink, while the sent counts are just printed.
        EXPECT_LT(packed.WireRead, plain.WireRead);
        std::printf("%s: %lld bytes received plain, %lld compressed; %lld sent plain, %lld compressed\n",
                    tls ? "TLS" : "plain", (long long)plain.WireRead, (long long)packed.WireRead,
                    (long long)plain.WireWritten, (long long)packed.WireWritten);
    }
}

namespace {

// The account's store after fetching the group's headers and then the
// bodies of a few of its articles, the large one among them; both files of
// the store, and the tasks log's negotiated line.
std::string FetchIntoStore(const cInnServer& server, bool compression,
                           std::set<std::string>& negotiated)
{
    // Sets up one account on the plain reader port with compression on or off, no download limit,
    // and the server's credentials. Run is expected to return false; otherwise the window's errors
    // are printed.
    tasktest::cTaskTestEnv env;
    env.AddAccount("inn", server.ReaderPort);
    env.Subscribe("inn", Group);
    auto settings = OpenServerSettings("inn");
    settings->SetCompression(compression);
    settings->SetDownloadLimitExists(false);
    settings->SetAuthNeeded(true);
    settings->SetUserName(server.User);
    settings->WritePassword(server.Password);
    auto headers = std::make_shared<cTask_FetchHeaders>();
    headers->SetTaskInfo("inn", Group, true);
    EXPECT_FALSE(env.Run({headers})) << env.Window.ErrorsText();
    const std::string index = GroupStorePath("inn", Group);
    const cMessageList records = StoredRecords(index);
    EXPECT_EQ(int(records.size()), ArticleCount);
    std::vector<std::shared_ptr<cTask>> bodies;
    for (const auto& record : records)
        if (record->ArticleNumber % 17 == 0 || record->Subject.find(" 60 ") != std::string::npos) {
            auto body = std::make_shared<cTask_FetchBody>();
            body->SetTaskInfo("inn", Group, true);
            body->SetMessage(record.get());
            bodies.push_back(body);
        }
    EXPECT_FALSE(env.Run(bodies)) << env.Window.ErrorsText();
    for (const auto& line : env.Window.LogLines())
        if (line.Text.rfind("Negotiated", 0) == 0) negotiated.insert(line.Text);
    // Joins the index file's bytes and those of its sibling file, named by replacing the path's
    // last four characters with ".mwx".
    return FileBytes(index) + "|" + FileBytes(index.substr(0, index.size() - 4) + ".mwx");
}

}  // namespace

TEST_F(InnCompression, HeaderAndBodyFetchesStoreTheSameBytesWithAndWithoutCompression)
{
    // Each connection (the header fetch's, the bodies') says it once.
    std::set<std::string> plainLog, packedLog;
    const std::string plain = FetchIntoStore(Server, false, plainLog);
    const std::string packed = FetchIntoStore(Server, true, packedLog);
    // Checks that row 3999 is in the plain store, so the comparison below includes the large body.
    EXPECT_NE(plain.find("row 3999 of a large body"), std::string::npos) << "the large body was not stored";
    EXPECT_TRUE(plain == packed) << "the stores differ";
    EXPECT_EQ(plainLog, std::set<std::string>{
                            "Negotiated with 127.0.0.1: compression turned off for this account, OVER"});
    EXPECT_EQ(packedLog, std::set<std::string>{"Negotiated with 127.0.0.1: COMPRESS DEFLATE, OVER"});
}
