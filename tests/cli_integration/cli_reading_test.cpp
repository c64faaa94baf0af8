// tidora-cli list, body fetch, series fetch and post end to end against the
// INN test server: conversations and binary series fed through innd, the
// decoded files compared byte for byte, an article posted and read back, and
// a post the server refuses.

#include "CliRunner.h"

#include "config/unitAccountSettings.h"
#include "decode/UUCode.h"
#include "decode/unitCrc32.h"
#include "model/unitAppPaths.h"
#include "store/unitInterfaceUtils.h"
#include "store/unitMailbox.h"
#include "support/FileBytes.h"
#include "support/InnTestServer.h"
#include "support/RandomBytes.h"
#include "support/RecordingPlatform.h"
#include "support/YEncLines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The group every article is fed to and read from.
const char* const Group = "tidora.test.post";

// Names of this run, so a server kept from an earlier run cannot confuse them.
const std::string RunTag = std::to_string(getpid()) + "-" +
                        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);

// Joins the name with this run's tag into a message id, so each fed article can be found again by
// name.
std::string Id(const std::string& name) { return "<" + name + "-" + RunTag + "@test.invalid>"; }

std::string Hex8(uint32_t v)
{
    char text[9];
    // Nine bytes hold eight hex digits and the terminator; %08x pads with zeros.
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

cStringList YEncPart(const std::string& name, const std::string& file, size_t begin, size_t end, int part,
                     int total)
{
    // The part's data is the half-open range from begin up to end of the whole file.
    const std::string data = file.substr(begin, end - begin);
    cStringList lines{"=ybegin part=" + std::to_string(part) + " total=" + std::to_string(total) +
                          " line=128 size=" + std::to_string(file.size()) + " name=" + name,
                      "=ypart begin=" + std::to_string(begin + 1) + " end=" + std::to_string(end)};
    const std::string encoded = YEncLines(data);
    // The encoded text is cut at each CRLF into lines without the terminator.
    for (size_t at = 0; at < encoded.size();) {
        const size_t end = encoded.find("\r\n", at);
        lines.push_back(encoded.substr(at, end - at));
        at = end + 2;
    }
    lines.push_back("=yend size=" + std::to_string(data.size()) + " part=" + std::to_string(part) +
                    " pcrc32=" + Hex8(Crc32(data.data(), data.size())) +
                    " crc32=" + Hex8(Crc32(file.data(), file.size())));
    return lines;
}

cStringList UULines(const std::string& name, const std::string& data)
{
    std::istringstream in(data);
    std::ostringstream out;
    // The whole file is encoded once into lines, which the caller may then cut into parts.
    TUUCode().EncodeStream(in, out, name);
    return ListFromText(out.str());
}

// The lines cut into parts with "--- cut here ---" between them.
std::vector<cStringList> UUParts(const cStringList& lines, int parts)
{
    std::vector<cStringList> result(static_cast<size_t>(parts));
    // per is the ceiling of lines over parts, so 7 lines in 3 parts split as 3, 3, 1.
    const size_t per = (lines.size() + size_t(parts) - 1) / size_t(parts);
    for (size_t i = 0; i < lines.size(); ++i) result[i / per].push_back(lines[i]);
    for (int p = 0; p < parts; ++p) {
        // Every part after the first starts with the marker and a blank line, and every part
        // before the last ends with the marker; with 3 parts, the middle one gets both.
        if (p > 0) result[size_t(p)].insert(result[size_t(p)].begin(), {"--- cut here ---", ""});
        if (p + 1 < parts) result[size_t(p)].push_back("--- cut here ---");
    }
    return result;
}

struct cFixture {
    std::string YFile = RandomBytes(60000, 1);
    std::string UFile = RandomBytes(20000, 2);
    std::string GapFile = RandomBytes(30000, 3);
    std::string Attachment = RandomBytes(3000, 4);
};

const cFixture& Files()
{
    // A function-local static, so the bytes fed to the server are the same ones the downloads are
    // compared with.
    static const cFixture files;
    return files;
}

bool Feed(const cInnServer& server, const std::string& name, const std::string& subject,
          const cStringList& body, const std::string& references = {})
{
    cStringList article{"Path: feeder.invalid!not-for-mail", "From: Feeder <feeder@test.invalid>",
                        std::string("Newsgroups: ") + Group, "Subject: " + subject,
                        "Date: Mon, 01 Jan 2024 10:00:00 +0000", "Message-ID: " + Id(name)};
    // A References header is added only when one is given.
    if (!references.empty()) article.push_back("References: " + references);
    // The blank line that separates the headers from the body.
    article.emplace_back();
    article.insert(article.end(), body.begin(), body.end());
    std::string error;
    const bool fed = FeedArticle(server, Id(name), article, error);
    // A failed feed is recorded as a test failure, and its result is returned as well.
    EXPECT_TRUE(fed) << name << ": " << error;
    return fed;
}

// The JSON rows of a list, and the fields the tests look at.
struct cRow {
    std::string Line;
    int32_t Number = 0;
    int32_t Depth = 0;
};

int32_t Field(const std::string& line, const std::string& name)
{
    const size_t at = line.find("\"" + name + "\":");
    // Returns -99 when the key is missing; otherwise atoi reads from just past the two quotes and
    // the colon, so for "depth" that is 8 characters after the key starts.
    return at == std::string::npos ? -99 : std::atoi(line.c_str() + at + name.size() + 3);
}

std::vector<cRow> RowsWith(const std::string& output, const std::string& text)
{
    std::vector<cRow> rows;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.find(text) != std::string::npos) rows.push_back({line, Field(line, "number"), Field(line, "depth")});
    return rows;
}

class CliReadingAgainstInn : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(cInnServer::FromEnvironment(Server, error)) << error;
        const cFixture& f = Files();
        // A conversation; the last reply's References were cut to its parent's id.
        Feed(Server, "root", "Thread " + RunTag, {"root"});
        Feed(Server, "reply", "Re: Thread " + RunTag, {"reply"}, Id("root"));
        Feed(Server, "deep", "Re: Thread " + RunTag + " deep", {"deep"}, Id("root") + " " + Id("reply"));
        Feed(Server, "cut", "Re: Thread " + RunTag + " cut", {"cut"}, Id("deep"));
        // A double quote, a backslash and the raw byte 0xE9 test escaping and charset handling in
        // the list.
        Feed(Server, "quotes", "Say \"hi\" \\ caf\xE9 " + RunTag, {"quotes"});
        for (int p = 1; p <= 3; ++p) {
            // 60000 bytes give a step of 20000, and part 3 runs to the file's end so no remainder
            // is lost.
            const size_t step = f.YFile.size() / 3;
            Feed(Server, "y" + std::to_string(p), "yfile-" + RunTag + ".bin (" + std::to_string(p) + "/3)",
                 YEncPart("yfile-" + RunTag + ".bin", f.YFile, step * size_t(p - 1),
                          p == 3 ? f.YFile.size() : step * size_t(p), p, 3));
        }
        // The uuencoded file is cut into 3 parts with markers and posted with subjects in the "[p
        // of 3]" form.
        const auto uu = UUParts(UULines("ufile-" + RunTag + ".bin", f.UFile), 3);
        for (int p = 1; p <= 3; ++p)
            Feed(Server, "u" + std::to_string(p), "ufile-" + RunTag + ".bin [" + std::to_string(p) + " of 3]",
                 uu[size_t(p - 1)]);
        // Part 2 of this one never reaches the server.
        for (int p : {1, 3})
            Feed(Server, "g" + std::to_string(p), "gap-" + RunTag + ".bin (" + std::to_string(p) + "/3)",
                 YEncPart("gap-" + RunTag + ".bin", f.GapFile, size_t(10000 * (p - 1)), size_t(10000 * p), p, 3));
        // A text line and a blank line come before the uuencoded lines, so the file travels inside
        // an ordinary article.
        cStringList withFile{"The file follows.", ""};
        for (auto& line : UULines("photo-" + RunTag + ".jpg", f.Attachment)) withFile.push_back(line);
        Feed(Server, "attached", "Attached " + RunTag, withFile);
    }

    void SetUp() override
    {
        // Each test is skipped when no reader port was found.
        if (Server.ReaderPort == 0) GTEST_SKIP() << "no INN server";
        SetAppPaths(Cli.DataDir);
        auto r = Cli.Run({"account", "add", "inn", "--server", Server.Host, "--port",
                          std::to_string(Server.ReaderPort)});
        ASSERT_EQ(r.Code, 0) << r.Err;
        cAccountSettings(AccountSettingsFile("inn")).SetDownloadLimitExists(false);
        ASSERT_EQ(Cli.Run({"subscribe", "inn", Group}).Code, 0);
        // Each test starts with a fresh runner whose store already holds the group's headers.
        r = Cli.Run({"headers", "fetch", "inn", Group});
        ASSERT_EQ(r.Code, 0) << r.Err;
    }

    std::string List(const std::vector<std::string>& extra)
    {
        std::vector<std::string> args{"list", "inn", Group, "--format", "json"};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto r = Cli.Run(args);
        EXPECT_EQ(r.Code, 0) << r.Err;
        return r.Out;
    }

    int32_t Number(const std::string& subject, const std::vector<std::string>& extra = {})
    {
        // Matches the exact JSON subject field; exactly one row is expected, and -1 is returned
        // when there is none.
        const auto rows = RowsWith(List(extra), "\"subject\":\"" + subject + "\"");
        EXPECT_EQ(rows.size(), 1u) << subject;
        return rows.empty() ? -1 : rows[0].Number;
    }

    std::vector<std::string> Subjects(const std::string& folder)
    {
        cScopedRecordingPlatform platform;
        cMailbox store;
        cMessageList list;
        // The folder's index is read from News/<folder>.mdx under the runner's data directory.
        EXPECT_TRUE(store.LoadFile(Cli.DataDir + "News/" + folder + ".mdx"));
        store.GetArticlesList(list);
        std::vector<std::string> subjects;
        for (const auto& m : list) subjects.push_back(m->Subject);
        return subjects;
    }

    // The group's record of the article with this id, with its texts when
    // its body was fetched.
    cMessageRef StoredArticle(const std::string& id)
    {
        cScopedRecordingPlatform platform;
        cMailbox store;
        cMessageList list;
        EXPECT_TRUE(store.LoadFile(GroupStorePath("inn", Group)));
        store.GetArticlesList(list);
        for (auto& m : list) {
            if (m->MessageID != id) continue;
            // Only an article whose body was fetched has its texts loaded with GetFullMessage.
            if (m->HasBody == 1) {
                EXPECT_TRUE(store.GetFullMessage(m.get()));
            }
            return m;
        }
        ADD_FAILURE() << id << " is not in the store";
        // An empty reference is returned when the id is missing.
        return {};
    }

    static cInnServer Server;
    cCliRunner Cli;
};
cInnServer CliReadingAgainstInn::Server;

}  // namespace

TEST_F(CliReadingAgainstInn, ThreadedListNestsRepliesAndWritesValidJson)
{
    const std::string out = List({});
    const auto thread = RowsWith(out, "Thread " + RunTag);
    // Four rows carry the thread subject (root, reply, deep and cut); the quoted subject does not
    // contain "Thread".
    ASSERT_EQ(thread.size(), 4u) << out;
    // Tree order: the root, its reply, the reply to that, and the reply
    // whose References held only its parent's id, under that parent.
    EXPECT_EQ(std::vector<int32_t>({thread[0].Depth, thread[1].Depth, thread[2].Depth, thread[3].Depth}),
              std::vector<int32_t>({0, 1, 2, 3}));
    // The fourth row must be the cut reply, placed under its parent.
    EXPECT_NE(thread[3].Line.find(" cut\""), std::string::npos);
    EXPECT_NE(thread[0].Line.find("\"author\":\"Feeder\""), std::string::npos);
    // The date shown comes from the Date header the feeder wrote.
    EXPECT_NE(thread[0].Line.find("\"date\":\"2024-01-01 "), std::string::npos);
    EXPECT_NE(thread[0].Line.find("\"read\":false}"), std::string::npos);
    // Quotes and backslashes escaped; a raw Latin-1 byte read as Windows-1252.
    EXPECT_EQ(RowsWith(out, "\"subject\":\"Say \\\"hi\\\" \\\\ caf\xC3\xA9 " + RunTag + "\"").size(), 1u) << out;

    const auto tsv = Cli.Run({"list", "inn", Group});
    ASSERT_EQ(tsv.Code, 0);
    std::istringstream lines(tsv.Out);
    // Each plain list line has exactly 6 tabs, so seven columns.
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 6) << line;
}

TEST_F(CliReadingAgainstInn, BinaryListJoinsSeriesAndShowsIncompleteOnesOnRequest)
{
    // The three yEnc parts join into one row with the part-1 subject and a size above the file's
    // 60000 bytes.
    const auto complete = RowsWith(List({"--binary"}), "yfile-" + RunTag);
    ASSERT_EQ(complete.size(), 1u);
    EXPECT_GT(Field(complete[0].Line, "size"), 60000) << complete[0].Line;
    EXPECT_NE(complete[0].Line.find("\"subject\":\"yfile-" + RunTag + ".bin (1/3)\""), std::string::npos);
    EXPECT_NE(complete[0].Line.find("\"incomplete\":false"), std::string::npos);
    // Without --incomplete, the gap series does not appear at all.
    EXPECT_TRUE(RowsWith(List({"--binary"}), "gap-" + RunTag).empty());

    const auto gap = RowsWith(List({"--binary", "--incomplete"}), "gap-" + RunTag);
    ASSERT_EQ(gap.size(), 1u);
    // The parts array starts with the head's number, followed by -1 for the missing part 2.
    const std::string parts = "\"parts\":[" + std::to_string(gap[0].Number) + ",-1,";
    EXPECT_NE(gap[0].Line.find(parts), std::string::npos) << gap[0].Line;
    EXPECT_NE(gap[0].Line.find("\"incomplete\":true"), std::string::npos);
}

TEST_F(CliReadingAgainstInn, SeriesFetchDecodesYEncAndUuencodedFiles)
{
    struct cCase {
        std::string Subject, Name, Data;
    } cases[] = {
        {"yfile-" + RunTag + ".bin (1/3)", "yfile-" + RunTag + ".bin", Files().YFile},
        {"ufile-" + RunTag + ".bin [1 of 3]", "ufile-" + RunTag + ".bin", Files().UFile},
    };
    for (const auto& c : cases) {
        // Each series is fetched by the number of its part-1 row in the binary list.
        const auto r = Cli.Run({"series", "fetch", "inn", Group, std::to_string(Number(c.Subject, {"--binary"}))});
        EXPECT_EQ(r.Code, 0) << r.Err;
        const std::string path = Cli.DataDir + "Downloads/" + c.Name;
        EXPECT_EQ(r.Out, path + "\n");
        EXPECT_EQ(FileBytes(path), c.Data) << c.Name;
    }
}

TEST_F(CliReadingAgainstInn, SeriesWithAMissingPartStillGivesTheFileAndFails)
{
    const int32_t head = Number("gap-" + RunTag + ".bin (1/3)", {"--binary", "--incomplete"});
    const auto r = Cli.Run({"series", "fetch", "inn", Group, std::to_string(head)});
    EXPECT_EQ(r.Code, 1);
    const std::string path = Cli.DataDir + "Downloads/gap-" + RunTag + ".bin";
    // Part 2 is reported as "never seen" because it was never fed to the server.
    EXPECT_NE(r.Err.find("tidora-cli: damaged file " + path + ": part 2: never seen\n"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out, path + "\n") << "saved under its own name";
    const std::string got = FileBytes(path);
    // The missing part's 10000 bytes are written as zeros between the two parts that were
    // received.
    ASSERT_EQ(got.size(), 30000u);
    EXPECT_EQ(got.substr(0, 10000), Files().GapFile.substr(0, 10000));
    EXPECT_EQ(got.substr(10000, 10000), std::string(10000, '\0'));
    EXPECT_EQ(got.substr(20000), Files().GapFile.substr(20000));
}

TEST_F(CliReadingAgainstInn, BodyFetchPrintsTheArticleAndSavesItsFile)
{
    const auto r = Cli.Run({"body", "fetch", "inn", Group, std::to_string(Number("Attached " + RunTag))});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_NE(r.Out.find("Subject: Attached " + RunTag + "\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("\n\nThe file follows.\n"), std::string::npos) << r.Out;
    EXPECT_EQ(FileBytes(Cli.DataDir + "Downloads/photo-" + RunTag + ".jpg"), Files().Attachment);
    // An article number that is not in the store gives code 1.
    EXPECT_EQ(Cli.Run({"body", "fetch", "inn", Group, "999999"}).Code, 1);
}

TEST_F(CliReadingAgainstInn, PostedArticleWithAFileIsReadBack)
{
    const std::string file = Cli.Root + "notes-" + RunTag + ".bin";
    const std::string data = RandomBytes(5000, 5);
    std::ofstream(file, std::ios::binary) << data;
    const std::string subject = "Posted by tidora-cli " + RunTag;
    // The body comes on stdin and includes a line starting with a dot and a blank line.
    auto r = Cli.Run({"post", "--account", "inn", "--groups", Group, "--subject", subject, "--from",
                      "Tester <tester@test.invalid>", "--attach", file},
                     "First line\n.dot line\n\nLast line\n");
    ASSERT_EQ(r.Code, 0) << r.Err;
    // A successful post prints the new message id.
    EXPECT_TRUE(r.Out.starts_with("<") && r.Out.ends_with("@test.invalid>\n")) << r.Out;
    // After the post, Unsent is empty and Sent holds exactly this article.
    EXPECT_TRUE(Subjects("Unsent").empty());
    EXPECT_EQ(Subjects("Sent"), std::vector<std::string>{subject});

    // The headers are fetched again so the posted article gets a number in the list.
    ASSERT_EQ(Cli.Run({"headers", "fetch", "inn", Group}).Code, 0);
    r = Cli.Run({"body", "fetch", "inn", Group, std::to_string(Number(subject))});
    ASSERT_EQ(r.Code, 0) << r.Err;
    // The dot line and the blank line must come back unchanged.
    EXPECT_NE(r.Out.find("\n\nFirst line\n.dot line\n\nLast line\n"), std::string::npos) << r.Out;
    EXPECT_EQ(FileBytes(Cli.DataDir + "Downloads/notes-" + RunTag + ".bin"), data);
}

TEST_F(CliReadingAgainstInn, RefusedPostIsReportedAndStaysInUnsent)
{
    // The server refuses posts to this group with 441.
    const auto r = Cli.Run({"post", "--account", "inn", "--groups", "tidora.test.read", "--subject",
                            "Not allowed " + RunTag, "--from", "Tester <tester@test.invalid>"},
                           "text\n");
    EXPECT_EQ(r.Code, 1);
    EXPECT_NE(r.Err.find("441"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("  Task: Post message"), std::string::npos);
    EXPECT_NE(r.Err.find("it stays in Unsent"), std::string::npos);
    // The refused article stays in Unsent and never reaches Sent.
    EXPECT_EQ(Subjects("Unsent"), std::vector<std::string>{"Not allowed " + RunTag});
    EXPECT_TRUE(Subjects("Sent").empty());
}

// Articles in other scripts, a reply and a very long subject, posted and
// read back from the server: the overview and the parsed article both give
// what was typed, and the header lines that went out are 7-bit and folded.
TEST_F(CliReadingAgainstInn, PostedArticlesInAnyLanguageReadBackAsTyped)
{
    const std::string file = Cli.Root + "grusse-" + RunTag + ".txt";
    std::ofstream(file, std::ios::binary) << "Anhang\n";
    struct Case {
        std::string From, Subject, Body;
        bool Reply, Attach;
    };
    // German text with an attachment, a Japanese reply, and a long subject with an emoji and a
    // literal "=?not?=".
    const Case cases[] = {
        {"J\xC3\xBCrgen M\xC3\xBCller <jm@test.invalid>", "Gr\xC3\xBC\xC3\x9F" "e " + RunTag,
         "Sch\xC3\xB6ne Gr\xC3\xBC\xC3\x9F" "e\naus K\xC3\xB6ln", false, true},
        {"\xE5\xB1\xB1\xE7\x94\xB0 <yamada@test.invalid>",
         "Re: \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE4\xBB\xB6\xE5\x90\x8D " + RunTag,
         "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF \xF0\x9F\x98\x80", true, false},
        {"Tester <tester@test.invalid>",
         "A long subject " + std::string(100, 'z') + " \xF0\x9F\x8E\x89 =?not?= encoded " + RunTag,
         "plain text", false, false},
    };
    std::string parent;
    for (const Case& c : cases) {
        std::vector<std::string> args{"post", "--account", "inn", "--groups", Group,
                                      "--subject", c.Subject, "--from", c.From};
        // The reply refers to the first posted article, since parent is set only once.
        if (c.Reply) args.insert(args.end(), {"--references", parent});
        if (c.Attach) args.insert(args.end(), {"--attach", file});
        auto r = Cli.Run(args, c.Body + "\n");
        ASSERT_EQ(r.Code, 0) << r.Err;
        // The id is stdout without its trailing newline.
        const std::string id = r.Out.substr(0, r.Out.size() - 1);
        if (parent.empty()) parent = id;

        ASSERT_EQ(Cli.Run({"headers", "fetch", "inn", Group}).Code, 0);
        // The header record is checked before the body fetch, and References must hold the parent
        // only for the reply.
        cMessageRef listed = StoredArticle(id);
        ASSERT_TRUE(listed);
        EXPECT_EQ(listed->Subject, c.Subject);
        EXPECT_EQ(listed->From, c.From);
        EXPECT_EQ(listed->References, c.Reply ? parent : "");
        r = Cli.Run({"body", "fetch", "inn", Group, std::to_string(listed->ArticleNumber)});
        ASSERT_EQ(r.Code, 0) << r.Err;

        // After the body fetch the record is loaded again, now with its header, body and
        // attachment lists.
        cMessageRef parsed = StoredArticle(id);
        ASSERT_TRUE(parsed && parsed->HasLists());
        EXPECT_EQ(parsed->Subject, c.Subject);
        EXPECT_EQ(parsed->From, c.From);
        const cStringList typed = ListFromText(c.Body);
        // The body may hold more lines than were typed, so only the leading lines are compared.
        ASSERT_GE(parsed->Body->size(), typed.size());
        EXPECT_EQ(cStringList(parsed->Body->begin(), parsed->Body->begin() + typed.size()), typed);
        EXPECT_EQ(parsed->Attachments->size(), c.Attach ? 1u : 0u);
        for (const auto& line : *parsed->Headers) {
            // INN adds Path and Xref lines of its own, which may be long.
            if (line.starts_with("Path:") || line.starts_with("Xref:")) continue;
            // Each header line must fit in 78 characters and contain only bytes below 0x80.
            EXPECT_LE(line.size(), 78u) << line;
            for (char ch : line) EXPECT_LT(static_cast<unsigned char>(ch), 0x80u) << line;
        }
    }
    // The attachment is saved under its own name in Downloads with its exact bytes.
    EXPECT_EQ(FileBytes(Cli.DataDir + "Downloads/grusse-" + RunTag + ".txt"), "Anhang\n");
}
