// The series decoder's guards: a part may not place itself beyond what the
// series can hold, and a decoded file reaches a downloads folder on another
// file system by a copy, or stays in the temp folder when it cannot.

#include "decode/unitCrc32.h"
#include "decode/unitDownloadFile.h"
#include "model/unitAppPaths.h"
#include "support/YEncLines.h"
#include "tasks/unitSeriesDecoder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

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

}  // namespace
