// Message store at a big group's size: appending a million fetched headers,
// listing them, marking a hundred thousand read in place, and counting the
// unread records from the index as the folder tree does at start.
//
// Memory per listed record is measured two ways: the heap bytes in use that
// the listing adds (glibc mallinfo2, exact), and the growth of the process's
// peak resident size (getrusage ru_maxrss) across the listing.
// TIDORA_BENCH_RECORDS sets a smaller count for a smoke run (a multiple of
// 10,000); TIDORA_BENCH_KEEP keeps the store for profiling.

#include "model/unitAppPaths.h"
#include "platform/unitPlatformConsole.h"
#include "store/unitMailbox.h"
#include "store/unitUnreadCount.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

int64_t RecordCount()
{
    const char* text = std::getenv("TIDORA_BENCH_RECORDS");
    return text ? std::max<int64_t>(10000, std::atoll(text) / 10000 * 10000) : 1000000;
}

struct cBenchStore {
    cConsolePlatform Platform;
    fs::path Dir;
    std::string Index;

    cBenchStore()
    {
        SetPlatform(&Platform);
        Dir = fs::temp_directory_path() / ("tidora_mailbox_bench_" + std::to_string(getpid()));
        fs::create_directories(Dir / "Temp");
        SetAppPaths(Dir.string());
        Index = (Dir / "alt.binaries.bench.mdx").string();
    }
    ~cBenchStore() { if (!std::getenv("TIDORA_BENCH_KEEP")) fs::remove_all(Dir); }
};

cBenchStore& Bench()
{
    static cBenchStore bench;
    return bench;
}

std::string Pick(std::mt19937& rng, std::initializer_list<const char*> words, int count)
{
    std::string text;
    const auto* list = words.begin();
    for (int i = 0; i < count; ++i) {
        if (i) text += ' ';
        text += list[rng() % words.size()];
    }
    return text;
}

// A header as a fetch stores it: a string block of about 250 to 400 bytes.
void FillHeader(cMessage& msg, std::mt19937& rng, int32_t number)
{
    const std::string id = "<" + std::to_string(number) + "." + std::to_string(rng()) +
                           "@reader.example-news.com>";
    msg.Subject = "Re: " + Pick(rng, {"weekly", "posting", "question", "about", "the", "new",
                                      "release", "binaries", "repost", "part", "[01/42]"},
                                5 + static_cast<int>(rng() % 6));
    msg.FromName = Pick(rng, {"Ann", "Bob", "Carla", "Dmitri", "Eve"}, 2);
    msg.FromEmail = "poster" + std::to_string(rng() % 5000) + "@example-mail.org";
    msg.From = msg.FromName + " <" + msg.FromEmail + ">";
    msg.ServerName = "news.example-news.com";
    msg.MessageID = id;
    const int depth = static_cast<int>(rng() % 4);
    msg.References.clear();
    for (int i = 0; i < depth; ++i)
        msg.References += (i ? " <" : "<") + std::to_string(rng()) + "@reader.example-news.com>";
    msg.ThreadPath = depth ? msg.References + " " + id : id;
    msg.ThreadDepth = depth;
    msg.ArticleNumber = number;
    msg.Size = 2000 + static_cast<int32_t>(rng() % 5000);
    msg.Date = 45000.0 + number / 1000.0;
}

void ReportIndexSize(benchmark::State& state, int64_t count)
{
    const auto bytes = static_cast<double>(fs::file_size(Bench().Index));
    state.counters["index_MB"] = bytes / 1e6;
    state.counters["avg_record_bytes"] = bytes / static_cast<double>(count);
    state.SetItemsProcessed(state.iterations() * count);
}

// One AddMessage per header.
void BM_AddHeaders(benchmark::State& state)
{
    const int64_t count = RecordCount();
    std::mt19937 rng(42);
    for (auto _ : state) {
        cMailbox::CreateEmptyMailbox(Bench().Index);
        cMailbox store;
        store.LoadFile(Bench().Index);
        cMessageRef msg = cMessageRef::Adopt(NewMessage(false));
        for (int64_t i = 0; i < count; ++i) {
            FillHeader(*msg, rng, static_cast<int32_t>(i + 1));
            if (!store.AddMessage(msg.get())) state.SkipWithError("AddMessage failed");
        }
    }
    ReportIndexSize(state, count);
}

// AddMessages with batches of 10,000 headers, as a header fetch stores them.
void BM_AddHeadersBatched(benchmark::State& state)
{
    constexpr int64_t Batch = 10000;
    const int64_t count = RecordCount();
    std::mt19937 rng(42);
    std::vector<cMessageRef> holders;
    std::vector<cMessage*> batch;
    for (int64_t i = 0; i < Batch; ++i) {
        holders.push_back(cMessageRef::Adopt(NewMessage(false)));
        batch.push_back(holders.back().get());
    }
    for (auto _ : state) {
        cMailbox::CreateEmptyMailbox(Bench().Index);
        cMailbox store;
        store.LoadFile(Bench().Index);
        for (int64_t done = 0; done < count; done += Batch) {
            state.PauseTiming();
            for (int64_t i = 0; i < Batch; ++i)
                FillHeader(*batch[i], rng, static_cast<int32_t>(done + i + 1));
            state.ResumeTiming();
            if (!store.AddMessages(batch)) state.SkipWithError("AddMessages failed");
        }
    }
    ReportIndexSize(state, count);
}

long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_ListArticles(benchmark::State& state)
{
    cMailbox store;
    store.LoadFile(Bench().Index);
    size_t listed = 0;
    const long PeakRssKbAtStart = PeakRssKb();
    for (auto _ : state) {
        state.PauseTiming();
        const size_t heapBefore = mallinfo2().uordblks;
        const long rssBefore = PeakRssKb();
        auto* list = new cMessageList;
        state.ResumeTiming();
        if (!store.GetArticlesList(*list)) state.SkipWithError("GetArticlesList failed");
        state.PauseTiming();
        listed = list->size();
        const double n = static_cast<double>(std::max<size_t>(listed, 1));
        state.counters["heap_bytes_per_record"] =
            static_cast<double>(mallinfo2().uordblks - heapBefore) / n;
        // Only the first listing can raise the peak; later ones reuse freed memory.
        if (rssBefore == PeakRssKbAtStart)
            state.counters["peak_rss_bytes_per_record"] =
                static_cast<double>(PeakRssKb() - rssBefore) * 1024.0 / n;
        state.counters["sizeof_cMessage"] = sizeof(cMessage);
        delete list;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(listed));
}

void BM_SoftModifyRead(benchmark::State& state)
{
    cMailbox store;
    store.LoadFile(Bench().Index);
    cMessageList list;
    store.GetArticlesList(list);
    const size_t count = std::min<size_t>(100000, list.size());
    for (auto _ : state) {
        // Spread over the whole file, as marking a thread read does.
        const size_t step = list.size() / count;
        for (size_t i = 0; i < count; ++i) {
            cMessage* msg = list[i * step].get();
            msg->Read ^= 1;
            if (!store.ModifyMessage_Soft(msg)) state.SkipWithError("ModifyMessage_Soft failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}

// The folder tree's count of a group's unread records at start, from the
// page cache (0) or with the index dropped from it first (1; only pages
// already written back can be dropped, so the store is synced).
void BM_CountUnreadAtStart(benchmark::State& state)
{
    const bool cold = state.range(0) != 0;
    int32_t unread = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            const int fd = open(Bench().Index.c_str(), O_RDONLY | O_CLOEXEC);
            fsync(fd);
            posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            close(fd);
            state.ResumeTiming();
        }
        CountUnreadRecords(Bench().Index, unread);
    }
    state.counters["unread"] = unread;
    state.counters["index_MB"] = static_cast<double>(fs::file_size(Bench().Index)) / 1e6;
}

}  // namespace

BENCHMARK(BM_AddHeaders)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddHeadersBatched)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListArticles)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoftModifyRead)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountUnreadAtStart)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
