// The body fetch: one article parsed and stored, and binary series joined
// and decoded (uuencoded and yEnc), with refused, missing and damaged parts;
// a series saved with faults remembered as damaged.

#include "TaskTestEnv.h"

#include "decode/UUCode.h"
#include "decode/unitCrc32.h"
#include "store/unitDownloadedSeries.h"
#include "support/DotStuffed.h"
#include "support/FakeNewsServer.h"
#include "support/FakeNntpServer.h"
#include "support/RandomBytes.h"
#include "support/YEncLines.h"
#include "tasks/unitArticleListener.h"
#include "tasks/unitTask_FetchBody.h"

#include <cstdio>
#include <thread>

using namespace tasktest;

namespace {
namespace fs = std::filesystem;

const std::string Greeting = "200 news.example ready\r\n";

// A script for the greeting and the selection of alt.test. Every fetch in this file starts this
// way. In the 211 reply, the group holds 100 articles, numbered 1 to 100.
cNntpScript Selected()
{
    return cNntpScript().serverSends(Greeting).expectClient("GROUP alt.test\r\n").serverSends(
        "211 100 1 100 alt.test\r\n");
}

// A reply carrying text (lines ended by CR LF) as the article or body.
std::string Reply(const std::string& code, int number, const std::string& text)
{
    // The status line carries the number and the message ID "<number@x>", the same ID that
    // StoredHeader gives the record. For example, Reply("220", 5, text) starts "220 5 <5@x>\r\n".
    // Then follows the dot-stuffed text and the terminating ".\r\n".
    return code + " " + std::to_string(number) + " <" + std::to_string(number) + "@x>\r\n" +
           DotStuffed(text) + ".\r\n";
}

// Eight lowercase hex digits, zero-padded, as the =yend line carries CRCs. For example, 0x1a2b
// gives "00001a2b". The buffer's ninth byte holds the terminator.
std::string Hex8(uint32_t v)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

// One part of a yEnc series: bytes [begin, end) of the file.
std::string YEncPart(const std::string& name, const std::string& file, size_t begin, size_t end,
                     int part, int total, bool wrongWholeCrc = false)
{
    const std::string data = file.substr(begin, end - begin);
    // size is the whole file's length. =ypart counts from 1 and includes its end, so the bytes [0,
    // 120000) are written as begin=1 end=120000.
    std::string out = "=ybegin part=" + std::to_string(part) + " total=" + std::to_string(total) +
                      " line=128 size=" + std::to_string(file.size()) + " name=" + name + "\r\n" +
                      "=ypart begin=" + std::to_string(begin + 1) + " end=" + std::to_string(end) + "\r\n";
    out += YEncLines(data);
    // pcrc32 covers this part's bytes and crc32 covers the whole file. wrongWholeCrc flips the
    // lowest bit of the whole-file CRC only, so every part still checks out and only the
    // whole-file check fails.
    return out + "=yend size=" + std::to_string(data.size()) + " part=" + std::to_string(part) +
           " pcrc32=" + Hex8(Crc32(data.data(), data.size())) +
           " crc32=" + Hex8(Crc32(file.data(), file.size()) ^ (wrongWholeCrc ? 1u : 0u)) + "\r\n";
}

// The file uuencoded and cut into parts, with the lines old posts carry
// between them.
std::vector<std::string> UUParts(const std::string& name, const std::string& file, int parts)
{
    std::istringstream in(file);
    std::ostringstream out;
    TUUCode().EncodeStream(in, out, name);
    std::vector<std::string> lines;
    std::istringstream text(out.str());
    for (std::string line; std::getline(text, line);) lines.push_back(line + "\n");
    std::vector<std::string> result(static_cast<size_t>(parts));
    // per is the number of lines per part, rounded up. For example, 10 lines in 3 parts gives per
    // = 4, and the parts get 4, 4 and 2 lines.
    const size_t per = (lines.size() + size_t(parts) - 1) / size_t(parts);
    for (size_t i = 0; i < lines.size(); ++i) result[i / per] += lines[i];
    // Parts after the first get a "section N of M" header and a cut line before their data, and
    // every part but the last gets a cut line after it. The decoder has to pass over these lines.
    for (int p = 1; p < parts; ++p)
        result[size_t(p)] = "section " + std::to_string(p + 1) + " of " + std::to_string(parts) +
                            " of file " + name + "\r\n\r\n--- cut here ---\r\n" + result[size_t(p)];
    for (int p = 0; p + 1 < parts; ++p) result[size_t(p)] += "--- cut here ---\r\n";
    return result;
}

cMessageRef SeriesRecord(const std::string& subject, std::vector<int64_t> parts, int32_t size)
{
    auto msg = cMessageRef::Adopt(NewMessage(false));
    msg->Subject = subject;
    // A negative part number, used below as -1 for a part never seen, cannot serve as the record's
    // article number, so 1 is used instead.
    msg->ArticleNumber = parts.front() < 0 ? 1 : parts.front();
    msg->SeriesParts = std::move(parts);
    msg->Size = size;
    return msg;
}

std::shared_ptr<cTask_FetchBody> FetchBody(cMessage* msg)
{
    auto task = std::make_shared<cTask_FetchBody>();
    task->SetTaskInfo("srv", "alt.test", true);
    task->SetMessage(msg);
    return task;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

bool HasStatus(cRecordingTasksWindow& window, const std::string& text)
{
    const auto statuses = window.StatusTexts();
    return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
}

// Sorted, so that comparisons do not depend on the order the directory lists its entries.
std::vector<std::string> DirEntries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Records each fetched message as "server/group/number" and counts the download notifications, so
// tests can check both exactly.
class cListener : public cArticleListener {
public:
    void OnMessageFetched(const std::string& server, const std::string& group, cMessage* msg) override
    {
        Fetched.push_back(server + "/" + group + "/" + std::to_string(msg->ArticleNumber));
    }
    void OnDownloadsChanged() override { ++DownloadsChanged; }
    std::vector<std::string> Fetched;
    int DownloadsChanged = 0;
};

struct cBodyEnv : cTaskTestEnv {
    explicit cBodyEnv(int port)
    {
        AddAccount("srv", port);
        Subscribe("srv", "alt.test");
        SetArticleListener(&Listener);
    }
    // The listener is unset before the Listener member is destroyed, which happens after this body
    // runs. Without this step the environment would keep a pointer to a destroyed object.
    ~cBodyEnv() { SetArticleListener(nullptr); }

    // The header record of article number, stored and read back as the
    // list has it.
    cMessageRef StoredHeader(int32_t number, int32_t size)
    {
        cMailbox store;
        EXPECT_TRUE(store.LoadFile(GroupStorePath("srv", "alt.test")));
        auto msg = cMessageRef::Adopt(NewMessage(false));
        msg->ArticleNumber = number;
        msg->Subject = "Holiday";
        msg->MessageID = "<" + std::to_string(number) + "@x>";
        msg->Size = size;
        EXPECT_TRUE(store.AddMessage(msg.get()));
        return msg;
    }
    std::string Downloads() const { return Dir + "Downloads/"; }

    cListener Listener;
};

// The header lines and the body are separated by the empty CR LF line. The uuencoded picture is
// appended after the body.
const std::string Article =
    "From: Ann <ann@example.org>\r\nSubject: Holiday\r\nNewsgroups: alt.test\r\n"
    "Message-ID: <5@x>\r\n\r\nHere is the picture.\r\n\r\n";

std::string ArticleWithPicture(std::string& picture)
{
    // 1500 random bytes from seed 7, returned through picture so the test can compare the decoded
    // file with it.
    picture = RandomBytes(1500, 7);
    std::istringstream in(picture);
    std::ostringstream out;
    TUUCode().EncodeStream(in, out, "beach.jpg");
    return Article + out.str();
}
}  // namespace

TEST(FetchBody, OneArticleIsParsedStoredAndShown)
{
    std::string picture;
    const std::string text = ArticleWithPicture(picture);
    cFakeNntpServer server(Selected().expectClient("ARTICLE 5\r\n").serverSends(Reply("220", 5, text)));
    cBodyEnv env(server.Port());
    cMessageRef msg = env.StoredHeader(5, 3000);
    auto task = FetchBody(msg.get());
    EXPECT_FALSE(env.Run({task}));
    EXPECT_EQ(server.Problems(), "");
    EXPECT_EQ(env.Window.ErrorsText(), "");

    for (const char* status : {"Fetching message #5...", "Parsing message...", "Storing...", "Message fetched"})
        EXPECT_TRUE(HasStatus(env.Window, status)) << status;
    const auto statuses = env.Window.StatusTexts();
    const auto fetched = std::find_if(statuses.begin(), statuses.end(),
                                      [](const std::string& s) { return s.rfind("Fetched ", 0) == 0; });
    ASSERT_NE(fetched, statuses.end());
    // The header record's size of 3000 bytes shows as 3000 / 1024 = 2.93 KB.
    EXPECT_TRUE(Contains(*fetched, " out of 2.93 KB...")) << *fetched;

    // The shared record holds the article and its attachment.
    EXPECT_EQ(msg->HasBody, 1);
    EXPECT_EQ(msg->HasAttachments, 1);
    ASSERT_TRUE(msg->HasLists());
    EXPECT_EQ(msg->Body->front(), "Here is the picture.");
    EXPECT_EQ(ReadFile(env.Downloads() + "beach.jpg"), picture);
    EXPECT_EQ(env.Listener.Fetched, std::vector<std::string>{"srv/alt.test/5"});
    EXPECT_EQ(env.Listener.DownloadsChanged, 1);
    // Stored anew: one live record, with its body.
    const auto stored = StoredRecords(GroupStorePath("srv", "alt.test"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->HasBody, 1);
    // The Temp directory must be empty, so the fetch may leave no working files behind.
    EXPECT_TRUE(DirEntries(env.Dir + "Temp").empty());
}

TEST(FetchBody, ExpiredArticleIsReportedAndNothingStored)
{
    cFakeNntpServer server(
        Selected().expectClient("ARTICLE 5\r\n").serverSends("423 No such article in group\r\n"));
    cBodyEnv env(server.Port());
    cMessageRef msg = env.StoredHeader(5, 3000);
    // Run yields true here, where the task reported an error. It yields false in the clean runs.
    EXPECT_TRUE(env.Run({FetchBody(msg.get())}));
    EXPECT_EQ(server.Problems(), "");
    EXPECT_TRUE(Contains(env.Window.ErrorsText(), "\r\n423 No such article in group (2)\r\n"))
        << env.Window.ErrorsText();
    EXPECT_TRUE(Contains(env.Window.ErrorsText(), "  Task: Fetch body\r\n"));
    EXPECT_EQ(msg->HasBody, 0);
    const auto stored = StoredRecords(GroupStorePath("srv", "alt.test"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->HasBody, 0);
    EXPECT_TRUE(env.Listener.Fetched.empty());
    EXPECT_TRUE(DirEntries(env.Dir + "Temp").empty());
}

TEST(FetchBody, UUSeriesIsJoinedAndDecodedTwiceUnderTwoNames)
{
    const std::string file = RandomBytes(20000, 3);
    const auto parts = UUParts("pic.jpg", file, 3);
    cNntpScript script = Selected();
    // Two rounds of BODY 10 to 12, one for each task. Neither round has a GROUP before it.
    for (int round = 0; round < 2; ++round)
        for (int p = 0; p < 3; ++p)
            script.expectClient("BODY " + std::to_string(10 + p) + "\r\n")
                .serverSends(Reply("222", 10 + p, parts[size_t(p)]));
    cFakeNntpServer server(script);
    cBodyEnv env(server.Port());
    // The connection stays with the main window, so the second fetch sends
    // no GROUP.
    env.MainWindow.Server = "srv";
    cMessageRef series = SeriesRecord("pic.jpg (1/3)", {10, 11, 12}, 30000);
    series->MessageID = "<pic@example.org>";
    auto first = FetchBody(series.get());
    auto second = FetchBody(series.get());
    EXPECT_FALSE(env.Run({first, second}));
    // The main window's claim on the connection is dropped and the connection released after the
    // run, so no connection to the server outlives the test.
    env.MainWindow.Server.clear();
    ReleaseMainFormConnection("srv");
    EXPECT_EQ(server.Problems(), "");
    EXPECT_EQ(env.Window.ErrorsText(), "");

    EXPECT_EQ(ReadFile(env.Downloads() + "pic.jpg"), file);
    // The second decode of the same name does not overwrite the first; it is saved as "pic
    // (1).jpg".
    EXPECT_EQ(ReadFile(env.Downloads() + "pic (1).jpg"), file);
    EXPECT_EQ(first->LastStatus(), "pic.jpg decoded");
    EXPECT_EQ(second->LastStatus(), "pic (1).jpg decoded");
    EXPECT_TRUE(HasStatus(env.Window, "Preparing to fetch 3 messages in series.."));
    const auto log = env.Window.LogLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const cLogLine& l) {
        return l.Text == "Fetching 'pic.jpg (1/3)' (2/3)" && l.Colour == LogColourTask;
    }));
    EXPECT_EQ(env.Listener.DownloadsChanged, 2);
    // The binary view finds both downloads of the series.
    EXPECT_EQ(SeriesFiles("<pic@example.org>"),
              (std::vector<std::string>{env.Downloads() + "pic.jpg", env.Downloads() + "pic (1).jpg"}));
    EXPECT_TRUE(DirEntries(env.Dir + "Temp").empty());
}

TEST(FetchBody, YEncSeriesIsDecodedAtItsOffsets)
{
    const std::string file = RandomBytes(300000, 11);
    cNntpScript script = Selected();
    const size_t cuts[] = {0, 120000, 240000, file.size()};
    // Each body begins with a plain text line before =ybegin, which the decoder has to skip.
    for (int p = 0; p < 3; ++p)
        script.expectClient("BODY " + std::to_string(20 + p) + "\r\n")
            .serverSends(Reply("222", 20 + p,
                               "Posted with a text line first\r\n" +
                                   YEncPart("data.bin", file, cuts[p], cuts[p + 1], p + 1, 3)));
    cFakeNntpServer server(script);
    cBodyEnv env(server.Port());
    cMessageRef series = SeriesRecord("data.bin (1/3)", {20, 21, 22}, 310000);
    series->MessageID = "<data@x>";
    auto task = FetchBody(series.get());
    EXPECT_FALSE(env.Run({task}));
    EXPECT_EQ(server.Problems(), "");
    EXPECT_EQ(env.Window.ErrorsText(), "");
    EXPECT_EQ(ReadFile(env.Downloads() + "data.bin"), file);
    EXPECT_EQ(task->LastStatus(), "data.bin decoded");
    EXPECT_EQ(task->DecodedFiles(), std::vector<std::string>{env.Downloads() + "data.bin"});
    // Noted whole, with what a later import checks the file against.
    EXPECT_EQ(SeriesState("<data@x>"), eSeriesState::Downloaded);
    const auto noted = SeriesRecords("<data@x>");
    ASSERT_EQ(noted.size(), 1u);
    EXPECT_EQ(noted[0].Size, int64_t(file.size()));
    EXPECT_EQ(noted[0].Crc, Crc32(file.data(), file.size()));
    EXPECT_EQ(noted[0].Faults, "");
    EXPECT_TRUE(DirEntries(env.Dir + "Temp").empty());
}

TEST(FetchBody, YEncSeriesWhoseWholeFileCrcDisagreesIsReported)
{
    const std::string file = RandomBytes(20000, 17);
    cFakeNntpServer server(
        Selected()
            .expectClient("BODY 70\r\n").serverSends(Reply("222", 70, YEncPart("w.bin", file, 0, 10000, 1, 2, true)))
            .expectClient("BODY 71\r\n").serverSends(Reply("222", 71, YEncPart("w.bin", file, 10000, 20000, 2, 2, true))));
    cBodyEnv env(server.Port());
    cMessageRef series = SeriesRecord("w.bin (1/2)", {70, 71}, 20000);
    auto task = FetchBody(series.get());
    // Both parts carry the wrong whole-file CRC, so the task reports an error. The bytes written
    // still equal the file, because only the CRC in the =yend line is off.
    EXPECT_TRUE(env.Run({task}));
    EXPECT_EQ(server.Problems(), "");
    EXPECT_EQ(task->LastError(), "The series 'w.bin (1/2)' has faults: the whole file's CRC does not match "
                                 "its =yend line. Saved damaged: w.bin");
    EXPECT_EQ(ReadFile(env.Downloads() + "w.bin"), file);
}

TEST(FetchBody, YEncSeriesWithRefusedAndDamagedPartsStillGivesTheFile)
{
    const std::string file = RandomBytes(40000, 5);
    const size_t cuts[] = {0, 10000, 20000, 30000, file.size()};
    auto part = [&](int p) { return YEncPart("holes.bin", file, cuts[p - 1], cuts[p], p, 4); };
    // One data byte changed, away from any escape: the sizes still agree.
    std::string damaged = part(3);
    // The position is 10 bytes into the first encoded line after the =ypart header.
    size_t at = damaged.find('\n', damaged.find("=ypart")) + 10;
    while (damaged[at] == '=' || damaged[at - 1] == '=') ++at;
    // 'a' becomes 'b' and any other byte becomes 'a', so the byte always changes.
    damaged[at] = damaged[at] == 'a' ? 'b' : 'a';
    cFakeNntpServer server(Selected()
                               .expectClient("BODY 31\r\n").serverSends(Reply("222", 31, part(1)))
                               .expectClient("BODY 32\r\n").serverSends("430 No such article\r\n")
                               .expectClient("BODY 33\r\n").serverSends(Reply("222", 33, damaged))
                               // part 4 never seen: nothing is asked for it
                               );
    cBodyEnv env(server.Port());
    // The -1 for part 4 marks a part never seen, so no BODY is sent for it.
    cMessageRef series = SeriesRecord("holes.bin (1/4)", {31, 32, 33, -1}, 40000);
    series->MessageID = "<holes@x>";
    auto task = FetchBody(series.get());
    EXPECT_TRUE(env.Run({task}));
    EXPECT_EQ(server.Problems(), "");

    const std::string got = ReadFile(env.Downloads() + "holes.bin");
    // The refused part 2 (bytes 10000 to 20000) and the missing part 4 (from byte 30000) read back
    // as zeros. The damaged part 3 is written but not compared.
    ASSERT_EQ(got.size(), file.size());  // the missing last part is a hole at the end
    EXPECT_EQ(got.substr(0, 10000), file.substr(0, 10000));
    EXPECT_EQ(got.substr(10000, 10000), std::string(10000, '\0'));
    EXPECT_EQ(got.substr(30000), std::string(10000, '\0'));
    const std::string errors = env.Window.ErrorsText();
    // One report: the refusal is named among the series' faults.
    EXPECT_EQ(errors.find("The following error has occurred:"), errors.rfind("The following error has occurred:"));
    const std::string faults = "part 2: not fetched (430 No such article); part 3: CRC mismatch; part 4: never seen";
    EXPECT_TRUE(Contains(errors, "The series 'holes.bin (1/4)' has faults: " + faults)) << errors;
    EXPECT_EQ(task->LastError(), "The series 'holes.bin (1/4)' has faults: " + faults + ". Saved damaged: holes.bin");
    EXPECT_TRUE(HasStatus(env.Window, "holes.bin decoded"));
    // Saved under its own name, and remembered as damaged with its faults.
    EXPECT_EQ(SeriesState("<holes@x>"), eSeriesState::Damaged);
    EXPECT_EQ(DownloadFaults(env.Downloads() + "holes.bin", 40000), faults);
    EXPECT_TRUE(DirEntries(env.Dir + "Temp").empty());
}

TEST(FetchBody, UUSeriesWithAMissingPartDecodesWhatCame)
{
    const std::string file = RandomBytes(9000, 9);
    const auto parts = UUParts("gap.bin", file, 3);
    cFakeNntpServer server(Selected()
                               .expectClient("BODY 40\r\n").serverSends(Reply("222", 40, parts[0]))
                               .expectClient("BODY 42\r\n").serverSends(Reply("222", 42, parts[2])));
    cBodyEnv env(server.Port());
    cMessageRef series = SeriesRecord("gap.bin (1/3)", {40, -1, 42}, 9000);
    EXPECT_TRUE(env.Run({FetchBody(series.get())}));
    EXPECT_EQ(server.Problems(), "");
    EXPECT_TRUE(Contains(env.Window.ErrorsText(), "part 2: never seen"));
    // The first part's bytes stand at the start; what follows cannot be placed.
    const std::string got = ReadFile(env.Downloads() + "gap.bin");
    // Only the first 3000 bytes are compared, since the bytes after the gap cannot be placed.
    ASSERT_GE(got.size(), 3000u);
    EXPECT_EQ(got.substr(0, 3000), file.substr(0, 3000));
}

// The parts after the drop are asked for again on new connections, which
// this server no longer takes: what came is decoded.
TEST(FetchBody, ALostConnectionThatCannotBeOpenedAgainDecodesWhatCame)
{
    const std::string file = RandomBytes(30000, 13);
    const size_t cuts[] = {0, 10000, 20000, file.size()};
    cFakeNntpServer server(Selected()
                               .expectClient("BODY 51\r\n")
                               .serverSends(Reply("222", 51, YEncPart("cut.bin", file, cuts[0], cuts[1], 1, 3)))
                               .expectClient("BODY 52\r\n")
                               .closeConnection());
    cBodyEnv env(server.Port());
    cMessageRef series = SeriesRecord("cut.bin (1/3)", {51, 52, 53}, 30000);
    EXPECT_TRUE(env.Run({FetchBody(series.get())}));
    EXPECT_EQ(server.Problems(), "");
    // Part 3 is also not fetched, because reopening the connection fails. Its reason is left open
    // after "(".
    EXPECT_TRUE(Contains(env.Window.ErrorsText(), "part 2: not fetched (The server closed the connection.); "
                                                  "part 3: not fetched ("))
        << env.Window.ErrorsText();
    const std::string got = ReadFile(env.Downloads() + "cut.bin");
    ASSERT_EQ(got.size(), file.size());
    EXPECT_EQ(got.substr(0, 10000), file.substr(0, 10000));
}

TEST(FetchBody, SeriesWithoutAnyFileSaysNoName)
{
    cFakeNntpServer server(
        Selected().expectClient("BODY 60\r\n").serverSends(Reply("222", 60, "just words\r\n")));
    cBodyEnv env(server.Port());
    cMessageRef series = SeriesRecord("words (1/1)", {60}, 10);
    auto task = FetchBody(series.get());
    // A body with no encoded file in it yields no download and no download notification, and Run
    // reports no error.
    EXPECT_FALSE(env.Run({task}));
    EXPECT_EQ(task->LastStatus(), "No name decoded");
    EXPECT_TRUE(DirEntries(env.Downloads()).empty());
    EXPECT_EQ(env.Listener.DownloadsChanged, 0);
}

// ---- A series over several connections at once

namespace {

struct cSeriesCase {
    const char* Kind;
    std::string File;
    std::vector<std::string> Parts;  // bodies of parts 1, 2, ...
};

cSeriesCase YEncSeries(const std::string& name, size_t size, int parts, unsigned seed)
{
    cSeriesCase c{"yEnc", RandomBytes(size, seed), {}};
    // The cuts are size × p / parts. For example, 240000 bytes in 24 parts gives [0, 10000),
    // [10000, 20000) and so on.
    for (int p = 0; p < parts; ++p)
        c.Parts.push_back(YEncPart(name, c.File, size * size_t(p) / size_t(parts),
                                   size * size_t(p + 1) / size_t(parts), p + 1, parts));
    return c;
}

cSeriesCase UUSeries(const std::string& name, size_t size, int parts, unsigned seed)
{
    cSeriesCase c{"uuencoded", RandomBytes(size, seed), {}};
    c.Parts = UUParts(name, c.File, parts);
    return c;
}

// Parts 101, 102, ... on the server.
std::map<int32_t, std::string> OnServer(const cSeriesCase& c)
{
    // The bodies are keyed by article number: part 1 is 101, part 2 is 102, and so on. This
    // matches PartNumbers.
    std::map<int32_t, std::string> bodies;
    for (size_t i = 0; i < c.Parts.size(); ++i) bodies[int32_t(101 + i)] = c.Parts[i];
    return bodies;
}

std::vector<int64_t> PartNumbers(size_t count)
{
    std::vector<int64_t> numbers;
    for (size_t i = 0; i < count; ++i) numbers.push_back(int64_t(101 + i));
    return numbers;
}

// The server has seen every connection of the series go (bounded wait).
bool AllClosed(cFakeNewsServer& server)
{
    // The server is polled every 20 ms for up to 5000 ms, since connections may close after the
    // task ends.
    for (int waited = 0; waited < 5000 && server.OpenNow() > 0; waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return server.OpenNow() == 0;
}

struct cConnectionsEnv : cBodyEnv {
    cConnectionsEnv(int port, int connections) : cBodyEnv(port)
    {
        // The account's connection count is set before any task runs, so the series can spread
        // over that many connections.
        EXPECT_TRUE(OpenServerSettings("srv")->SetConnections(connections));
    }
};

}  // namespace

// Parts come back out of order over three connections; the file is whole
// in both encodings, and the series' extra connections are gone after it.
// A server that answers each connection slowly makes every one that joins
// worth its while.
TEST(FetchBodyConnections, SeriesOverThreeConnectionsDecodesToTheExactFile)
{
    for (const cSeriesCase& c : {YEncSeries("three.bin", 240000, 24, 21), UUSeries("three.bin", 60000, 24, 22)}) {
        SCOPED_TRACE(c.Kind);
        cFakeNewsServer server("alt.test", OnServer(c));
        server.DelayBodies(300);
        cConnectionsEnv env(server.Port(), 3);
        // The record's size is 1.4 times the file's length. For example, 240000 bytes gives
        // 336000.
        cMessageRef series = SeriesRecord("three.bin (1/24)", PartNumbers(24), int32_t(c.File.size() * 14 / 10));
        auto task = FetchBody(series.get());
        EXPECT_FALSE(env.Run({task}));
        EXPECT_EQ(env.Window.ErrorsText(), "");
        EXPECT_EQ(ReadFile(env.Downloads() + "three.bin"), c.File);
        EXPECT_EQ(task->LastStatus(), "three.bin decoded");
        EXPECT_EQ(server.MostAtOnce(), 3);
        std::set<int> connections;
        // Served maps each article to the connections that served it. The union over all articles
        // must name three connections.
        for (const auto& [number, by] : server.Served()) connections.insert(by.begin(), by.end());
        EXPECT_EQ(connections.size(), 3u) << "every connection fetched parts";
        EXPECT_TRUE(AllClosed(server));
        EXPECT_TRUE(DirEntries(env.Dir + "Temp").empty());
    }
}

// A connection that drops in the middle of a part: the part is fetched
// again and the file is whole. A part the server refuses stays missing,
// as on one connection, and the others still come.
TEST(FetchBodyConnections, DroppedConnectionRefetchesAndRefusedPartStaysMissing)
{
    const cSeriesCase c = YEncSeries("drop.bin", 120000, 8, 23);
    auto bodies = OnServer(c);
    // Without article 107, part 7 (bytes 90000 to 105000 of eight 15000-byte parts) is refused and
    // stays zeros.
    bodies.erase(107);
    cFakeNewsServer server("alt.test", bodies);
    server.DelayBodies(20);
    server.DropOnce(104);
    cConnectionsEnv env(server.Port(), 3);
    cMessageRef series = SeriesRecord("drop.bin (1/8)", PartNumbers(8), 170000);
    auto task = FetchBody(series.get());
    EXPECT_TRUE(env.Run({task}));
    EXPECT_EQ(task->LastError(),
              "The series 'drop.bin (1/8)' has faults: part 7: not fetched (430 No such article). "
              "Saved damaged: drop.bin");
    // Article 104 is asked for twice: once on the connection that drops, and again after the drop.
    EXPECT_EQ(server.Asked(104), 2);
    const std::string got = ReadFile(env.Downloads() + "drop.bin");
    ASSERT_EQ(got.size(), c.File.size());
    EXPECT_EQ(got.substr(0, 90000), c.File.substr(0, 90000));
    EXPECT_EQ(got.substr(90000, 15000), std::string(15000, '\0'));
    EXPECT_EQ(got.substr(105000), c.File.substr(105000));
    EXPECT_TRUE(AllClosed(server));
    EXPECT_TRUE(DirEntries(env.Dir + "Temp").empty());
}

// "Stop" while the connections wait for a body ends the task at once,
// long before the server would answer, and closes every connection.
TEST(FetchBodyConnections, StopEndsEveryConnection)
{
    const cSeriesCase c = YEncSeries("stop.bin", 40000, 6, 24);
    cFakeNewsServer server("alt.test", OnServer(c));
    server.DelayBodies(60000);
    cConnectionsEnv env(server.Port(), 3);
    cMessageRef series = SeriesRecord("stop.bin (1/6)", PartNumbers(6), 60000);
    auto task = FetchBody(series.get());
    std::thread stopper([&] {
        // The stopper waits up to 10 s for at least two connections to open, and then 100 ms more.
        // The abort then comes while those connections wait for bodies that the server delays by
        // 60 s.
        for (int waited = 0; waited < 10000 && server.OpenNow() < 2; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // AbortRunning is called through the UI thread, as the task queue is reached there.
        env.Platform.RunOnUiThread([] {
            if (auto queue = CurrentTaskQueue()) queue->AbortRunning();
        });
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(env.Run({task}));  // closed, not stopped on an error
    stopper.join();
    // Finishing well under the server's 60 s delay shows that the stop did not wait for any body.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "the server waits 60 s";
    EXPECT_TRUE(task->HasFailed());
    EXPECT_EQ(task->LastError(), AbortedMessage);
    EXPECT_EQ(env.Window.ErrorsText(), "");
    EXPECT_TRUE(AllClosed(server));
    EXPECT_TRUE(DirEntries(env.Dir + "Temp").empty());
}
