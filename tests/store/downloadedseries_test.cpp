// The files that downloaded series became: noted as they are decoded, read
// back after a restart from "DownloadedSeries.txt", only files still there
// reported, and ids or names that would break the file's lines refused.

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

    std::string DataDir, OtherDir;
};

TEST_F(DownloadedSeries, NotedFilesComeBackAfterARestart)
{
    const std::string pic = Touch("pic.jpg"), nfo = Touch("pic.nfo");
    EXPECT_FALSE(SeriesDownloaded("<1@x>"));
    RememberSeriesFiles("<1@x>", {pic, nfo});
    EXPECT_EQ(SeriesFiles("<1@x>"), (std::vector<std::string>{pic, nfo}));

    // Another data directory knows nothing of it; back again, the file tells.
    SetAppPaths(OtherDir);
    EXPECT_FALSE(SeriesDownloaded("<1@x>"));
    SetAppPaths(DataDir);
    EXPECT_TRUE(SeriesDownloaded("<1@x>"));
    EXPECT_EQ(SeriesFiles("<1@x>"), (std::vector<std::string>{pic, nfo}));
    std::ifstream in(DataDir + "DownloadedSeries.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "<1@x>\t" + pic + "\n<1@x>\t" + nfo + "\n");
}

TEST_F(DownloadedSeries, FilesThatAreGoneAreNotReported)
{
    const std::string pic = Touch("pic.jpg");
    RememberSeriesFiles("<2@x>", {pic});
    fs::remove(pic);
    EXPECT_TRUE(SeriesDownloaded("<2@x>"));
    EXPECT_TRUE(SeriesFiles("<2@x>").empty());
}

TEST_F(DownloadedSeries, IdsAndNamesThatWouldBreakALineAreRefused)
{
    const std::string pic = Touch("pic.jpg");
    RememberSeriesFiles("<bad\tid>", {pic});
    RememberSeriesFiles("", {pic});
    RememberSeriesFiles("<3@x>", {AppPaths().DownloadsDir + "two\nlines", pic});
    EXPECT_FALSE(SeriesDownloaded("<bad\tid>"));
    EXPECT_FALSE(SeriesDownloaded(""));
    EXPECT_EQ(SeriesFiles("<3@x>"), std::vector<std::string>{pic});
    SetAppPaths(OtherDir);
    SetAppPaths(DataDir);
    EXPECT_EQ(SeriesFiles("<3@x>"), std::vector<std::string>{pic});
}

} // namespace
