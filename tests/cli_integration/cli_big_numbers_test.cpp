// tidora-cli on groups numbered near 2^31, past 2^32 and at 10^11, against
// the scripted server: headers fetch, list with the full numbers, a body
// and a series fetched by number, and a second fetch that passes the
// store's window of numbers and renumbers the store first.

#include "CliRunner.h"

#include "config/unitAccountSettings.h"
#include "decode/unitCrc32.h"
#include "model/unitAppPaths.h"
#include "store/unitInterfaceUtils.h"
#include "support/FakeNntpServer.h"
#include "support/FileBytes.h"
#include "support/YEncLines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace {

const std::string Greeting = "200 news.example ready\r\n";
const std::string FileData = "bignumbersseriesfilecontentsplitintwoparts";
// This is 2^31 - 1. A group whose high end reaches low + Window passes the store's window of
// numbers counted from low, which makes the second fetch renumber.
constexpr int64_t Window = 2147483647;

std::string N(int64_t n) { return std::to_string(n); }

// The value comes out as eight lowercase hex digits with leading zeros, the form used for the
// pcrc32 and crc32 fields of the yEnc trailer.
std::string Hex8(uint32_t v)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

// Part `part` of two of FileData, as a body (lines ended by CR LF).
std::string YEncPart(int part)
{
    // FileData is 42 bytes, so part 1 holds bytes 1-21 and part 2 bytes 22-42. =ypart counts from
    // 1, hence begin + 1.
    const size_t half = FileData.size() / 2;
    const size_t begin = part == 1 ? 0 : half, end = part == 1 ? half : FileData.size();
    const std::string data = FileData.substr(begin, end - begin);
    return "=ybegin part=" + N(part) + " total=2 line=128 size=" + N(int64_t(FileData.size())) +
           " name=big.bin\r\n=ypart begin=" + N(int64_t(begin + 1)) + " end=" + N(int64_t(end)) + "\r\n" +
           YEncLines(data) + "=yend size=" + N(int64_t(data.size())) + " part=" + N(part) +
           " pcrc32=" + Hex8(Crc32(data.data(), data.size())) +
           " crc32=" + Hex8(Crc32(FileData.data(), FileData.size())) + "\r\n";
}

// One XOVER row, tab-separated: number, subject, sender, date, message id, empty references, bytes
// and lines.
std::string Overview(int64_t number, const std::string& subject)
{
    return N(number) + "\t" + subject + "\tAnn <ann@example.org>\tFri, 2 Jan 2004 15:04:05 +0000\t<" +
           N(number) + "@example.org>\t\t1234\t20\r\n";
}

// Every session starts with the greeting and a GROUP alt.big that is answered with count, low and
// high. Callers chain the commands that follow.
cNntpScript Selected(int64_t count, int64_t low, int64_t high)
{
    return cNntpScript()
        .serverSends(Greeting)
        .expectClient("GROUP alt.big\r\n")
        .serverSends("211 " + N(count) + " " + N(low) + " " + N(high) + " alt.big\r\n");
}

// The first column of each row: the article numbers as listed.
std::vector<std::string> ListedNumbers(const std::string& out)
{
    std::vector<std::string> numbers;
    std::istringstream lines(out);
    // Each row gives its text before the first tab; a row without a tab is taken whole.
    for (std::string line; std::getline(lines, line);) numbers.push_back(line.substr(0, line.find('\t')));
    return numbers;
}

class CliBigNumbers : public ::testing::TestWithParam<int64_t> {
protected:
    // The test process's paths point at the runner's data directory, so AccountSettingsFile here
    // names the same file the CLI writes.
    void SetUp() override { SetAppPaths(Cli.DataDir); }
    void PointAt(const cFakeNntpServer& server)
    {
        // The first call adds the account and the subscription with this server's port. Later
        // calls only rewrite the port, since each server object in the test may listen on a
        // different one.
        if (!added) {
            ASSERT_EQ(Cli.Run({"account", "add", "acc", "--server", "127.0.0.1", "--port", N(server.Port())}).Code, 0);
            ASSERT_EQ(Cli.Run({"subscribe", "acc", "alt.big"}).Code, 0);
            added = true;
            return;
        }
        ASSERT_TRUE(cAccountSettings(AccountSettingsFile("acc")).SetPort(server.Port()));
    }
    cCliResult Run(cFakeNntpServer& server, const std::vector<std::string>& args)
    {
        PointAt(server);
        cCliResult r = Cli.Run(args);
        // An empty Problems() means the client sent exactly what the script expected.
        EXPECT_EQ(server.Problems(), "");
        return r;
    }

    cCliRunner Cli;
    bool added = false;
};

TEST_P(CliBigNumbers, FetchesListsAndReadsByTheFullNumbers)
{
    // The parameters are 2^31 - 2, 2^32 and 10^11. With the first, the three articles are 2^31 -
    // 2, 2^31 - 1 and 2^31, so they cross the signed 32-bit limit within one fetch.
    const int64_t low = GetParam();
    {
        cFakeNntpServer server(Selected(3, low, low + 2)
                                   .expectClient("XOVER " + N(low) + "-" + N(low + 2) + "\r\n")
                                   .serverSends("224 overview follows\r\n" + Overview(low, "plain") +
                                                Overview(low + 1, "big.bin (1/2)") +
                                                Overview(low + 2, "big.bin (2/2)") + ".\r\n"));
        const cCliResult r = Run(server, {"headers", "fetch", "acc", "alt.big"});
        ASSERT_EQ(r.Code, 0) << r.Err;
    }
    // list works from the store alone, with no server, and must print the full numbers.
    cCliResult r = Cli.Run({"list", "acc", "alt.big"});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(ListedNumbers(r.Out), (std::vector<std::string>{N(low), N(low + 1), N(low + 2)}));
    r = Cli.Run({"list", "acc", "alt.big", "--binary"});
    // The binary listing joins the two parts of big.bin as "low+1,low+2" in one tab-delimited
    // field.
    EXPECT_NE(r.Out.find("\t" + N(low + 1) + "," + N(low + 2) + "\t"), std::string::npos) << r.Out;

    {
        const std::string article = "Subject: plain\r\nFrom: Ann <ann@example.org>\r\nMessage-ID: <" + N(low) +
                                    "@example.org>\r\n\r\nHello from " + N(low) + "\r\n";
        cFakeNntpServer server(Selected(3, low, low + 2)
                                   .expectClient("ARTICLE " + N(low) + "\r\n")
                                   .serverSends("220 " + N(low) + " <" + N(low) + "@example.org>\r\n" + article +
                                                ".\r\n"));
        // A body fetch asks for the whole article with ARTICLE and the full number.
        r = Run(server, {"body", "fetch", "acc", "alt.big", N(low)});
        EXPECT_EQ(r.Code, 0) << r.Err;
        EXPECT_NE(r.Out.find("Hello from " + N(low)), std::string::npos) << r.Out;
    }
    {
        cFakeNntpServer server(Selected(3, low, low + 2)
                                   .expectClient("BODY " + N(low + 1) + "\r\n")
                                   .serverSends("222 " + N(low + 1) + " <x@y>\r\n" + YEncPart(1) + ".\r\n")
                                   .expectClient("BODY " + N(low + 2) + "\r\n")
                                   .serverSends("222 " + N(low + 2) + " <x@y>\r\n" + YEncPart(2) + ".\r\n"));
        // A series fetch named by its first part's number fetches both parts with BODY, in order.
        r = Run(server, {"series", "fetch", "acc", "alt.big", N(low + 1)});
        EXPECT_EQ(r.Code, 0) << r.Err;
        // The first output line is the path of the joined file, whose bytes must equal FileData.
        EXPECT_EQ(FileBytes(r.Out.substr(0, r.Out.find('\n'))), FileData) << r.Out;
    }

    // The group runs on past the store's window; the plain article expired.
    const int64_t high = low + Window;
    {
        // With the default limit, the fetch asks for only the newest 2500 numbers, high - 2499 to
        // high, and the server has two of them.
        cFakeNntpServer server(Selected(4, low + 1, high)
                                   .expectClient("XOVER " + N(high - 2499) + "-" + N(high) + "\r\n")
                                   .serverSends("224 overview follows\r\n" + Overview(high - 1, "late") +
                                                Overview(high, "latest") + ".\r\n"));
        r = Run(server, {"headers", "fetch", "acc", "alt.big"});
        ASSERT_EQ(r.Code, 0) << r.Err;
    }
    // The group's ArticleNumberBase stays at low after the renumbering, while list still prints
    // every number in full.
    EXPECT_EQ(cAccountSettings(AccountSettingsFile("acc")).Ini().ReadString("alt.big", "ArticleNumberBase", ""),
              N(low));
    r = Cli.Run({"list", "acc", "alt.big"});
    ASSERT_EQ(r.Code, 0) << r.Err;
    // The plain article at low is gone. The two parts and the two new rows remain, in number
    // order.
    EXPECT_EQ(ListedNumbers(r.Out), (std::vector<std::string>{N(low + 1), N(low + 2), N(high - 1), N(high)}));
}

INSTANTIATE_TEST_SUITE_P(Numbers, CliBigNumbers,
                         ::testing::Values(int64_t{2147483646}, int64_t{4294967296}, int64_t{100000000000}));

}  // namespace
