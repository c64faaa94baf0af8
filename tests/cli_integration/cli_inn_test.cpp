// tidora-cli end to end against the INN test server: accounts, the group
// list, subscriptions, header fetches (plain, TLS with a login), failures
// with their exit code and report, and fetches killed at any moment.

#include "CliRunner.h"

#include "config/unitAccountSettings.h"
#include "model/unitAppPaths.h"
#include "store/unitInterfaceUtils.h"
#include "store/unitMailbox.h"
#include "support/InnTestServer.h"
#include "support/RecordingPlatform.h"
#include "support/SendAll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <netdb.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The group is filled with 30000 articles, far more than the 2500 the default limit fetches, so
// older ones stay on the server.
const char* const FillGroup = "tidora.bench";
constexpr int FillCount = 30000;

// ---- Filling the group through innd's streaming feed

int Dial(const std::string& host, int port)
{
    // Only the first address getaddrinfo returns is used. The result is -1 when resolving or
    // connecting fails.
    addrinfo hints{}, *list = nullptr;
    hints.ai_socktype = SOCK_STREAM;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) return -1;
    int fd = socket(list->ai_family, list->ai_socktype, 0);
    if (fd >= 0 && connect(fd, list->ai_addr, list->ai_addrlen) != 0) {
        close(fd);
        fd = -1;
    }
    freeaddrinfo(list);
    return fd;
}

std::string ReadLine(int fd)
{
    std::string line;
    char c;
    // Bytes are read one at a time up to and including the LF, so nothing of the next reply is
    // consumed. On close or error the loop stops and returns what it has so far.
    while (recv(fd, &c, 1, 0) == 1 && (line += c, c != '\n')) {}
    return line;
}

// Subjects carry an (n/20) counter, and every article after the first refers to the one before.
// The text ends with the dot line that closes a TAKETHIS article.
std::string Article(int i, const std::string& id)
{
    std::string a = "Path: feeder.invalid!not-for-mail\r\n"
                    "From: Poster " + std::to_string(i % 50) + " <poster@test.invalid>\r\n"
                    "Newsgroups: " + std::string(FillGroup) + "\r\n"
                    "Subject: Article " + std::to_string(i) + " (" + std::to_string(i % 20 + 1) +
                    "/20)\r\nDate: Mon, 01 Jan 2024 10:00:00 +0000\r\nMessage-ID: " + id + "\r\n";
    if (i > 1) a += "References: <tidora-cli-" + std::to_string(i - 1) + "@test.invalid>\r\n";
    return a + "\r\nBody " + std::to_string(i) + "\r\n.\r\n";
}

bool Feed(const cInnServer& server, int count)
{
    const int fd = Dial(server.Host, server.FeedPort);
    // 200 is the greeting of innd's feed port, and 203 accepts MODE STREAM.
    if (fd < 0 || ReadLine(fd).compare(0, 3, "200") != 0) return false;
    SendAll(fd, "MODE STREAM\r\n");
    if (ReadLine(fd).compare(0, 3, "203") != 0) return false;
    // The TAKETHIS commands go out in batches of 500, and every reply of a batch is read before
    // the next batch is sent.
    constexpr int Batch = 500;
    for (int start = 1; start <= count; start += Batch) {
        const int end = std::min(count, start + Batch - 1);
        std::string out;
        for (int i = start; i <= end; ++i) {
            const std::string id = "<tidora-cli-" + std::to_string(i) + "@test.invalid>";
            out += "TAKETHIS " + id + "\r\n" + Article(i, id);
        }
        if (!SendAll(fd, out)) return false;
        // The replies are read but not checked, so a refused article does not fail the feed.
        for (int i = start; i <= end; ++i) ReadLine(fd);
    }
    close(fd);
    return true;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// ---- Reading what a run left in the data directory

struct cStoreState {
    bool Opens = false;
    bool ListedWhole = false;  // false: a cut-off record at its end
    std::vector<int32_t> Numbers;
};

// The store is opened and listed as the program does it, under a recording platform. Numbers holds
// whatever the list received, even when the listing stopped at a cut-off record.
cStoreState ReadStore(const std::string& path)
{
    cScopedRecordingPlatform platform;
    cStoreState state;
    cMailbox store;
    state.Opens = store.LoadFile(path);
    cMessageList list;
    if (state.Opens) state.ListedWhole = store.GetArticlesList(list);
    for (const auto& msg : list) state.Numbers.push_back(msg->ArticleNumber);
    return state;
}

size_t Duplicates(std::vector<int32_t> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    // The result is the size minus the length of the unique prefix after sorting: {5, 7, 7, 7}
    // gives 4 - 2 = 2.
    return numbers.size() - size_t(std::unique(numbers.begin(), numbers.end()) - numbers.begin());
}

class CliAgainstInn : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        // The server is read from the environment and fed once for the whole suite, not once per
        // test.
        ASSERT_TRUE(cInnServer::FromEnvironment(Server, error)) << error;
        ASSERT_TRUE(Feed(Server, FillCount)) << "the feed to innd failed";
    }

    void SetUp() override
    {
        // A ReaderPort of 0 skips every test of the suite.
        if (Server.ReaderPort == 0) GTEST_SKIP() << "no INN server";
        // The test process's paths point at this runner's data directory, so the settings and
        // store helpers read what the CLI wrote.
        SetAppPaths(Cli.DataDir);
    }

    // An account on the plain reader port, without a download limit unless
    // asked for.
    void AddAccount(const std::string& name, bool limit = false)
    {
        const auto r = Cli.Run({"account", "add", name, "--server", Server.Host, "--port",
                                std::to_string(Server.ReaderPort), "--name", "Tester", "--email",
                                "tester@test.invalid"});
        ASSERT_EQ(r.Code, 0) << r.Err;
        // The limit is turned off by editing the settings file directly after the add, because no
        // CLI option is used for it.
        if (!limit) cAccountSettings(AccountSettingsFile(name)).SetDownloadLimitExists(false);
    }

    int32_t LastFetched(const std::string& account, const std::string& group)
    {
        return cAccountSettings(AccountSettingsFile(account)).LastFetchedHeader(group);
    }

    static cInnServer Server;
    cCliRunner Cli;
};
cInnServer CliAgainstInn::Server;

}  // namespace

TEST_F(CliAgainstInn, AccountGroupsSubscriptionAndHeadersEndToEnd)
{
    AddAccount("inn", true);
    auto r = Cli.Run({"account", "list"});
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Out, "inn\t127.0.0.1\t" + std::to_string(Server.ReaderPort) + "\tplain\t\tcompress\n");

    r = Cli.Run({"groups", "fetch", "inn"});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_TRUE(r.Out.ends_with(" groups fetched on account inn\n")) << r.Out;
    // stderr carries the protocol log, with "> " for what was sent and "< " for what came back.
    EXPECT_TRUE(Contains(r.Err, "> LIST\n")) << r.Err;
    EXPECT_TRUE(Contains(r.Err, "< [Groups list received]\n")) << r.Err;
    const std::string groups = [&] {
        std::ifstream in(GroupsListFile("inn"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // The group list holds one name per CR LF line, so tidora.bench must be a whole line, either
    // the first or after another one.
    EXPECT_TRUE(Contains(groups, "\r\ntidora.bench\r\n") || groups.starts_with("tidora.bench\r\n"));

    r = Cli.Run({"subscribe", "inn", FillGroup});
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Out, std::string(FillGroup) + "\n");

    // The default limit takes the newest 2500 and says what it left.
    r = Cli.Run({"headers", "fetch", "inn", FillGroup});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_TRUE(r.Out.starts_with("2,500 of ")) << r.Out;
    EXPECT_TRUE(r.Out.ends_with(" older ones were left on the server (Fetch older headers gets them)\n"))
        << r.Out;
    // The highest number fetched is at least FillCount, as the group holds at least the articles
    // fed.
    const int32_t high = LastFetched("inn", FillGroup);
    EXPECT_GE(high, FillCount);
    auto store = ReadStore(GroupStorePath("inn", FillGroup));
    EXPECT_TRUE(store.ListedWhole);
    ASSERT_EQ(store.Numbers.size(), 2500u);
    // The 2500 newest form a run without gaps that ends at high, so the first is high - 2499.
    EXPECT_EQ(store.Numbers.front(), high - 2499);
    EXPECT_EQ(store.Numbers.back(), high);

    r = Cli.Run({"headers", "fetch", "inn", FillGroup});
    EXPECT_EQ(r.Code, 0) << r.Err;
    // A second fetch with nothing newer reports that and leaves the mark as it was.
    EXPECT_EQ(r.Out, "No new messages\n");

    // The 500 below them go in front, in number order; the new fetch's
    // mark stays where it was.
    r = Cli.Run({"headers", "fetch", "inn", FillGroup, "--older", "500"});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_TRUE(r.Out.starts_with("500 of ")) << r.Out;
    EXPECT_TRUE(r.Out.ends_with(" older ones are still on the server (Fetch older headers gets them)\n"))
        << r.Out;
    EXPECT_EQ(LastFetched("inn", FillGroup), high);
    store = ReadStore(GroupStorePath("inn", FillGroup));
    ASSERT_EQ(store.Numbers.size(), 3000u);
    // With 3000 articles the run starts at high - 2999. The older 500 went in front, and the store
    // stays sorted.
    EXPECT_EQ(store.Numbers.front(), high - 2999);
    EXPECT_TRUE(std::is_sorted(store.Numbers.begin(), store.Numbers.end()));

    EXPECT_EQ(Cli.Run({"compact"}).Code, 0);
    // Compacting keeps every record.
    EXPECT_EQ(ReadStore(GroupStorePath("inn", FillGroup)).Numbers.size(), 3000u);

    r = Cli.Run({"unsubscribe", "inn", FillGroup});
    EXPECT_EQ(r.Code, 0) << r.Err;
    // Unsubscribing moves the store into the XDG trash under Root/xdg, adds its .trashinfo and
    // clears the group's mark to -1.
    EXPECT_FALSE(fs::exists(GroupStorePath("inn", FillGroup)));
    EXPECT_TRUE(fs::exists(Cli.Root + "xdg/Trash/files/" + FillGroup + ".mdx"));
    EXPECT_TRUE(fs::exists(Cli.Root + "xdg/Trash/info/" + FillGroup + ".mdx.trashinfo"));
    EXPECT_EQ(LastFetched("inn", FillGroup), -1);
}

TEST_F(CliAgainstInn, TlsWithALoginAndARefusedLogin)
{
    // SSL_CERT_FILE points the child's TLS checks at the test server's certificate, and only
    // children of this runner get it.
    Cli.Environment.push_back("SSL_CERT_FILE=" + Server.TlsCertificate);
    auto r = Cli.Run({"account", "add", "secure", "--server", "localhost", "--port",
                      std::to_string(Server.TlsPort), "--tls", "--user", Server.User,
                      "--password-stdin"},
                     Server.Password + "\n");
    ASSERT_EQ(r.Code, 0) << r.Err;
    // The password arrives on stdin with its newline and must not appear anywhere in the settings
    // text.
    EXPECT_FALSE(Contains(cAccountSettings(AccountSettingsFile("secure")).Ini().Text(),
                          Server.Password));
    ASSERT_EQ(Cli.Run({"subscribe", "secure", "tidora.test.private"}).Code, 0);
    r = Cli.Run({"headers", "fetch", "secure", "tidora.test.private"});
    EXPECT_EQ(r.Code, 0) << r.Err;
    // The log prints the AUTHINFO PASS line masked and never prints the password itself.
    EXPECT_TRUE(Contains(r.Err, "> AUTHINFO PASS ********\n")) << r.Err;
    EXPECT_FALSE(Contains(r.Err, Server.Password));

    r = Cli.Run({"account", "add", "wrong", "--server", Server.Host, "--port",
                 std::to_string(Server.ReaderPort), "--user", Server.User, "--password-stdin"},
                "not-the-password\n");
    ASSERT_EQ(r.Code, 0) << r.Err;
    ASSERT_EQ(Cli.Run({"subscribe", "wrong", "tidora.test.private"}).Code, 0);
    r = Cli.Run({"headers", "fetch", "wrong", "tidora.test.private"});
    // A refused login fails the fetch: exit 1, a report on stderr that ends in " (9)", and nothing
    // on stdout.
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(Contains(r.Err, "The following error has occurred:\n")) << r.Err;
    EXPECT_TRUE(Contains(r.Err, " (9)\n")) << r.Err;
    EXPECT_EQ(r.Out, "");
}

TEST_F(CliAgainstInn, FailuresExitWithTheirReport)
{
    AddAccount("inn");
    ASSERT_EQ(Cli.Run({"subscribe", "inn", "no.such.group"}).Code, 0);
    auto r = Cli.Run({"headers", "fetch", "inn", "no.such.group"});
    // An unknown group gives exit 1 and a report naming the task, the server's 411 reply and "
    // (4)". No mark is written for it.
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(Contains(r.Err, "  Task: Fetch headers\n")) << r.Err;
    EXPECT_TRUE(Contains(r.Err, "411 ")) << r.Err;
    EXPECT_TRUE(Contains(r.Err, " (4)\n")) << r.Err;
    EXPECT_EQ(LastFetched("inn", "no.such.group"), -1);

    r = Cli.Run({"headers", "fetch", "inn", "misc.not.subscribed"});
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(Contains(r.Err, "is not subscribed")) << r.Err;

    r = Cli.Run({"headers", "fetch", "inn"});
    // A fetch without a group is a usage error, exit 2. So is a subscription to a name with path
    // steps, and it creates no file at the data directory's top.
    EXPECT_EQ(r.Code, 2);
    r = Cli.Run({"subscribe", "inn", "../../escape"});
    EXPECT_EQ(r.Code, 2);
    EXPECT_FALSE(fs::exists(Cli.DataDir + "escape.mdx"));
}

// Kills land anywhere: during the connection and the XOVER (by time), and
// while the records are appended or just after the last one, before
// "LastFetchedHeader" is written (by watching the store grow). Every store
// left behind opens and never holds an article twice; the run after them
// completes it.
TEST_F(CliAgainstInn, KilledFetchesLeaveAStoreThatOpensAndTheRerunStoresEachArticleOnce)
{
    // How long a whole fetch takes here, and the size of the store it
    // leaves, measured in a data directory of its own.
    double whole = 0;
    uintmax_t fullSize = 0;
    {
        // The timing run has its own runner and data directory with the same environment. The test
        // process's paths switch to it and back afterwards.
        cCliRunner timing;
        timing.Environment = Cli.Environment;
        SetAppPaths(timing.DataDir);
        ASSERT_EQ(timing.Run({"account", "add", "t", "--server", Server.Host, "--port",
                              std::to_string(Server.ReaderPort)}).Code, 0);
        cAccountSettings(AccountSettingsFile("t")).SetDownloadLimitExists(false);
        ASSERT_EQ(timing.Run({"subscribe", "t", FillGroup}).Code, 0);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(timing.Run({"headers", "fetch", "t", FillGroup}).Code, 0);
        // whole is the length of a complete fetch in seconds; the kills below are placed as
        // fractions of it.
        whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        fullSize = fs::file_size(GroupStorePath("t", FillGroup));
        SetAppPaths(Cli.DataDir);
    }

    AddAccount("inn");
    ASSERT_EQ(Cli.Run({"subscribe", "inn", FillGroup}).Code, 0);
    const std::string path = GroupStorePath("inn", FillGroup);
    auto check = [&](const std::string& when, bool killed) {
        const cStoreState state = ReadStore(path);
        std::printf("kill %s (%s): %zu records%s\n", when.c_str(), killed ? "killed" : "had ended",
                    state.Numbers.size(), state.ListedWhole ? "" : ", a record cut off at the end");
        EXPECT_TRUE(state.Opens) << when;
        EXPECT_EQ(Duplicates(state.Numbers), 0u) << when;
    };
    // These kills fall at 5%, 30% and 60% of a whole fetch. Kill's result tells whether the child
    // was still running and goes into the printed line.
    for (const double fraction : {0.05, 0.3, 0.6}) {
        const pid_t child = Cli.Start({"headers", "fetch", "inn", FillGroup});
        std::this_thread::sleep_for(std::chrono::duration<double>(whole * fraction));
        check("at " + std::to_string(int(fraction * 100)) + "% of the time", Cli.Kill(child));
    }
    // Each rerun appends only what the store lacks, so the targets are
    // taken from where the store stands.
    for (const double share : {0.0, 0.5, 1.0}) {
        const uintmax_t before = fs::file_size(path);
        // The target is one byte past the current size, then halfway, then the full size. For
        // example, before 1000 and full 5000 give 1001, 3000 and 5000.
        const uintmax_t target = before + 1 + uintmax_t(double(fullSize - before - 1) * share);
        const pid_t child = Cli.Start({"headers", "fetch", "inn", FillGroup});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::error_code ec;
        // The loop polls every 200 microseconds for up to 60 seconds. On an error, file_size with
        // ec returns the largest value, which ends the wait.
        while (fs::file_size(path, ec) < target && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        check("with the store at " + std::to_string(int(share * 100)) + "% of its new records",
              Cli.Kill(child));
    }

    // A last run that is not killed must complete the store: no cut-off record, no duplicates, all
    // 30000 articles, and a highest number equal to the mark.
    const auto r = Cli.Run({"headers", "fetch", "inn", FillGroup});
    ASSERT_EQ(r.Code, 0) << r.Err;
    const cStoreState state = ReadStore(path);
    EXPECT_TRUE(state.ListedWhole);
    EXPECT_EQ(Duplicates(state.Numbers), 0u);
    const int32_t high = LastFetched("inn", FillGroup);
    EXPECT_EQ(state.Numbers.size(), size_t(FillCount));
    EXPECT_EQ(*std::max_element(state.Numbers.begin(), state.Numbers.end()), high);
}
