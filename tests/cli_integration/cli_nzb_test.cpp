// tidora-cli nzb export and nzb fetch against the INN test server: series
// of the test group written as an NZB by one account, then fetched by id
// through an account that never fetched the group's headers, the files
// compared byte for byte, and skipped when fetched again; a file with a
// segment the server lacks named as damaged; a malformed NZB refused with
// its line and reason.

#include "CliRunner.h"

#include "config/unitAccountSettings.h"
#include "decode/UUCode.h"
#include "decode/unitCrc32.h"
#include "decode/unitNzb.h"
#include "model/unitAppPaths.h"
#include "store/unitInterfaceUtils.h"
#include "support/FileBytes.h"
#include "support/InnTestServer.h"
#include "support/RandomBytes.h"
#include "support/YEncLines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

const char* const Group = "tidora.test.post";

// The process id plus the low six digits of the steady clock count make the names and ids of this
// run differ from those of other runs on the same server.
const std::string RunTag = "nzb-" + std::to_string(getpid()) + "-" +
                           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);

std::string Id(const std::string& name) { return "<" + name + "-" + RunTag + "@test.invalid>"; }

std::string Hex8(uint32_t v)
{
    char text[9];
    // Nine bytes hold eight hex digits and the terminator; %08x pads with zeros, so 0x1f becomes
    // "0000001f".
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

cStringList Lines(const std::string& text)
{
    cStringList lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // A trailing CR is stripped, so CRLF text from the encoders gives bare lines.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

cStringList YEncPart(const std::string& name, const std::string& file, size_t begin, size_t end, int part, int total)
{
    // The part's data is the half-open byte range from begin up to end of the whole file.
    const std::string data = file.substr(begin, end - begin);
    cStringList lines{"=ybegin part=" + std::to_string(part) + " total=" + std::to_string(total) +
                          " line=128 size=" + std::to_string(file.size()) + " name=" + name,
                      "=ypart begin=" + std::to_string(begin + 1) + " end=" + std::to_string(end)};
    for (auto& line : Lines(YEncLines(data))) lines.push_back(line);
    // pcrc32 covers only this part's bytes, while crc32 covers the whole file and is the same in
    // every part.
    lines.push_back("=yend size=" + std::to_string(data.size()) + " part=" + std::to_string(part) +
                    " pcrc32=" + Hex8(Crc32(data.data(), data.size())) +
                    " crc32=" + Hex8(Crc32(file.data(), file.size())));
    return lines;
}

struct cSeries {
    std::string Name, Data;
    int Parts;
    bool YEnc;
    std::string Subject(int part) const
    {
        return Name + " (" + std::to_string(part) + "/" + std::to_string(Parts) + ")";
    }
    std::vector<cStringList> Bodies() const
    {
        std::vector<cStringList> bodies;
        // step is the ceiling of size over Parts: 150000 bytes in 4 parts give 37500.
        const size_t step = (Data.size() + size_t(Parts) - 1) / size_t(Parts);
        if (YEnc) {
            for (int p = 1; p <= Parts; ++p)
                bodies.push_back(YEncPart(Name, Data, step * size_t(p - 1), std::min(Data.size(), step * size_t(p)), p, Parts));
            return bodies;
        }
        std::istringstream in(Data);
        std::ostringstream out;
        // A uuencoded series is encoded once as a whole and its lines are then shared out in
        // order, so each part holds a consecutive slice of the one encoding.
        TUUCode().EncodeStream(in, out, Name);
        const cStringList lines = Lines(out.str());
        bodies.resize(size_t(Parts));
        // per is the ceiling of lines over Parts, so 5 lines in 3 parts split as 2, 2, 1 and 4
        // lines as 2, 2, 0.
        const size_t per = (lines.size() + size_t(Parts) - 1) / size_t(Parts);
        for (size_t i = 0; i < lines.size(); ++i) bodies[i / per].push_back(lines[i]);
        return bodies;
    }
};

bool Feed(const cInnServer& server, const cSeries& s)
{
    const auto bodies = s.Bodies();
    for (int p = 1; p <= s.Parts; ++p) {
        // Each part has the message id of the series name plus ".p", which is how the tests later
        // look up single segments.
        const std::string id = Id(s.Name + "." + std::to_string(p));
        cStringList article{"Path: feeder.invalid!not-for-mail", "From: Feeder <feeder@test.invalid>",
                            std::string("Newsgroups: ") + Group, "Subject: " + s.Subject(p),
                            "Date: Mon, 01 Jan 2024 10:00:00 +0000", "Message-ID: " + id, ""};
        article.insert(article.end(), bodies[size_t(p - 1)].begin(), bodies[size_t(p - 1)].end());
        std::string error;
        // A failed feed is recorded as a test failure, and the rest of the series is not fed.
        if (!FeedArticle(server, id, article, error)) {
            ADD_FAILURE() << s.Name << ": " << error;
            return false;
        }
    }
    return true;
}

// The number of the binary list's row with this subject, -1 when none.
int32_t SeriesNumber(const std::string& listing, const std::string& subject)
{
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (line.find("\"subject\":\"" + subject + "\"") != std::string::npos)
            return std::atoi(line.c_str() + line.find("\"number\":") + 9);
    return -1;
}

class CliNzbAgainstInn : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        // Runs once for the suite, so both series are fed to the server before any test.
        ASSERT_TRUE(cInnServer::FromEnvironment(Server, error)) << error;
        for (const auto& s : Posted()) ASSERT_TRUE(Feed(Server, s));
    }

    static const std::vector<cSeries>& Posted()
    {
        // A function-local static, so the same random bytes are fed to the server and later
        // compared with the downloads; the movie is yEnc in 4 parts, the notes are uuencoded in 3.
        static const std::vector<cSeries> series{
            {"movie-" + RunTag + ".bin", RandomBytes(150000, 11), 4, true},
            {"notes-" + RunTag + ".bin", RandomBytes(20000, 12), 3, false},
        };
        return series;
    }

    void SetUp() override
    {
        // Each test is skipped when no reader port was found.
        if (Server.ReaderPort == 0) GTEST_SKIP() << "no INN server";
        SetAppPaths(Cli.DataDir);
        // Two accounts on the same server: "inn" reads the group and exports, while "other" only
        // ever fetches by id.
        for (const char* account : {"inn", "other"}) {
            const auto r = Cli.Run({"account", "add", account, "--server", Server.Host, "--port",
                                    std::to_string(Server.ReaderPort)});
            ASSERT_EQ(r.Code, 0) << r.Err;
            cAccountSettings(AccountSettingsFile(account)).SetDownloadLimitExists(false);
        }
    }

    static cInnServer Server;
    cCliRunner Cli;
};
cInnServer CliNzbAgainstInn::Server;

}  // namespace

TEST_F(CliNzbAgainstInn, ExportedSeriesAreFetchedByIdThroughAnotherAccountByteExact)
{
    ASSERT_EQ(Cli.Run({"subscribe", "inn", Group}).Code, 0);
    // inn must have the group's headers before the binary list can show the series rows that are
    // exported.
    auto r = Cli.Run({"headers", "fetch", "inn", Group});
    ASSERT_EQ(r.Code, 0) << r.Err;
    r = Cli.Run({"list", "inn", Group, "--binary", "--format", "json"});
    ASSERT_EQ(r.Code, 0) << r.Err;
    std::vector<std::string> args{"nzb", "export", "inn", Group};
    for (const auto& s : Posted()) {
        // Each series is found by its part-1 subject, and the numbers are added in Posted order,
        // which is the order the NZB's files are checked in.
        const int32_t number = SeriesNumber(r.Out, s.Subject(1));
        ASSERT_GT(number, 0) << s.Name << "\n" << r.Out;
        args.push_back(std::to_string(number));
    }
    r = Cli.Run(args);
    ASSERT_EQ(r.Code, 0) << r.Err;
    cNzb nzb;
    std::string error;
    ASSERT_TRUE(ParseNzb(r.Out, nzb, error)) << error << "\n" << r.Out;
    ASSERT_EQ(nzb.Files.size(), Posted().size());
    // The first file's last segment must carry the id of the movie's fourth part.
    EXPECT_EQ(nzb.Files[0].Segments.back().MessageID, Id(Posted()[0].Name + ".4"));
    const std::string nzbPath = Cli.Root + "set.nzb";
    // The export is printed to stdout, so it is written to a file for the fetch to read.
    std::ofstream(nzbPath, std::ios::binary) << r.Out;

    // "other" never subscribed to the group: the files come by id alone.
    r = Cli.Run({"nzb", "fetch", "other", nzbPath});
    ASSERT_EQ(r.Code, 0) << r.Err;
    std::string expectedOut;
    for (const auto& s : Posted()) {
        const std::string path = Cli.DataDir + "Downloads/" + s.Name;
        expectedOut += path + "\n";
        EXPECT_EQ(FileBytes(path), s.Data) << s.Name;
    }
    EXPECT_EQ(r.Out, expectedOut);
    // No "GROUP " may appear on stderr, which shows the fetch went by id without selecting the
    // group.
    EXPECT_EQ(r.Err.find("GROUP "), std::string::npos) << r.Err;

    // Imported again: the files are there as they came.
    r = Cli.Run({"nzb", "fetch", "other", nzbPath});
    ASSERT_EQ(r.Code, 0) << r.Err;
    // The second fetch prints no paths, and each file is reported as already downloaded.
    EXPECT_EQ(r.Out, "");
    for (const auto& s : Posted())
        EXPECT_NE(r.Err.find(", already downloaded: " + s.Name + "\n"), std::string::npos) << r.Err;
    // No "BODY " on stderr means no segment was fetched a second time.
    EXPECT_EQ(r.Err.find("BODY "), std::string::npos) << r.Err;
}

TEST_F(CliNzbAgainstInn, FileWithASegmentTheServerLacksIsNamedAsDamaged)
{
    const cSeries& movie = Posted()[0];
    cNzb nzb;
    // The NZB is built by hand with the poster, a date, the part-1 subject and the group, and
    // segments are added below.
    nzb.Files.push_back({"feeder@test.invalid", 1704103200, movie.Subject(1), {Group}, {}});
    for (int p = 1; p <= movie.Parts; ++p)
        nzb.Files[0].Segments.push_back({p, 50000, Id(movie.Name + "." + std::to_string(p == 2 ? 99 : p))});
    std::string text, error;
    ASSERT_TRUE(WriteNzb(nzb, text, error)) << error;
    const std::string nzbPath = Cli.Root + "gap.nzb";
    std::ofstream(nzbPath, std::ios::binary) << text;

    const auto r = Cli.Run({"nzb", "fetch", "other", nzbPath});
    // The fetch fails with code 1, yet the file is still written under the series name.
    EXPECT_EQ(r.Code, 1);
    const std::string path = Cli.DataDir + "Downloads/" + movie.Name;
    EXPECT_EQ(r.Out, path + "\n") << "saved under its own name";
    EXPECT_NE(r.Err.find("tidora-cli: damaged file " + path + ": part 2: not fetched"), std::string::npos) << r.Err;
    // The saved file keeps the movie's full size despite the missing segment.
    EXPECT_EQ(FileBytes(path).size(), movie.Data.size());
}

TEST_F(CliNzbAgainstInn, MalformedNzbIsRefusedWithItsLineAndReason)
{
    const std::string path = Cli.Root + "bad.nzb";
    std::ofstream(path) << "<?xml version=\"1.0\"?>\n<nzb>\n<file poster=\"x\">\n</file>\n</nzb>\n";
    const auto r = Cli.Run({"nzb", "fetch", "other", path});
    EXPECT_EQ(r.Code, 1);
    // The refusal must name both the line and the reason.
    EXPECT_NE(r.Err.find("is refused: line 3: a <file> without a subject"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out, "");
}
