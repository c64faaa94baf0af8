// Plain-text bodies shown in the viewer: word wrap and conversion to HTML,
// in lines per second, on a 5 MB article. Figures only.

#include "decode/unitTextToHTML.h"
#include "model/unitStringList.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

constexpr size_t ArticleBytes = 5 << 20;
const std::string C1 = "\"#C5673A\"", C2 = "\"#0000A0\"", Sig = "\"#808040\"";

// A long discussion: unwrapped paragraphs, quoted replies, links and
// addresses, some code with "<" and "&", a signature now and then.
std::string MakeArticle(size_t bytes)
{
    static const char* const words[] = {
        "the", "server", "article", "thread", "reply", "quote", "binary", "posting", "header",
        "a", "of", "and", "to", "in", "is", "that", "for", "it", "with", "as", "newsgroup",
        "http://www.example.com/path/page.html?id=42&x=1,", "someone@example.org.",
        "if (a < b && c > d)", "#include <stdio.h>", "-", "well-known", "why?"};
    std::mt19937 random(42);
    std::string text;
    text.reserve(bytes + 1024);
    while (text.size() < bytes) {
        const int kind = random() % 10;
        const std::string prefix = kind < 3 ? "> " : kind < 4 ? "> > " : "";
        const size_t length = 40 + random() % 400;
        std::string line = prefix;
        while (line.size() < length) {
            line += words[random() % std::size(words)];
            line += ' ';
        }
        text += line + "\r\n";
        if (random() % 8 == 0) text += "\r\n";
        if (random() % 500 == 0) text += "-- \r\nJoe\r\n";
    }
    return text;
}

const std::string& Article()
{
    static const std::string article = MakeArticle(ArticleBytes);
    return article;
}

void Report(benchmark::State& state, size_t lines, size_t bytes)
{
    state.counters["lines/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_WrapText(benchmark::State& state)
{
    const std::string& text = Article();
    size_t lines = 0;
    for (auto _ : state) {
        const std::string wrapped = WrapText(text, 72);
        benchmark::DoNotOptimize(wrapped.data());
        lines = ListFromText(wrapped).size();
    }
    Report(state, lines, text.size());
}

void BM_TextToHTML(benchmark::State& state)
{
    const cStringList lines = ListFromText(WrapText(Article(), 72));
    cTextToHTMLOptions options;
    options.LimitQuotedLines = true;
    for (auto _ : state) {
        const cStringList html = TextToHTML(lines, C1, C2, Sig, options);
        benchmark::DoNotOptimize(html.data());
    }
    Report(state, lines.size(), Article().size());
}

// What the viewer does with a 5 MB body: wrap, split, convert.
void BM_WrapAndConvert5MB(benchmark::State& state)
{
    const std::string& text = Article();
    size_t lines = 0;
    for (auto _ : state) {
        const cStringList wrapped = ListFromText(WrapText(text, 72));
        const cStringList html = TextToHTML(wrapped, C1, C2, Sig, cTextToHTMLOptions{});
        benchmark::DoNotOptimize(html.data());
        lines = wrapped.size();
    }
    Report(state, lines, text.size());
}

// One 5 MB line without a break character: no text may be copied per cut.
void BM_WrapOneHugeLine(benchmark::State& state)
{
    const std::string text(ArticleBytes, 'x');
    size_t lines = 0;
    for (auto _ : state) {
        const std::string wrapped = WrapText(text, 72);
        benchmark::DoNotOptimize(wrapped.data());
        lines = wrapped.size() / 74;
    }
    Report(state, lines, text.size());
}

// A 5 MB quoted paragraph in short lines: every cut flows into the next line.
void BM_WrapFlowingParagraph(benchmark::State& state)
{
    std::string text;
    while (text.size() < ArticleBytes) text += "> " + std::string(75, 'w') + " word\r\n";
    size_t lines = 0;
    for (auto _ : state) {
        const std::string wrapped = WrapText(text, 72);
        benchmark::DoNotOptimize(wrapped.data());
        lines = ListFromText(wrapped).size();
    }
    Report(state, lines, text.size());
}

BENCHMARK(BM_WrapText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextToHTML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapAndConvert5MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapOneHugeLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapFlowingParagraph)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
