// The PAR2 check: a set made with the par2 tool in the downloads folder,
// whole, with a damaged block, and too damaged to repair (a download noted
// as damaged is whole again only after the first two; the backup a repair
// makes is removed, a file of the user's stays); and a PAR2 file that names
// a file outside the folder, refused before par2 runs.

#include "TaskTestEnv.h"

#include "platform/unitProcess.h"
#include "store/unitDownloadedSeries.h"
#include "support/RandomBytes.h"
#include "tasks/unitTask_Par2.h"

using namespace tasktest;

namespace {
namespace fs = std::filesystem;

void Damage(const std::string& path, const std::vector<size_t>& offsets)
{
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    for (size_t at : offsets) {
        file.seekp(static_cast<std::streamoff>(at));
        file.write("XXXX", 4);
    }
}

struct cPar2Env : cTaskTestEnv {
    cPar2Env()
    {
        AddAccount("srv", 0);
        WriteFile(Downloads() + "data.bin", Data);
        // 20 blocks of 10,000 bytes, 2 recovery blocks.
        const std::string create = "cd '" + Downloads() + "' && par2 create -q -q -s10000 -c2 set.par2 data.bin";
        EXPECT_EQ(std::system(create.c_str()), 0);
    }
    std::string Downloads() const { return Dir + "Downloads/"; }
    std::shared_ptr<cTask_Par2> Check()
    {
        auto task = std::make_shared<cTask_Par2>();
        task->SetTaskInfo("srv", "", true);
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(Downloads())) files.push_back(e.path().string());
        task->SetFiles(files);
        return task;
    }
    std::string LogText()
    {
        std::string text;
        for (const auto& line : Window.LogLines()) text += line.Text + "\n";
        return text;
    }
    const std::string Data = RandomBytes(200000, 9);
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(Par2, SetsAreVerifiedRepairedOrReportedWithTheMissingBlocks)
{
    if (FindInstalledProgram(cTask_Par2::ProgramName).empty()) GTEST_SKIP() << "par2 is not installed";
    const struct {
        const char* what;
        std::vector<size_t> damage;
        ePar2Outcome outcome;
        std::string logged;  // in the communications log
        bool whole;          // data.bin as it was made, afterwards
    } cases[] = {
        {"whole", {}, ePar2Outcome::Verified, "set.par2: verified, all files are correct", true},
        {"one damaged block", {5000}, ePar2Outcome::Repaired, "set.par2: repaired", true},
        {"three damaged blocks", {5000, 25000, 155000}, ePar2Outcome::NotRepairable,
         "set.par2: cannot be repaired, 3 blocks of 20 missing, 1 more recovery block needed", false},
    };
    for (const auto& c : cases) {
        cPar2Env env;
        Damage(env.Downloads() + "data.bin", c.damage);
        const std::string data = env.Downloads() + "data.bin";
        RememberSeriesFiles("<data@x>", {{data, int64_t(env.Data.size()), 0, "part 3: CRC mismatch"}});
        // Named as par2 names its backups, but the user's: par2 takes ".2".
        WriteFile(env.Downloads() + "data.bin.1", "mine");
        auto task = env.Check();
        EXPECT_EQ(env.Run({task}), c.outcome == ePar2Outcome::NotRepairable) << c.what;
        EXPECT_EQ(task->Outcome(), c.outcome) << c.what;
        EXPECT_TRUE(Contains(env.LogText(), c.logged + "\n")) << c.what << "\n" << env.LogText();
        EXPECT_EQ(ReadFile(env.Downloads() + "data.bin") == env.Data, c.whole) << c.what;
        EXPECT_EQ(SeriesState("<data@x>"), c.whole ? eSeriesState::Downloaded : eSeriesState::Damaged) << c.what;
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(env.Downloads())) names.insert(e.path().filename().string());
        EXPECT_EQ(names, (std::set<std::string>{"data.bin", "data.bin.1", "set.par2", "set.vol0+1.par2",
                                                "set.vol1+1.par2"}))
            << c.what;
        EXPECT_EQ(ReadFile(env.Downloads() + "data.bin.1"), "mine") << c.what;
        if (c.outcome == ePar2Outcome::NotRepairable) {
            EXPECT_TRUE(Contains(env.Window.ErrorsText(), c.logged)) << env.Window.ErrorsText();
        }
        // The queue showed the steps' percentages.
        const bool percentages = std::any_of(env.Window.Progress.begin(), env.Window.Progress.end(),
                                             [](auto p) { return p.second == 100 && p.first > 0; });
        EXPECT_TRUE(percentages) << c.what;
    }
}

// A file description packet naming "../evil.bin": a repair would write it
// beside the downloads folder.
TEST(Par2, SetNamingAFileOutsideTheFolderIsRefusedUnrun)
{
    if (FindInstalledProgram(cTask_Par2::ProgramName).empty()) GTEST_SKIP() << "par2 is not installed";
    cPar2Env env;
    std::string packet = std::string("PAR2\0PKT", 8);
    const std::string name = "../evil.bin";
    const uint64_t length = 64 + 56 + 12;
    for (int i = 0; i < 8; ++i) packet += static_cast<char>((length >> (8 * i)) & 0xFF);
    packet += std::string(32, '\1') + std::string("PAR 2.0\0FileDesc", 16) + std::string(56, '\2') + name;
    packet += std::string(length - packet.size(), '\0');
    WriteFile(env.Downloads() + "set.vol9+1.par2", "junk" + packet);
    Damage(env.Downloads() + "data.bin", {5000});
    auto task = env.Check();
    EXPECT_TRUE(env.Run({task}));
    EXPECT_EQ(task->Outcome(), ePar2Outcome::Failed);
    EXPECT_TRUE(Contains(env.Window.ErrorsText(),
                         "set.vol9+1.par2 names a file outside the downloads folder: \"../evil.bin\""))
        << env.Window.ErrorsText();
    EXPECT_NE(ReadFile(env.Downloads() + "data.bin"), env.Data) << "par2 ran";
}
