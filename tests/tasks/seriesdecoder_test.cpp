// The series decoder: parts decoded as they arrive, in chunks of any size,
// give the files the whole joined text gave; a part may not place itself
// beyond what the series can hold; a decoded file reaches a downloads folder
// on another file system by a copy, or stays in the temp folder when it
// cannot.

#include "decode/UUCode.h"
#include "decode/unitCrc32.h"
#include "decode/unitDownloadFile.h"
#include "model/unitAppPaths.h"
#include "support/UUReference.h"
#include "support/YEncLines.h"
#include "tasks/unitSeriesDecoder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

namespace {

std::string Hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

// A yEnc part whose =ypart line says it starts at `offset` (from 0).
std::string PartText(std::string_view piece, int part, int total, uint64_t offset, uint64_t fileSize)
{
    return "=ybegin part=" + std::to_string(part) + " total=" + std::to_string(total) +
           " line=128 size=" + std::to_string(fileSize) + " name=series.bin\r\n=ypart begin=" +
           std::to_string(offset + 1) + " end=" + std::to_string(offset + piece.size()) + "\r\n" +
           YEncLines(piece) + "=yend size=" + std::to_string(piece.size()) + " part=" + std::to_string(part) +
           " pcrc32=" + Hex(Crc32(piece.data(), piece.size())) + "\r\n";
}

std::string Bytes(size_t n, unsigned seed)
{
    std::string data(n, '\0');
    for (size_t i = 0; i < n; ++i) data[i] = static_cast<char>((i * 131 + seed) >> 3);
    return data;
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// One part as it reaches the decoder: its number and body, or no body when
// it was never fetched.
struct cArrival {
    int Part;
    std::string Body;
    bool Fetched = true;
};

// The lines of the file uuencoded, without their breaks.
std::vector<std::string> UULines(const std::string& data, const std::string& name)
{
    std::istringstream in(data);
    std::ostringstream out;
    TUUCode().EncodeStream(in, out, name);
    std::vector<std::string> lines;
    std::istringstream text(out.str());
    for (std::string line; std::getline(text, line);) lines.push_back(line.substr(0, line.find('\r')));
    return lines;
}

// Lines [from, to) as a body arrives: CR LF between them, none after the last.
std::string Body(const std::vector<std::string>& lines, size_t from, size_t to)
{
    std::string body;
    for (size_t i = from; i < to && i < lines.size(); ++i) body += (i > from ? "\r\n" : "") + lines[i];
    return body;
}

// The uuencoded file in the text parts as the whole joined text gives it:
// every fetched body but the yEnc ones, each ended by CR LF unless the text
// so far ends so, decoded by the rules.
std::string JoinedDecode(const std::vector<cArrival>& arrivals, std::string& name)
{
    std::string joined;
    for (const cArrival& a : arrivals) {
        if (!a.Fetched || a.Body.find("=ybegin ") != std::string::npos) continue;
        joined += a.Body;
        if (!joined.ends_with("\r\n")) joined += "\r\n";
    }
    name.clear();
    return ReferenceSeriesDecode(joined, name);
}

int FailWithExdev(const char*, const char*)
{
    errno = EXDEV;
    return -1;
}

class SeriesDecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tidora-series-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Root = pattern;
        SetAppPaths(Root.string());
        fs::create_directories(Root / "Downloads");
        fs::create_directories(Root / "Temp");
    }
    void TearDown() override
    {
        LinkFileForDownloads = &::link;
        fs::remove_all(Root);
    }

    // Feeds the parts in order (empty text: never fetched); the problems of
    // every part and of the end, and the files delivered.
    cSeriesDecoder::cResult Decode(const std::vector<std::string>& parts, uint64_t sizeBound,
                                   std::vector<std::string>& problems)
    {
        cSeriesDecoder decoder(Joined().string(), sizeBound);
        int missing = 0;
        for (size_t i = 0; i < parts.size(); ++i) {
            decoder.BeginPart(static_cast<int>(i + 1)) << parts[i];
            if (parts[i].empty()) ++missing;
            const std::string problem = decoder.EndPart(!parts[i].empty());
            if (!problem.empty()) problems.push_back(problem);
        }
        cSeriesDecoder::cResult result = decoder.Finish(missing);
        problems.insert(problems.end(), result.Problems.begin(), result.Problems.end());
        return result;
    }

    // Feeds the parts in the order given, each in chunks of `chunk` bytes as
    // the socket hands them over; the files delivered, by name, with their
    // bytes (and removed again).
    std::vector<std::pair<std::string, std::string>> DecodeAsTheyArrive(const std::vector<cArrival>& arrivals,
                                                                        size_t chunk,
                                                                        std::vector<std::string>& problems)
    {
        uint64_t bytes = 0;
        for (const cArrival& a : arrivals) bytes += a.Body.size();
        cSeriesDecoder decoder(Joined().string(),
                               cSeriesDecoder::SizeBound(std::vector<int64_t>(arrivals.size(), 1), int64_t(bytes)));
        int missing = 0;
        for (const cArrival& a : arrivals) {
            std::ostream& out = decoder.BeginPart(a.Part);
            for (size_t at = 0; at < a.Body.size(); at += chunk)
                out.write(a.Body.data() + at, std::streamsize(std::min(chunk, a.Body.size() - at)));
            missing += !a.Fetched;
            if (std::string problem = decoder.EndPart(a.Fetched); !problem.empty()) problems.push_back(problem);
        }
        const cSeriesDecoder::cResult result = decoder.Finish(missing);
        problems.insert(problems.end(), result.Problems.begin(), result.Problems.end());
        std::vector<std::pair<std::string, std::string>> files;
        for (const std::string& path : result.Files) {
            files.emplace_back(fs::path(path).filename().string(), Read(path));
            fs::remove(path);
        }
        return files;
    }

    fs::path Joined() const { return Root / "Temp" / "joined.tmp"; }

    std::vector<fs::path> FilesIn(const fs::path& dir) const
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
        return files;
    }

    fs::path Root;
};

TEST(SeriesSizeBound, FollowsTheOverviewBytesOfThePartsSeen)
{
    constexpr uint64_t Slack = uint64_t(1) << 20;
    // Twice the average part for every part announced, plus the slack.
    EXPECT_EQ(cSeriesDecoder::SizeBound({10, 11, 12}, 3000), 2 * 1000 * 3 + Slack);
    EXPECT_EQ(cSeriesDecoder::SizeBound({10, -1, -1, -1}, 1000), 2 * 1000 * 4 + Slack);
    EXPECT_EQ(cSeriesDecoder::SizeBound({-1, -1}, 5000), Slack);
    EXPECT_EQ(cSeriesDecoder::SizeBound({10}, 0), Slack);
}

// Part 2 claims to start 1 TB into a file of 2 TB: refused with a clear
// problem, and no file anywhere grows past what the parts carried.
TEST_F(SeriesDecoderTest, PartBeyondTheSeriesSizeIsRefusedAndMakesNoHugeFile)
{
    const std::string first = Bytes(1000, 1);
    std::vector<std::string> problems;
    const auto result = Decode({PartText(first, 1, 2, 0, 2000),
                                PartText(Bytes(1000, 2), 2, 2, uint64_t(1) << 40, uint64_t(1) << 41)},
                               cSeriesDecoder::SizeBound({10, 11}, 2400), problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind("part 2: the =ypart offset 1099511627776 lies beyond the series' size", 0), 0u)
        << problems[0];
    ASSERT_EQ(result.Files.size(), 1u);
    EXPECT_EQ(Read(result.Files[0]), first);
    for (const auto& entry : fs::recursive_directory_iterator(Root)) {
        if (entry.is_regular_file()) {
            EXPECT_LE(entry.file_size(), 2000u) << entry.path();
        }
    }
}

// The work file may hold the user's private mail: only its owner reads it.
TEST_F(SeriesDecoderTest, TheWorkFileIsTheOwnersAlone)
{
    cSeriesDecoder decoder(Joined().string(), cSeriesDecoder::SizeBound({1}, 3200));
    decoder.BeginPart(1) << PartText(Bytes(3000, 8), 1, 1, 0, 3000);
    EXPECT_EQ(decoder.EndPart(true), "");
    std::vector<fs::path> work = FilesIn(Root / "Temp");
    std::erase(work, Joined());
    ASSERT_EQ(work.size(), 1u);
    EXPECT_EQ(fs::status(work[0]).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// Byte counts that fall short (a series past 2 GB saturates them) still
// let each part in at the place the parts before it could fill.
TEST_F(SeriesDecoderTest, PartsInOrderAreTakenWhereTheByteCountsFallShort)
{
    const size_t each = 600000;
    std::string data;
    std::vector<std::string> parts;
    for (int p = 0; p < 4; ++p) {
        const std::string piece = Bytes(each, unsigned(p));
        parts.push_back(PartText(piece, p + 1, 4, p * each, 4 * each));
        data += piece;
    }
    std::vector<std::string> problems;
    const auto result = Decode(parts, cSeriesDecoder::SizeBound({1, 2, 3, 4}, 0), problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    ASSERT_EQ(result.Files.size(), 1u);
    EXPECT_EQ(Read(result.Files[0]), data);
}

// The downloads folder on another file system: the link fails with EXDEV,
// so the file is copied there and the temporary goes.
TEST_F(SeriesDecoderTest, AnotherFileSystemGetsACopyAndTheTemporaryGoes)
{
    LinkFileForDownloads = &FailWithExdev;
    const std::string a = Bytes(3000, 5), b = Bytes(2000, 6);
    std::vector<std::string> problems;
    const auto result = Decode({PartText(a, 1, 2, 0, 5000), PartText(b, 2, 2, 3000, 5000)},
                               cSeriesDecoder::SizeBound({1, 2}, 5500), problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    ASSERT_EQ(result.Files.size(), 1u);
    EXPECT_EQ(fs::path(result.Files[0]), Root / "Downloads" / "series.bin");
    EXPECT_EQ(Read(result.Files[0]), a + b);
    EXPECT_EQ(FilesIn(Root / "Temp"), std::vector<fs::path>{Joined()});
}

// When the copy cannot be made either, the decoded file stays in the temp
// folder and the error says where.
TEST_F(SeriesDecoderTest, FileThatCannotBePlacedStaysInTempAndIsNamed)
{
    LinkFileForDownloads = &FailWithExdev;
    fs::remove_all(Root / "Downloads");
    const std::string a = Bytes(3000, 7);
    std::vector<std::string> problems;
    try {
        Decode({PartText(a, 1, 1, 0, 3000)}, cSeriesDecoder::SizeBound({1}, 3200), problems);
        FAIL() << "the series was reported as placed";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        const size_t at = message.find("the decoded file is kept as \"");
        ASSERT_NE(at, std::string::npos) << message;
        const std::string kept = message.substr(at + 29, message.size() - at - 30);
        EXPECT_EQ(fs::path(kept).parent_path(), Root / "Temp");
        EXPECT_EQ(Read(kept), a);
    }
}

// Decoded as they arrive, in chunks of any size, the parts give the files
// the whole joined text gave: the uuencoded file as the rules decode the
// joined text parts (yEnc parts, with what precedes their =ybegin line, are
// no part of that text), the yEnc file from the parts at their offsets.
TEST_F(SeriesDecoderTest, PartsDecodedAsTheyArriveGiveTheFilesOfTheJoinedText)
{
    const std::string pic = Bytes(20000, 3);
    const std::vector<std::string> lines = UULines(pic, "pic.jpg");
    const size_t quarter = lines.size() / 4;
    auto uuPart = [&](int p) {  // parts 2 to 4 carry the clutter posters put in front
        const std::string clutter =
            p == 1 ? "" : "section " + std::to_string(p) + " of 4\r\n\r\n--- cut here ---\r\n";
        return cArrival{p, clutter + Body(lines, size_t(p - 1) * quarter, p == 4 ? lines.size() : size_t(p) * quarter)};
    };
    std::vector<cArrival> uu = {uuPart(1), uuPart(2), uuPart(3), uuPart(4)};
    std::vector<cArrival> damaged = uu;
    damaged[1].Body[damaged[1].Body.rfind("\r\nM") + 5] = 'a';             // outside the alphabet
    damaged[1].Body.erase(damaged[1].Body.find("\r\nM", 200) + 10, 30);  // a line cut short
    damaged[2].Body.replace(damaged[2].Body.find("\r\nM", 300), 2, "\r");  // lines that end at CR
    damaged[2].Body.replace(damaged[2].Body.find("\r\nM", 900), 2, "\n");  // ... or at LF

    const std::string data = Bytes(30000, 5);
    auto yPart = [&](int p) {
        const std::string piece = data.substr(size_t(p - 1) * 10000, 10000);
        return cArrival{p, PartText(piece, p, 3, uint64_t(p - 1) * 10000, data.size())};
    };
    cArrival wrongCrc = yPart(3);
    wrongCrc.Body.replace(wrongCrc.Body.find("pcrc32=") + 7, 8, "00000000");
    cArrival withPreamble = yPart(1);
    withPreamble.Body = "Posted with care\r\n" + withPreamble.Body;
    // uuencoded lines before =ybegin: text that is no uuencoded file
    cArrival uuBeforeYEnc = yPart(1);
    uuBeforeYEnc.Body = "begin 644 stray.bin\r\n" + Body(lines, 1, 40) + "\r\n" + uuBeforeYEnc.Body;
    // More bytes than its =ypart range: only the range is written.
    cArrival overlong{2, PartText(data.substr(10000, 10000) + Bytes(100, 8), 2, 3, 10000, data.size())};
    overlong.Body.replace(overlong.Body.find("end=20100"), 9, "end=20000");
    std::string holed = data;
    std::fill(holed.begin() + 10000, holed.begin() + 20000, '\0');

    // More than the write block of uuencoded bytes, then a part whose
    // uuencoded lines before its =ybegin line push the work file past it.
    const std::string big = Bytes(1100000, 9);
    const std::vector<std::string> bigLines = UULines(big, "big.bin");
    const size_t bigData = 1040000 / 45 + 1;  // the begin line and the lines of the first part
    const std::string tail = data.substr(0, 5000);
    const cArrival yEncAfterUU{2, Body(bigLines, bigData, bigData + 500) + "\r\n=ybegin line=128 size=5000 name=series.bin\r\n" +
                                      YEncLines(tail) + "=yend size=5000\r\n"};

    struct cCase {
        const char* What;
        std::vector<cArrival> Arrivals;
        std::string YEncFile;  // the yEnc file's bytes; empty: none
        std::vector<std::string> Problems;
    };
    const std::vector<cCase> cases = {
        {"uuencoded parts", uu, "", {}},
        {"uuencoded parts with bad lines", damaged, "", {}},
        {"a uuencoded part missing", {uu[0], uu[1], {3, "", false}, uu[3]}, "", {}},
        {"uuencoded parts out of order", {uu[0], uu[2], uu[1], uu[3]}, "", {}},
        {"yEnc parts", {yPart(1), yPart(2), yPart(3)}, data, {}},
        {"yEnc parts out of order", {yPart(3), yPart(1), yPart(2)}, data, {}},
        {"yEnc with text first, a part missing, a CRC wrong", {withPreamble, {2, "", false}, wrongCrc}, holed,
         {"part 3: CRC mismatch"}},
        {"yEnc part longer than its range, last", {yPart(1), yPart(3), overlong}, data, {"part 2: size mismatch"}},
        {"yEnc after uuencoded lines", {uuBeforeYEnc, yPart(2), yPart(3)}, data, {}},
        {"uuencoded text past a write block, then yEnc", {{1, Body(bigLines, 0, bigData)}, yEncAfterUU}, tail,
         {"part 1: no =ybegin line"}},
    };
    for (const cCase& c : cases) {
        std::string name;
        const std::string uuFile = JoinedDecode(c.Arrivals, name);
        std::vector<std::pair<std::string, std::string>> expected;
        if (!c.YEncFile.empty()) expected.emplace_back("series.bin", c.YEncFile);
        if (!name.empty()) expected.emplace_back(name, uuFile);
        ASSERT_FALSE(expected.empty()) << c.What;
        for (size_t chunk : {size_t(3), size_t(4096), size_t(1) << 20}) {
            std::vector<std::string> problems;
            const auto files = DecodeAsTheyArrive(c.Arrivals, chunk, problems);
            EXPECT_EQ(files, expected) << c.What << ", chunks of " << chunk;
            EXPECT_EQ(problems, c.Problems) << c.What << ", chunks of " << chunk;
        }
    }
    // The cases show what they mean to.
    std::string name;
    EXPECT_EQ(JoinedDecode(uu, name), pic);
    EXPECT_EQ(name, "pic.jpg");
    EXPECT_NE(JoinedDecode(cases[1].Arrivals, name), pic);
    EXPECT_EQ(JoinedDecode(cases.back().Arrivals, name), big.substr(0, (bigData - 1) * 45));
}

}  // namespace
