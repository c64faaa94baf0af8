// The NNTP client against a local INN server, side by side with a raw pull
// of the same reply (send the command, read bytes up to the end line, no
// parsing) in the same run:
//   - XOver of a group of 200,000 articles, with the peak memory it takes,
//     and XOverEach, which keeps no records;
//   - GetArticle of a 50 MB article.
// The INN instance lives in /var/tmp/tidora-bench-inn and is filled once;
// later runs reuse its spool. TIDORA_BENCH_ARTICLES asks for a smaller group.

#include "nntp/LiteNNTP2.h"
#include "support/SendAll.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <netdb.h>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Times the NNTP client against a raw socket pull of the very same replies from a local INN
// server. main waits for an exclusive lock on the instance and has the test-server script start
// it. It then reads the host and ports from server.env, tops up the two groups when they hold too
// few articles, runs the benchmarks and stops the server. Every measured run goes through cRun,
// which keeps the best wall and CPU seconds per name in Best. PrintComparison then sets each
// client figure against the raw pull of the same reply.
const char* const BenchDir = "/var/tmp/tidora-bench-inn";
// Every user of the shared instance holds this lock while it uses it.
const char* const BenchLock = "/var/tmp/tidora-bench-inn.lock";
const char* const OverviewGroup = "tidora.bench";
const char* const LargeGroup = "tidora.bench.large";
// 50u << 20 is 52,428,800 bytes. LargeArticle stops adding lines once the whole article, headers
// included, reaches this size.
constexpr size_t LargeArticleBytes = 50u << 20;

// ReadServerFacts fills this from server.env and reports failure when either port stays at zero.
struct cServer {
    std::string Host;
    int FeedPort = 0;
    int ReaderPort = 0;
};
cServer Server;

// Best wall and CPU seconds per benchmark, for the closing comparison. The
// CPU time (user and system) is the steadier figure on a busy machine.
struct cBest {
    double Wall = 0;
    double Cpu = 0;
};
std::map<std::string, cBest> Best;

// Only the calling thread's CPU time is counted, so the server's work, done in another process, is
// not in it.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// One measured run: wall and CPU time from its construction to Stop.
class cRun {
public:
    // Wall and CPU minima are kept apart, so the two best figures for one name may come from
    // different iterations. The first Stop for a name stores its figures as they are.
    void Stop(const std::string& name) const
    {
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - WallStart).count();
        const double cpu = CpuSeconds() - CpuStart;
        auto it = Best.find(name);
        if (it == Best.end()) {
            Best[name] = {wall, cpu};
            return;
        }
        it->second.Wall = std::min(it->second.Wall, wall);
        it->second.Cpu = std::min(it->second.Cpu, cpu);
    }

private:
    std::chrono::steady_clock::time_point WallStart = std::chrono::steady_clock::now();
    double CpuStart = CpuSeconds();
};

// --- the server ------------------------------------------------------------

// The build may name this file relative to the build directory; then the
// source tree is found from where the program runs (make bench runs it from
// the source tree).
std::string SourceDir()
{
    // Example: with __FILE__ as ../bench/nntp_bench.cpp the cut leaves "..", which is relative. So
    // the script is looked for in the working directory, and "." wins when it is there.
    if (const char* dir = std::getenv("TIDORA_SOURCE_DIR")) return dir;
    std::string file = __FILE__;  // <source>/bench/nntp_bench.cpp
    const std::string dir = file.substr(0, file.rfind("/bench/"));
    if (!dir.empty() && dir[0] == '/') return dir;
    return access("scripts/inn-test-server.sh", X_OK) == 0 ? "." : dir;
}

bool ServerCommand(const std::string& action)
{
    // The script path is wrapped in single quotes so that a source directory with blanks stays one
    // shell word.
    const std::string command =
        "'" + SourceDir() + "/scripts/inn-test-server.sh' " + action + " " + BenchDir;
    return std::system(command.c_str()) == 0;
}

bool ReadServerFacts()
{
    // Lines are KEY=VALUE, split at the first '='. Lines without one are skipped. A missing file
    // or key leaves an empty string, which atoi turns into 0 and so into failure.
    std::ifstream in(std::string(BenchDir) + "/server.env");
    std::map<std::string, std::string> facts;
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) facts[line.substr(0, eq)] = line.substr(eq + 1);
    }
    Server.Host = facts["INN_HOST"];
    Server.FeedPort = std::atoi(facts["INN_FEED_PORT"].c_str());
    Server.ReaderPort = std::atoi(facts["INN_READER_PORT"].c_str());
    return Server.FeedPort > 0 && Server.ReaderPort > 0;
}

// --- raw sockets -------------------------------------------------------------

int Dial(int port)
{
    // Only the first address getaddrinfo returns is tried, and the family is left open, so it may
    // be IPv4 or IPv6. A failed lookup, socket or connect gives -1.
    addrinfo hints{}, *list = nullptr;
    hints.ai_socktype = SOCK_STREAM;
    if (getaddrinfo(Server.Host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) return -1;
    const int fd = socket(list->ai_family, list->ai_socktype, 0);
    if (fd >= 0 && connect(fd, list->ai_addr, list->ai_addrlen) != 0) {
        close(fd);
        freeaddrinfo(list);
        return -1;
    }
    freeaddrinfo(list);
    return fd;
}

// One byte per recv, so nothing past the newline is consumed and the next reply starts clean. The
// line keeps its CRLF. A closed or failing socket ends it early, possibly empty.
std::string ReadLine(int fd)
{
    std::string line;
    char c;
    while (recv(fd, &c, 1, 0) == 1) {
        line += c;
        if (c == '\n') break;
    }
    return line;
}

// Reads a multi-line reply (status line included) to its end line in reads
// of readSize bytes; the bytes read.
size_t PullToEndLine(int fd, size_t readSize)
{
    // Static, so the 64 KB is not on the stack. Every call reuses it, and readSize is capped at
    // its size.
    static char buffer[1 << 16];
    // Holds the last five bytes seen across reads, so an end line split between two reads still
    // matches. Example: one read ends \r\n. and the next is \r\n. The shift keeps three old bytes
    // and appends two new ones, giving \r\n.\r\n.
    char tail[5] = {};
    size_t total = 0;
    for (;;) {
        const ssize_t n = recv(fd, buffer, std::min(readSize, sizeof buffer), 0);
        if (n <= 0) return total;
        total += size_t(n);
        const size_t keep = std::min<size_t>(size_t(n), 5);
        std::memmove(tail, tail + keep, 5 - keep);
        std::memcpy(tail + 5 - keep, buffer + n - ssize_t(keep), keep);
        if (std::memcmp(tail, "\r\n.\r\n", 5) == 0) return total;
    }
}

// --- filling the groups --------------------------------------------------------

std::string MessageId(const char* group, int i)
{
    return "<" + std::string(group) + "-" + std::to_string(i) + "@tidora.invalid>";
}

// A header block like a busy binary group's: long subjects, a few references.
std::string OverviewArticle(int i)
{
    const std::string n = std::to_string(i);
    std::string a = "Path: bench.invalid!not-for-mail\r\n"
                    "From: Poster " + std::to_string(i % 500) + " <poster" +
                    std::to_string(i % 500) + "@example.invalid>\r\n"
                    "Newsgroups: " + OverviewGroup + "\r\n"
                    "Subject: [" + std::to_string(i / 40) + "/5000] - \"holiday-pictures-" +
                    std::to_string(i / 40) + ".part" + std::to_string(i % 40 + 1) +
                    ".rar\" yEnc (" + std::to_string(i % 40 + 1) + "/40)\r\n"
                    "Date: Mon, 01 Jan 2024 10:00:00 +0000\r\n"
                    "Message-ID: " + MessageId(OverviewGroup, i) + "\r\n";
    // Three articles in four, from the third on, refer to the two before them. Article 7 gets 5
    // and 6, while 8 and 12 get none.
    if (i % 4 != 0 && i > 2)
        a += "References: " + MessageId(OverviewGroup, i - 2) + " " +
             MessageId(OverviewGroup, i - 1) + "\r\n";
    // Feed sends the text as it stands, so the body line "..leading dot" is already in its
    // dot-stuffed wire form.
    a += "Lines: 3\r\n\r\nThe body of article " + n +
         ".\r\nIt is short; the overview is what counts here.\r\n..leading dot\r\n";
    return a;
}

std::string LargeArticle()
{
    std::string a = "Path: bench.invalid!not-for-mail\r\n"
                    "From: Big <big@example.invalid>\r\n"
                    "Newsgroups: " + std::string(LargeGroup) + "\r\n"
                    "Subject: A 50 MB article\r\n"
                    "Date: Mon, 01 Jan 2024 10:00:00 +0000\r\n"
                    "Message-ID: " + MessageId(LargeGroup, 1) + "\r\n\r\n";
    // Each line is 126 characters plus CRLF, 128 bytes, so the loop overshoots the size by at most
    // one line.
    std::string line(126, 'x');
    for (size_t i = 0; a.size() < LargeArticleBytes; ++i) {
        // Every 64th line, starting with the first, begins with a dot. The others begin with the
        // letter at i modulo 26.
        line[0] = i % 64 == 0 ? '.' : char('A' + i % 26);  // some lines need stuffing
        a += line;
        a += "\r\n";
    }
    return a;
}

// Offers articles first..last with streaming TAKETHIS, a batch at a time.
bool Feed(int first, int last, std::string (*article)(int), const char* group)
{
    // The feed port must greet with 200 and accept MODE STREAM with 203. Anything else ends the
    // feed with false.
    const int fd = Dial(Server.FeedPort);
    if (fd < 0 || ReadLine(fd).compare(0, 3, "200") != 0) return false;
    SendAll(fd, "MODE STREAM\r\n");
    if (ReadLine(fd).compare(0, 3, "203") != 0) return false;
    constexpr int Batch = 500;
    // Each batch of up to 500 articles goes out in one SendAll. Then one reply line per offered
    // article is read, so no replies are left waiting when the next batch starts.
    for (int start = first; start <= last; start += Batch) {
        const int end = std::min(last, start + Batch - 1);
        std::string out;
        for (int i = start; i <= end; ++i)
            out += "TAKETHIS " + MessageId(group, i) + "\r\n" + article(i) + ".\r\n";
        if (!SendAll(fd, out)) return false;
        for (int i = start; i <= end; ++i) ReadLine(fd);
        // Prints when the fed count crosses a multiple of 20,000. With first = 1, the batch ending
        // at 20,000 gives 0 < 500 and prints; the one ending at 20,500 gives 500 and does not.
        if ((end - first + 1) % 20000 < Batch)
            std::fprintf(stderr, "  fed %d of %d articles\n", end - first + 1, last - first + 1);
    }
    close(fd);
    return true;
}

int ArticlesIn(const char* group)
{
    const int fd = Dial(Server.ReaderPort);
    ReadLine(fd);
    SendAll(fd, "GROUP " + std::string(group) + "\r\n");
    const std::string reply = ReadLine(fd);
    close(fd);
    // The reply is "211 count low high group", and atoi after the four-character prefix takes the
    // count. Any other reply, or none, gives 0.
    return reply.compare(0, 3, "211") == 0 ? std::atoi(reply.c_str() + 4) : 0;
}

int WantedArticles()
{
    const char* wanted = std::getenv("TIDORA_BENCH_ARTICLES");
    // When unset the size is 200,000. A value below 1, or one atoi cannot read, gives 1.
    return wanted ? std::max(1, std::atoi(wanted)) : 200000;
}

bool FillGroups()
{
    const int wanted = WantedArticles();
    const int have = ArticlesIn(OverviewGroup);
    // Only numbers above the group's current count are fed, so a kept spool is topped up, not
    // refilled. The large group is fed only while it is empty. The closing check asks the server
    // again.
    if (have < wanted) {
        std::fprintf(stderr, "Filling %s with %d articles (once; the spool is kept)...\n",
                     OverviewGroup, wanted - have);
        const auto start = std::chrono::steady_clock::now();
        if (!Feed(have + 1, wanted, OverviewArticle, OverviewGroup)) return false;
        std::fprintf(stderr, "  took %.1f s\n",
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    if (ArticlesIn(LargeGroup) == 0 && !Feed(1, 1, [](int) { return LargeArticle(); }, LargeGroup))
        return false;
    return ArticlesIn(OverviewGroup) >= wanted && ArticlesIn(LargeGroup) > 0;
}

// --- measuring -----------------------------------------------------------------

long StatusKb(const char* field)
{
    // A line reads like "VmRSS:   12345 kB". atol starts one character past the field name, skips
    // the blanks and stops at " kB", so the value is in kB. A missing field gives 0.
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, std::strlen(field), field) == 0) return std::atol(line.c_str() + std::strlen(field) + 1);
    return 0;
}

// The high-water mark of resident memory starts again from what is resident now.
void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A stream buffer that drops every byte. xsputn reports all n characters written and overflow
// returns the character it is given, so writes report success and cost nothing past the client's
// own work.
class cDiscardBuffer : public std::streambuf {
protected:
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    int_type overflow(int_type c) override { return c; }
};

struct cReader : TLiteNNTP2 {
    cReader()
    {
        // The member Server shadows the global here, hence ::Server for the facts from server.env.
        Server = ::Server.Host;
        Port = ::Server.ReaderPort;
        TimeOut = 60;
        OnError = [](TLiteSocket&, ErrorTypes type, const std::string& text) {
            std::fprintf(stderr, "NNTP error (%d): %s\n", int(type), text.c_str());
        };
    }
};

// XOverEach with a handler that keeps nothing: the protocol and the parsing
// of the lines alone, without the array of records.
void BM_XOverEach(benchmark::State& state)
{
    cReader nntp;
    if (!nntp.Connect() || !nntp.SelectGroup(OverviewGroup)) return state.SkipWithError("no server");
    size_t records = 0;
    for (auto _ : state) {
        const cRun run;
        // Reset each iteration, so the counter reports the last run's count.
        records = 0;
        if (!nntp.XOverEach(nntp.MessageLow, nntp.MessageHigh, [&](cXOverBlock&) { ++records; }))
            return state.SkipWithError("XOVER failed");
        run.Stop("xover_each");
    }
    state.counters["records"] = double(records);
}

void BM_XOver(benchmark::State& state)
{
    cReader nntp;
    if (!nntp.Connect() || !nntp.SelectGroup(OverviewGroup)) return state.SkipWithError("no server");
    // VmHWM is the whole process's peak, so it is reset after connecting, and the resident size at
    // that point is reported too. The peak minus that is about what the records add.
    const long rssBefore = StatusKb("VmRSS:");
    ResetPeakMemory();
    size_t records = 0;
    for (auto _ : state) {
        const cRun run;
        // Declared inside the loop, so each iteration fills an empty array and frees it before the
        // next.
        cXOverBlocks blocks;
        if (!nntp.XOver(nntp.MessageLow, nntp.MessageHigh, blocks)) return state.SkipWithError("XOVER failed");
        records = blocks.size();
        run.Stop("xover");
    }
    state.counters["records"] = double(records);
    // kIsIterationInvariantRate multiplies by the iteration count and divides by the time, turning
    // the per-run count into records per second.
    state.counters["records/s"] = benchmark::Counter(double(records), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_MB"] = double(StatusKb("VmHWM:")) / 1024;
    state.counters["rss_before_MB"] = double(rssBefore) / 1024;
}

// state.range(0): bytes per read; the client itself reads up to 64 KB at a
// time (it read 1024 before).
void BM_XOverRawPull(benchmark::State& state)
{
    // The probe client only learns the group's article range. The pull itself runs on a separate
    // raw connection with the same GROUP and XOVER range.
    cReader probe;
    if (!probe.Connect() || !probe.SelectGroup(OverviewGroup)) return state.SkipWithError("no server");
    const int fd = Dial(Server.ReaderPort);
    ReadLine(fd);
    SendAll(fd, "GROUP " + std::string(OverviewGroup) + "\r\n");
    ReadLine(fd);
    const std::string command =
        "XOVER " + std::to_string(probe.MessageLow) + "-" + std::to_string(probe.MessageHigh) + "\r\n";
    size_t bytes = 0;
    for (auto _ : state) {
        const cRun run;
        SendAll(fd, command);
        // range(0) is 65536 or 1024 as registered below. The byte count includes the status line
        // and the end line.
        bytes = PullToEndLine(fd, size_t(state.range(0)));
        // The read size is part of the name, so each argument keeps its own best figures for
        // PrintComparison.
        run.Stop("xover_raw_" + std::to_string(state.range(0)));
    }
    close(fd);
    state.counters["MB"] = double(bytes) / (1 << 20);
}

void BM_GetArticle(benchmark::State& state)
{
    cReader nntp;
    if (!nntp.Connect() || !nntp.SelectGroup(LargeGroup)) return state.SkipWithError("no server");
    cDiscardBuffer discard;
    std::ostream out(&discard);
    int32_t stored = 0;
    // The last progress report gives the article size for the MB counters.
    nntp.OnBodyProgress = [&](TLiteNNTP2&, int32_t bytes) { stored = bytes; };
    for (auto _ : state) {
        const cRun run;
        if (!nntp.GetArticle(akArticle, nntp.MessageLow, out)) return state.SkipWithError("ARTICLE failed");
        run.Stop("article");
    }
    state.counters["MB"] = double(stored) / (1 << 20);
    state.counters["MB/s"] = benchmark::Counter(double(stored) / (1 << 20), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_GetArticleRawPull(benchmark::State& state)
{
    cReader probe;
    if (!probe.Connect() || !probe.SelectGroup(LargeGroup)) return state.SkipWithError("no server");
    const int fd = Dial(Server.ReaderPort);
    ReadLine(fd);
    SendAll(fd, "GROUP " + std::string(LargeGroup) + "\r\n");
    ReadLine(fd);
    size_t bytes = 0;
    for (auto _ : state) {
        const cRun run;
        SendAll(fd, "ARTICLE " + std::to_string(probe.MessageLow) + "\r\n");
        bytes = PullToEndLine(fd, size_t(state.range(0)));
        run.Stop("article_raw_" + std::to_string(state.range(0)));
    }
    close(fd);
    state.counters["MB"] = double(bytes) / (1 << 20);
    state.counters["MB/s"] = benchmark::Counter(double(bytes) / (1 << 20), benchmark::Counter::kIsIterationInvariantRate);
}

// Each client figure against the raw pulls with 64 KB reads and with
// 1024-byte reads (the client's old read size): the second shows what the
// read size alone makes.
void PrintComparison()
{
    // A wall ratio above 1 means the client took longer. A pair is skipped when either name never
    // ran, as under a benchmark filter, and that check also keeps operator[] from inserting empty
    // entries.
    auto ratio = [](const std::string& client, const std::string& raw) {
        if (!Best.count(client) || !Best.count(raw)) return;
        const cBest& c = Best[client];
        const cBest& r = Best[raw];
        std::printf("%-10s best %.3f s (%.3f s cpu); %-17s best %.3f s (%.3f s cpu): %.2fx wall\n",
                    client.c_str(), c.Wall, c.Cpu, raw.c_str(), r.Wall, r.Cpu, c.Wall / r.Wall);
    };
    for (const char* size : {"65536", "1024"}) {
        ratio("xover", std::string("xover_raw_") + size);
        ratio("xover_each", std::string("xover_raw_") + size);
        ratio("article", std::string("article_raw_") + size);
    }
    // A ratio above 1 means 1024-byte reads took longer for the same reply.
    auto floor = [](const std::string& what) {
        const std::string small = what + "_raw_1024", large = what + "_raw_65536";
        if (!Best.count(small) || !Best.count(large)) return;
        std::printf("%-8s raw pull with 1024-byte reads / with 64 KB reads: %.2fx wall\n",
                    what.c_str(), Best[small].Wall / Best[large].Wall);
    };
    floor("xover");
    floor("article");
}

}  // namespace

// Each benchmark runs a fixed 3 or 5 iterations, not a time budget. UseRealTime reports wall time
// rather than the main thread's CPU time.
BENCHMARK(BM_XOverRawPull)->Arg(65536)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_XOverEach)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_XOver)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_GetArticleRawPull)->Arg(65536)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_GetArticle)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Without the INN binary the program prints why and exits 0, so the benchmark is skipped
    // rather than failed.
    if (access("/usr/lib/news/bin/innd", X_OK) != 0) {
        std::printf("nntp_bench: INN 2 is not installed (scripts/install-deps.sh); skipped\n");
        return 0;
    }
    // The first flock is non-blocking only so that a waiting message can be printed; the second
    // one waits. The lock lasts until the process exits. If the file cannot be opened, the run
    // goes on unlocked.
    const int lock = open(BenchLock, O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) != 0) {
        std::fprintf(stderr, "Waiting for another user of %s...\n", BenchDir);
        flock(lock, LOCK_EX);
    }
    if (!ServerCommand("start") || !ReadServerFacts()) {
        std::printf("nntp_bench: the INN server did not start; skipped\n");
        return 0;
    }
    if (FillGroups()) {
        benchmark::RunSpecifiedBenchmarks();
        PrintComparison();
    } else {
        std::printf("nntp_bench: the groups could not be filled; skipped\n");
    }
    // The server is stopped whether or not the groups could be filled.
    ServerCommand("stop");
    benchmark::Shutdown();
    return 0;
}
