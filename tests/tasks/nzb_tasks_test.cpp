// NZB downloads: series of a group exported as an NZB and fetched back by
// message id (no group selected), a segment the server refuses (the file
// remembered as damaged), a set with PAR2 files repaired after its download
// (whole again, no backups left), and an NZB imported twice.

#include "TaskTestEnv.h"

#include "decode/unitCrc32.h"
#include "decode/unitNzb.h"
#include "platform/unitProcess.h"
#include "store/unitDownloadedSeries.h"
#include "support/DotStuffed.h"
#include "support/FakeNewsServer.h"
#include "support/FakeNntpServer.h"
#include "support/RandomBytes.h"
#include "support/YEncLines.h"
#include "tasks/unitNzbDownload.h"
#include "tasks/unitTask_FetchNzbFile.h"
#include "tasks/unitTask_Par2.h"

#include <cstdio>

using namespace tasktest;

namespace {
namespace fs = std::filesystem;

const std::string Greeting = "200 news.example ready\r\n";

std::string Hex8(uint32_t v)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

// The body of part `part` of `parts` equal parts of the file, in yEnc.
std::string YEncBody(const std::string& name, const std::string& file, int part, int parts)
{
    const size_t step = (file.size() + size_t(parts) - 1) / size_t(parts);
    const size_t begin = step * size_t(part - 1), end = std::min(file.size(), begin + step);
    const std::string data = file.substr(begin, end - begin);
    return "=ybegin part=" + std::to_string(part) + " total=" + std::to_string(parts) +
           " line=128 size=" + std::to_string(file.size()) + " name=" + name + "\r\n=ypart begin=" +
           std::to_string(begin + 1) + " end=" + std::to_string(end) + "\r\n" + YEncLines(data) +
           "=yend size=" + std::to_string(data.size()) + " part=" + std::to_string(part) +
           " pcrc32=" + Hex8(Crc32(data.data(), data.size())) + "\r\n";
}

std::string BodyReply(const std::string& id, const std::string& body)
{
    return "222 0 " + id + "\r\n" + DotStuffed(body) + ".\r\n";
}

// A posted file: its NZB entry and the server's side of fetching it.
struct cPosted {
    std::string Name, Data;
    int Parts = 1;
    std::string Id(int part) const { return "<" + Name + "." + std::to_string(part) + "@x>"; }
    std::string Subject() const { return "\"" + Name + "\" yEnc (1/" + std::to_string(Parts) + ")"; }
    cNzbFile Entry() const
    {
        cNzbFile file{"poster@x", 1700000000, Subject(), {"alt.test"}, {}};
        for (int p = 1; p <= Parts; ++p) file.Segments.push_back({p, 1000, Id(p)});
        return file;
    }
    // BODY for every part; refused: the part the server no longer has.
    void Serve(cNntpScript& script, int refused = 0) const
    {
        for (int p = 1; p <= Parts; ++p) {
            script.expectClient("BODY " + Id(p) + "\r\n");
            if (p == refused) script.serverSends("430 no such article\r\n");
            else script.serverSends(BodyReply(Id(p), YEncBody(Name, Data, p, Parts)));
        }
    }
};

// The scripted server takes one connection: one part after another.
struct cNzbEnv : cTaskTestEnv {
    explicit cNzbEnv(int port, int connections = 1)
    {
        AddAccount("srv", port);
        Subscribe("srv", "alt.test");
        EXPECT_TRUE(OpenServerSettings("srv")->SetConnections(connections));
    }
    std::string Downloads() const { return Dir + "Downloads/"; }
    std::string LogText()
    {
        std::string text;
        for (const auto& line : Window.LogLines()) text += line.Text + "\n";
        return text;
    }
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Headers of the posted files in srv's alt.test, numbered from `first`.
void StoreHeaders(const std::vector<cPosted>& files, int32_t first)
{
    cMailbox store;
    ASSERT_TRUE(store.LoadFile(GroupStorePath("srv", "alt.test")));
    int32_t number = first;
    for (const auto& f : files)
        for (int p = 1; p <= f.Parts; ++p) {
            auto msg = cMessageRef::Adopt(NewMessage(false));
            msg->ArticleNumber = number++;
            msg->Subject = "\"" + f.Name + "\" yEnc (" + std::to_string(p) + "/" + std::to_string(f.Parts) + ")";
            msg->From = "poster@x";
            msg->MessageID = f.Id(p);
            msg->Size = 1000 + p;
            msg->Date = 45000.5;
            ASSERT_TRUE(store.AddMessage(msg.get()));
        }
}

// The file in `parts` parts and the PAR2 files of a set made of it (blocks
// of 1,000 bytes, 12 for recovery), one part each.
std::vector<cPosted> WithPar2Files(const std::string& name, const std::string& data, int parts)
{
    const std::string made = (fs::temp_directory_path() / ("tidora-par2-" + std::to_string(getpid()))).string();
    fs::create_directories(made);
    WriteFile(made + "/" + name, data);
    const std::string create = "cd '" + made + "' && par2 create -q -q -s1000 -c12 -n1 set.par2 " + name;
    std::vector<cPosted> files{{name, data, parts}};
    if (std::system(create.c_str()) == 0)
        for (const auto& e : fs::directory_iterator(made))
            if (e.path().extension() == ".par2")
                files.push_back({e.path().filename().string(), ReadFile(e.path().string()), 1});
    fs::remove_all(made);
    return files;
}

}  // namespace

TEST(NzbTasks, ExportedSeriesAreFetchedBackByIdByteExact)
{
    const std::vector<cPosted> files{{"pic.bin", RandomBytes(25000, 1), 3}, {"doc.bin", RandomBytes(900, 2), 1}};
    cNntpScript script = cNntpScript().serverSends(Greeting);
    for (const auto& f : files) f.Serve(script);
    cFakeNntpServer server(script);
    cNzbEnv env(server.Port());
    StoreHeaders(files, 10);

    cNzb exported;
    std::string error;
    {
        cMailbox store;
        ASSERT_TRUE(store.LoadFile(GroupStorePath("srv", "alt.test")));
        const std::vector<cMessageRef> series{SeriesHeadedBy(store, 10), SeriesHeadedBy(store, 13)};
        ASSERT_TRUE(series[0] && series[1]);
        EXPECT_FALSE(SeriesHeadedBy(store, 11)) << "11 is no series' first record";
        ASSERT_TRUE(SeriesToNzb(store, "alt.test", series, exported, error)) << error;
    }
    ASSERT_EQ(exported.Files.size(), 2u);
    EXPECT_EQ(exported.Files[0].Segments,
              (std::vector<cNzbSegment>{{1, 1001, "<pic.bin.1@x>"}, {2, 1002, "<pic.bin.2@x>"},
                                        {3, 1003, "<pic.bin.3@x>"}}));
    EXPECT_EQ(exported.Files[0].Groups, std::vector<std::string>{"alt.test"});
    EXPECT_EQ(exported.Files[0].Poster, "poster@x");
    std::string text;
    ASSERT_TRUE(WriteNzb(exported, text, error)) << error;
    cNzb imported;
    ASSERT_TRUE(ParseNzb(text, imported, error)) << error;

    const auto tasks = NzbDownloadTasks("srv", imported, true);
    ASSERT_EQ(tasks.size(), 2u);  // no PAR2 file: no check after
    EXPECT_FALSE(env.Run(tasks)) << env.Window.ErrorsText();
    EXPECT_EQ(server.Problems(), "");
    for (const auto& f : files) EXPECT_EQ(ReadFile(env.Downloads() + f.Name), f.Data) << f.Name;
    EXPECT_TRUE(fs::is_empty(env.Dir + "Temp"));
}

// Without PAR2 files a refused segment is the file's fault, reported; the
// file still lands with a hole, and the queue stops.
TEST(NzbTasks, RefusedSegmentIsReportedAndLeavesAHole)
{
    const cPosted file{"gap.bin", RandomBytes(3000, 3), 3};
    cNntpScript script = cNntpScript().serverSends(Greeting);
    file.Serve(script, 2);
    cFakeNntpServer server(script);
    cNzbEnv env(server.Port());
    cNzb nzb;
    nzb.Files = {file.Entry()};
    EXPECT_TRUE(env.Run(NzbDownloadTasks("srv", nzb, true)));
    EXPECT_EQ(server.Problems(), "");
    EXPECT_TRUE(Contains(env.Window.ErrorsText(), "The file '\"gap.bin\" yEnc (1/3)' has faults: part 2: not fetched"))
        << env.Window.ErrorsText();
    EXPECT_EQ(DownloadFaults(env.Downloads() + "gap.bin", 3000), "part 2: not fetched (430 no such article)");
    const std::string got = ReadFile(env.Downloads() + "gap.bin");
    ASSERT_EQ(got.size(), 3000u);
    EXPECT_EQ(got.substr(0, 1000) + got.substr(2000), file.Data.substr(0, 1000) + file.Data.substr(2000));
    EXPECT_EQ(got.substr(1000, 1000), std::string(1000, '\0'));
}

// The whole path: a set posted with PAR2 files, a data segment gone from the
// server, the file repaired by the PAR2 check queued after the downloads.
TEST(NzbTasks, SetWithPar2FilesIsRepairedAfterItsDownload)
{
    if (FindInstalledProgram("par2").empty()) GTEST_SKIP() << "par2 is not installed";
    const std::string data = RandomBytes(30000, 4);
    const std::vector<cPosted> files = WithPar2Files("movie.bin", data, 3);
    ASSERT_EQ(files.size(), 3u);

    cNntpScript script = cNntpScript().serverSends(Greeting);
    for (const auto& f : files) f.Serve(script, f.Name == "movie.bin" ? 2 : 0);
    cFakeNntpServer server(script);
    cNzbEnv env(server.Port());
    cNzb nzb;
    for (const auto& f : files) nzb.Files.push_back(f.Entry());
    const auto tasks = NzbDownloadTasks("srv", nzb, true);
    ASSERT_EQ(tasks.size(), 4u);
    EXPECT_FALSE(env.Run(tasks)) << env.Window.ErrorsText();
    EXPECT_EQ(server.Problems(), "");
    EXPECT_EQ(ReadFile(env.Downloads() + "movie.bin"), data);
    const std::string log = env.LogText();
    EXPECT_TRUE(Contains(log, "part 2: not fetched (430 no such article). Saved damaged: movie.bin (left to the PAR2 check)")) << log;
    EXPECT_TRUE(Contains(log, "set.par2: repaired")) << log;
    // Repaired: no longer damaged, and par2's backup of the damaged file is gone.
    EXPECT_EQ(SeriesState(files[0].Id(1)), eSeriesState::Downloaded);
    EXPECT_EQ(DownloadFaults(env.Downloads() + "movie.bin", int64_t(data.size())), "");
    EXPECT_FALSE(fs::exists(env.Downloads() + "movie.bin.1"));
    EXPECT_TRUE(fs::exists(env.Downloads() + "set.par2"));
    EXPECT_EQ(dynamic_cast<cTask_Par2&>(*tasks.back()).Outcome(), ePar2Outcome::Repaired);
    // The downloads gave their connection back; the check took none.
    EXPECT_EQ(ConnectionRegistry().Count(), 0);
}

// What a user of a provider does: an NZB set over three connections. The
// parts come out of order; one connection drops in the middle of a part,
// which is fetched again; a part the server lost is repaired by the PAR2
// check, and the set is whole.
TEST(NzbTasks, SetOverSeveralConnectionsIsFetchedWholeAndVerified)
{
    if (FindInstalledProgram("par2").empty()) GTEST_SKIP() << "par2 is not installed";
    const std::string data = RandomBytes(30000, 5);
    const std::vector<cPosted> posted = WithPar2Files("movie.bin", data, 24);
    ASSERT_EQ(posted.size(), 3u);
    // The fake server knows articles by number, as <number@x>.
    std::map<int32_t, std::string> bodies;
    cNzb nzb;
    int32_t number = 1;
    for (const auto& f : posted) {
        cNzbFile entry = f.Entry();
        for (auto& segment : entry.Segments) {
            segment.MessageID = "<" + std::to_string(number) + "@x>";
            bodies[number++] = YEncBody(f.Name, f.Data, segment.Number, f.Parts);
        }
        nzb.Files.push_back(entry);
    }
    bodies.erase(9);
    cFakeNewsServer server("alt.test", bodies);
    server.DelayBodies(200);
    server.DropOnce(5);
    cNzbEnv env(server.Port(), 3);

    const auto tasks = NzbDownloadTasks("srv", nzb, true);
    ASSERT_EQ(tasks.size(), 4u);
    EXPECT_FALSE(env.Run(tasks)) << env.Window.ErrorsText();
    EXPECT_EQ(ReadFile(env.Downloads() + "movie.bin"), data);
    EXPECT_EQ(dynamic_cast<cTask_Par2&>(*tasks.back()).Outcome(), ePar2Outcome::Repaired);
    EXPECT_EQ(server.Asked(5), 2) << "the dropped part is asked for again";
    EXPECT_GE(server.MostAtOnce(), 2);
    std::set<int> connections;
    for (const auto& [n, by] : server.Served()) connections.insert(by.begin(), by.end());
    EXPECT_GE(connections.size(), 2u) << "parts came over several connections";
    const std::string log = env.LogText();
    EXPECT_TRUE(Contains(log, "part 9: not fetched (430 No such article)")) << log;
    EXPECT_TRUE(Contains(log, "(left to the PAR2 check)")) << log;
    EXPECT_TRUE(fs::is_empty(env.Dir + "Temp"));
}

// An NZB imported again fetches nothing that is still in the downloads
// folder as it came; a file changed since is fetched again (under a new
// name: the changed one stays).
TEST(NzbTasks, FileDownloadedWholeIsSkippedUntilItChanges)
{
    const cPosted song{"song.ogg", RandomBytes(5000, 6), 2};
    cNzb nzb;
    nzb.Files = {song.Entry()};
    std::map<int32_t, std::string> bodies;  // the server knows <n@x>
    for (auto& segment : nzb.Files[0].Segments) {
        segment.MessageID = "<" + std::to_string(segment.Number) + "@x>";
        bodies[segment.Number] = YEncBody(song.Name, song.Data, segment.Number, song.Parts);
    }
    cFakeNewsServer server("alt.test", bodies);
    cNzbEnv env(server.Port());
    const auto bodiesAsked = [&] { return server.Asked(1) + server.Asked(2); };

    EXPECT_FALSE(env.Run(NzbDownloadTasks("srv", nzb, true))) << env.Window.ErrorsText();
    EXPECT_EQ(bodiesAsked(), 2);
    EXPECT_FALSE(env.Run(NzbDownloadTasks("srv", nzb, true))) << env.Window.ErrorsText();
    EXPECT_EQ(bodiesAsked(), 2) << "no BODY the second time";
    EXPECT_TRUE(Contains(env.LogText(), "Skipped '\"song.ogg\" yEnc (1/2)', already downloaded: song.ogg\n"))
        << env.LogText();
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(env.Downloads())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"song.ogg"});

    std::string changed = song.Data;
    changed[100] = char(changed[100] ^ 1);
    WriteFile(env.Downloads() + "song.ogg", changed);
    EXPECT_FALSE(env.Run(NzbDownloadTasks("srv", nzb, true))) << env.Window.ErrorsText();
    EXPECT_EQ(bodiesAsked(), 4);
    EXPECT_EQ(ReadFile(env.Downloads() + "song (1).ogg"), song.Data);
    EXPECT_EQ(ReadFile(env.Downloads() + "song.ogg"), changed);
}
