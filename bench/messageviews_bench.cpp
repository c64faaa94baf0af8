// The message list views at a big group's size: a million records threaded
// (conversations with References cut short now and then) and joined into
// binary series (40 parts each, some incomplete), from records already in
// a header table. Reports the time, the heap the finished view adds per
// record on top of the table, and the memory the build held at its peak.
// TIDORA_BENCH_RECORDS sets a smaller count.

#include "store/unitMessageViews.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

namespace {

int64_t RecordCount()
{
    const char* text = std::getenv("TIDORA_BENCH_RECORDS");
    return text ? std::max<int64_t>(1000, std::atoll(text)) : 1000000;
}

// Conversations: a quarter of the articles start one, the others answer a
// recent article, one in ten with its References cut to the parent's id.
cMessageList Conversations(int64_t count)
{
    std::mt19937 random(1);
    cMessageList list;
    list.reserve(size_t(count));
    for (int64_t i = 0; i < count; ++i) {
        auto msg = cMessageRef::Adopt(NewMessage(false));
        msg->ArticleNumber = int32_t(i + 1);
        msg->MessageID = "<" + std::to_string(i) + ".bench@example.invalid>";
        msg->Subject = "Conversation " + std::to_string(i % 5000);
        msg->Read = random() % 3 == 0;
        if (i > 0 && random() % 4 != 0) {
            const cMessage& parent = *list[size_t(i - 1 - int64_t(random() % std::min<int64_t>(i, 2000)))];
            const bool cut = random() % 10 == 0 && parent.ThreadDepth > 0;
            msg->References = cut ? parent.MessageID : parent.ThreadPath;
            msg->ThreadDepth = cut ? 1 : parent.ThreadDepth + 1;
            if (msg->ThreadDepth > 30) {  // keep paths realistic
                msg->References = parent.MessageID;
                msg->ThreadDepth = 1;
            }
        }
        msg->ThreadPath = msg->References.empty() ? msg->MessageID : msg->References + " " + msg->MessageID;
        list.push_back(std::move(msg));
    }
    return list;
}

// A header fetch of 2,500 articles whose References run to hundreds of ids,
// most never fetched, each ending in the previous article's id: no exact
// path matches, so every article takes the wider search over many levels.
constexpr int64_t LongReferencesCount = 2500;

cMessageList LongReferences(int64_t count)
{
    std::mt19937 random(3);
    cMessageList list;
    for (int32_t i = 0; i < int32_t(count); ++i) {
        auto msg = cMessageRef::Adopt(NewMessage(false));
        msg->ArticleNumber = i + 1;
        msg->MessageID = "<" + std::to_string(i) + ".long@example.invalid>";
        const int unknown = 300 + int(random() % 700);
        for (int k = 0; k < unknown; ++k)
            msg->References += "<" + std::to_string(random()) + ".gone@example.invalid> ";
        msg->References += i ? list.back()->MessageID : "<first.gone@example.invalid>";
        msg->ThreadDepth = unknown + 1;
        msg->ThreadPath = msg->References + " " + msg->MessageID;
        list.push_back(std::move(msg));
    }
    return list;
}

// Series of 40 parts; one part in a hundred never arrived.
cMessageList SeriesParts(int64_t count)
{
    std::mt19937 random(2);
    cMessageList list;
    list.reserve(size_t(count));
    for (int64_t i = 0; i < count; ++i) {
        if (random() % 100 == 0) continue;
        auto msg = cMessageRef::Adopt(NewMessage(false));
        msg->ArticleNumber = int32_t(i + 1);
        msg->Subject = "[" + std::to_string(i / 40) + "/25000] - \"holiday-pictures-" +
                       std::to_string(i / 40) + ".rar\" yEnc (" + std::to_string(i % 40 + 1) + "/40)";
        msg->Size = 400000;
        list.push_back(std::move(msg));
    }
    return list;
}

long StatusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, std::strlen(field), field) == 0) return std::atol(line.c_str() + std::strlen(field) + 1);
    return 0;
}

// The high-water mark of resident memory starts again from what is resident now.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

template <class tBuild>
void RunView(benchmark::State& state, cMessageList (*make)(int64_t), tBuild build,
             const int64_t count = RecordCount())
{
    size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The records as a listing of the store gives them: a header table.
        auto table = std::make_shared<cHeaderTable>();
        for (const cMessageRef& msg : make(count)) table->AppendMessage(*msg);
        const size_t heapBefore = mallinfo2().uordblks;
        ResetPeakMemory();
        const long rssBefore = StatusKb("VmRSS:");
        auto* tree = new cMessageTree;
        cViewCounts counts;
        state.ResumeTiming();
        build(std::move(table), *tree, counts);
        state.PauseTiming();
        rows = size_t(tree->NodeCount());
        // What the build held at its peak beyond the table it was given.
        state.counters["build_peak_MB"] = double(StatusKb("VmHWM:") - rssBefore) / 1024;
        state.counters["view_heap_bytes_per_record"] =
            (double(mallinfo2().uordblks) - double(heapBefore)) / double(count);
        delete tree;
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_ThreadedView(benchmark::State& state)
{
    RunView(state, Conversations, [](std::shared_ptr<cHeaderTable> table, cMessageTree& tree, cViewCounts& counts) {
        BuildThreadedView(std::move(table), {}, tree, counts);
    });
}

void BM_ThreadedViewLongReferences(benchmark::State& state)
{
    RunView(state, LongReferences, [](std::shared_ptr<cHeaderTable> table, cMessageTree& tree, cViewCounts& counts) {
        BuildThreadedView(std::move(table), {}, tree, counts);
    }, LongReferencesCount);
}

void BM_BinaryView(benchmark::State& state)
{
    RunView(state, SeriesParts, [](std::shared_ptr<cHeaderTable> table, cMessageTree& tree, cViewCounts& counts) {
        cViewOptions options;
        options.ShowIncomplete = true;
        BuildBinaryView(std::move(table), options, tree, counts);
    });
}

}  // namespace

BENCHMARK(BM_ThreadedView)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ThreadedViewLongReferences)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BinaryView)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
