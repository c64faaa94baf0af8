// The quick search of the subscribed groups dialog over a server's groups
// list of 100,000 names: one search per keystroke of a typed search, and
// reading the list. Figures only; a keystroke should stay well under 30 ms.

#include "store/unitGroupFilter.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

constexpr int GroupCount = 100000;

// Names shaped like a big server's: a few hierarchies, deep binaries
// groups, regional and numbered groups, 10 to 70 bytes each.
std::string MakeGroupsList(int count)
{
    static const char* const tops[] = {"alt", "alt.binaries", "comp", "de", "fr", "rec", "sci",
                                       "soc", "news", "misc", "uk", "it", "microsoft.public", "free"};
    static const char* const words[] = {
        "pictures", "test", "lang", "c", "music", "mp3", "linux", "sport", "football", "talk",
        "politics", "games", "sounds", "dvd", "tv", "anime", "erotica", "comics", "os", "windows",
        "sources", "discussion", "help", "announce", "misc", "fan", "photos", "nature", "space",
        "physics", "software", "hardware", "boats", "cars", "recipes", "movies", "hd", "ebook"};
    std::mt19937 random(7);
    std::string text;
    text.reserve(size_t(count) * 40);
    for (int i = 0; i < count; ++i) {
        std::string name = tops[random() % std::size(tops)];
        for (int parts = 1 + int(random() % 4); parts > 0; --parts) name += std::string(".") + words[random() % std::size(words)];
        if (random() % 4 == 0) name += "." + std::to_string(random() % 1000);
        text += name + "\r\n";
    }
    return text;
}

const cGroupNames& Groups()
{
    static const cGroupNames groups = [] {
        cGroupNames names;
        names.SetText(MakeGroupsList(GroupCount));
        return names;
    }();
    return groups;
}

// The searches a user types; each iteration is one keystroke, the search
// of the next longer prefix of the text (cycling), so the time per
// iteration is the time per keystroke.
const char* const Searches[] = {"alt pictures", "binaries.hd", "linux", "zzz", "a"};

void BM_SearchPerKeystroke(benchmark::State& state)
{
    const std::string text = Searches[state.range(0)];
    const cGroupNames& groups = Groups();
    size_t typed = 0;
    for (auto _ : state) {
        typed = typed % text.size() + 1;
        const auto rows = FilterGroups(groups, SearchWords(text.substr(0, typed)));
        benchmark::DoNotOptimize(rows.data());
    }
    const size_t found = FilterGroups(groups, SearchWords(text)).size();
    state.SetLabel("\"" + text + "\" finds " + std::to_string(found) + " of " + std::to_string(groups.size()));
}
BENCHMARK(BM_SearchPerKeystroke)->DenseRange(0, int(std::size(Searches)) - 1)->Unit(benchmark::kMillisecond);

void BM_ReadGroupsList(benchmark::State& state)
{
    const std::string text = MakeGroupsList(GroupCount);
    for (auto _ : state) {
        cGroupNames names;
        names.SetText(text);
        benchmark::DoNotOptimize(names.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadGroupsList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
