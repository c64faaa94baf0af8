// The files that downloaded series became: noted as they are decoded with
// their size, CRC and faults, read back after a restart from
// "DownloadedSeries.txt" (lines of the older form too), only files still
// there reported, a damaged file whole again after a check, and ids or
// names that would break the file's lines refused.

#include "model/unitAppPaths.h"
#include "store/unitDownloadedSeries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdlib.h>

namespace {

namespace fs = std::filesystem;

class DownloadedSeries : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (std::string* dir : {&DataDir, &OtherDir}) {
            std::string name = (fs::temp_directory_path() / "tidora-series-XXXXXX").string();
            *dir = std::string(mkdtemp(name.data())) + "/";
        }
        SetAppPaths(DataDir);
        fs::create_directories(AppPaths().DownloadsDir);
    }
    void TearDown() override
    {
        fs::remove_all(DataDir);
        fs::remove_all(OtherDir);
    }
    std::string Touch(const std::string& name)
    {
        const std::string path = AppPaths().DownloadsDir + name;
        std::ofstream(path) << "decoded";
        return path;
    }
    // After a restart the noted files come from the file alone: a look
    // from another data directory makes the next one read it again.
    void Restart()
    {
        SetAppPaths(OtherDir);
        EXPECT_EQ(SeriesState("<1@x>"), eSeriesState::NotDownloaded);
        SetAppPaths(DataDir);
    }
    std::string SeriesFileText()
    {
        std::ifstream in(DataDir + "DownloadedSeries.txt");
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }

    std::string DataDir, OtherDir;
};

// A file noted without size or CRC.
cDownloadedFile Unchecked(const std::string& path) { return {path, -1, 0, {}}; }

TEST_F(DownloadedSeries, NotedFilesComeBackAfterARestart)
{
    const std::string pic = Touch("pic.jpg"), nfo = Touch("pic.nfo");
    EXPECT_EQ(SeriesState("<1@x>"), eSeriesState::NotDownloaded);
    RememberSeriesFiles("<1@x>", {{pic, 7, 0x1234abcd, ""}, {nfo, 7, 0xffffffff, "part 2: CRC mismatch"}});
    EXPECT_EQ(SeriesFiles("<1@x>"), (std::vector<std::string>{pic, nfo}));

    // Another data directory knows nothing of it; back again, the file tells.
    SetAppPaths(OtherDir);
    EXPECT_EQ(SeriesState("<1@x>"), eSeriesState::NotDownloaded);
    SetAppPaths(DataDir);
    EXPECT_EQ(SeriesState("<1@x>"), eSeriesState::Downloaded) << "one of its files came whole";
    EXPECT_EQ(SeriesFiles("<1@x>"), (std::vector<std::string>{pic, nfo}));
    const auto records = SeriesRecords("<1@x>");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Size, 7);
    EXPECT_EQ(records[0].Crc, 0x1234abcdu);
    EXPECT_EQ(records[1].Faults, "part 2: CRC mismatch");
    EXPECT_EQ(SeriesFileText(), "<1@x>\t" + pic + "\t7\t1234abcd\t\n<1@x>\t" + nfo +
                                    "\t7\tffffffff\tpart 2: CRC mismatch\n");
}

// What an earlier version wrote: the id and the path alone.
TEST_F(DownloadedSeries, LinesOfTheOlderFormStillRead)
{
    const std::string pic = Touch("pic.jpg");
    std::ofstream(DataDir + "DownloadedSeries.txt") << "<old@x>\t" << pic << "\n";
    Restart();
    EXPECT_EQ(SeriesState("<old@x>"), eSeriesState::Downloaded);
    EXPECT_EQ(SeriesFiles("<old@x>"), std::vector<std::string>{pic});
    const auto records = SeriesRecords("<old@x>");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Size, -1) << "size and CRC unknown";
    EXPECT_EQ(DownloadFaults(pic, 7), "");
}

// A damaged download stays damaged across a restart, is marked only while
// the file keeps its size, and loses the mark once a check finds it whole.
TEST_F(DownloadedSeries, DamagedFileIsMarkedUntilFoundWhole)
{
    const std::string bin = Touch("firmware v2.bin");
    RememberSeriesFiles("<fw@x>", {{bin, 7, 0x11111111, "part 2: CRC mismatch\tand a\r\nbreak"}});
    Restart();
    EXPECT_EQ(SeriesState("<fw@x>"), eSeriesState::Damaged);
    EXPECT_EQ(SeriesFaults("<fw@x>"), "part 2: CRC mismatch and a  break");
    EXPECT_EQ(DownloadFaults(bin, 7), "part 2: CRC mismatch and a  break");
    EXPECT_EQ(DownloadFaults(bin, 8), "") << "another file under the same name";
    EXPECT_EQ(DownloadFaults(AppPaths().DownloadsDir + "other.bin", 7), "");

    EXPECT_FALSE(NoteDownloadWhole(AppPaths().DownloadsDir + "other.bin", 7, 1));
    EXPECT_TRUE(NoteDownloadWhole(bin, 7, 0x22222222));
    Restart();
    EXPECT_EQ(SeriesState("<fw@x>"), eSeriesState::Downloaded);
    EXPECT_EQ(DownloadFaults(bin, 7), "");
    ASSERT_EQ(SeriesRecords("<fw@x>").size(), 1u) << "the later line replaces the earlier";
    EXPECT_EQ(SeriesRecords("<fw@x>")[0].Crc, 0x22222222u);
}

TEST_F(DownloadedSeries, FilesThatAreGoneAreNotReported)
{
    const std::string pic = Touch("pic.jpg");
    RememberSeriesFiles("<2@x>", {Unchecked(pic)});
    fs::remove(pic);
    EXPECT_EQ(SeriesState("<2@x>"), eSeriesState::Downloaded);
    EXPECT_TRUE(SeriesFiles("<2@x>").empty());
}

TEST_F(DownloadedSeries, IdsAndNamesThatWouldBreakALineAreRefused)
{
    const std::string pic = Touch("pic.jpg");
    RememberSeriesFiles("<bad\tid>", {Unchecked(pic)});
    RememberSeriesFiles("", {Unchecked(pic)});
    RememberSeriesFiles("<3@x>", {Unchecked(AppPaths().DownloadsDir + "two\nlines"), Unchecked(pic)});
    EXPECT_EQ(SeriesState("<bad\tid>"), eSeriesState::NotDownloaded);
    EXPECT_EQ(SeriesState(""), eSeriesState::NotDownloaded);
    EXPECT_EQ(SeriesFiles("<3@x>"), std::vector<std::string>{pic});
    Restart();
    EXPECT_EQ(SeriesFiles("<3@x>"), std::vector<std::string>{pic});
}

} // namespace
