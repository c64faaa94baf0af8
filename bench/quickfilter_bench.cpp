// The quick filter at 200,000 rows: one keystroke is the filter over the
// packed subjects and authors plus the sort the list does on the rows it
// is handed. Measured for the first keystroke after a build (which packs
// the texts) and for later ones that match most rows, some, or none.
// TIDORA_BENCH_RECORDS sets another count.

#include "store/unitMessageListOrder.h"
#include "store/unitQuickFilter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>

namespace {

int64_t RecordCount()
{
    const char* text = std::getenv("TIDORA_BENCH_RECORDS");
    return text ? std::max<int64_t>(1000, std::atoll(text)) : 200000;
}

const char* const Words[] = {"tide", "harbour", "ferry", "Re:", "question", "about", "the", "new",
                             "release", "München", "weather", "boat", "engine", "help", "sale",
                             "wanted", "photos", "Zürich", "trip", "report", "update", "fix"};
const char* const Names[] = {"Ann Archer", "Bob Baker", "Cécile Durand", "Dora Evans", "Émile Faure",
                             "Gus Hill", "Ivan Petrov", "Jana Nováková", "Kim Lee", "Lars Olsen"};

// Conversations of a few articles each, subjects of four to eight words.
cMessageTree Rows(int64_t count)
{
    std::mt19937 random(7);
    cMessageTreeBuilder builder;
    builder.Reserve(size_t(count));
    int32_t root = -1;
    for (int64_t i = 0; i < count; ++i) {
        auto msg = cMessageRef::Adopt(NewMessage(false));
        for (int w = 4 + int(random() % 5); w > 0; --w)
            msg->Subject += std::string(msg->Subject.empty() ? "" : " ") + Words[random() % std::size(Words)];
        msg->FromName = Names[random() % std::size(Names)];
        msg->FromEmail = "user" + std::to_string(random() % 5000) + "@example.invalid";
        msg->Date = 45000 + double(i) / 100;
        const bool reply = root >= 0 && random() % 3 != 0;
        const int32_t node = builder.AddRow(reply ? root : -1, *msg);
        if (!reply) root = node;
    }
    cMessageTree tree;
    builder.Finish(tree);
    return tree;
}

// One keystroke: the rows shown and their order by date, newest first.
void Keystroke(cQuickFilter& filter, const std::string& text, benchmark::State& state)
{
    cMessageTree shown;
    filter.Apply(text, shown);
    std::vector<int32_t> order = shown.ChildSlots();
    SortChildSlots(shown, order, 2, true);
    state.counters["rows_shown"] = double(shown.NodeCount());
}

void BM_FirstKeystroke(benchmark::State& state)
{
    const int64_t count = RecordCount();
    cQuickFilter filter;
    for (auto _ : state) {
        state.PauseTiming();
        filter.SetRows(Rows(count));
        state.ResumeTiming();
        Keystroke(filter, "e", state);
    }
    state.counters["rows"] = double(count);
}

void BM_Keystroke(benchmark::State& state, const char* text)
{
    const int64_t count = RecordCount();
    cQuickFilter filter;
    filter.SetRows(Rows(count));
    cMessageTree warm;
    filter.Apply("x", warm);
    for (auto _ : state) Keystroke(filter, text, state);
    state.counters["rows"] = double(count);
}

}  // namespace

BENCHMARK(BM_FirstKeystroke)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Keystroke, most_rows, "e")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, some_rows, "zürich trip")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, an_author, "NOVÁKOVÁ")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, no_row, "qqzx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, cleared, "")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
