// Showing a 5 MB plain-text article in the viewer pane, wrap and conversion
// included: until the first screen is drawn (the aim: under 300 ms) and
// until the whole body is in the viewer; and the wrap and the conversion
// apart. Figures only.

#include "decode/unitTextToHTML.h"
#include "model/unitArticle.h"
#include "ui/unitMessageFrame.h"
#include "uikit/unitPlatformQt.h"

#include <QApplication>
#include <QTextBrowser>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

constexpr size_t ArticleBytes = 5 << 20;

// A long discussion: paragraphs typed without line breaks, quoted replies of
// two levels, links and addresses, a signature now and then.
cStringList MakeBody(size_t bytes)
{
    static const char* const words[] = {
        "the", "server", "article", "thread", "reply", "quote", "binary", "posting", "header",
        "a", "of", "and", "to", "in", "is", "that", "for", "it", "with", "as", "newsgroup",
        "http://www.example.com/path/page.html?id=42&x=1,", "someone@example.org.",
        "if (a < b && c > d)", "-", "well-known", "why?"};
    std::mt19937 random(42);
    cStringList lines;
    size_t size = 0;
    while (size < bytes) {
        const unsigned kind = random() % 10;
        std::string line = kind < 3 ? "> " : kind < 4 ? "> > " : "";
        const size_t length = 40 + random() % (kind < 4 ? 40 : 300);
        while (line.size() < length) {
            line += words[random() % std::size(words)];
            line += ' ';
        }
        size += line.size() + 2;
        lines.push_back(std::move(line));
        if (random() % 8 == 0) lines.emplace_back();
        if (random() % 500 == 0) lines.insert(lines.end(), {"-- ", "Joe"});
    }
    return lines;
}

const cStringList& Body()
{
    static const cStringList body = MakeBody(ArticleBytes);
    return body;
}

cMessageRef Article()
{
    auto msg = cMessageRef::Adopt(NewMessage(true));
    msg->Subject = "Re: a very long discussion";
    msg->From = "Ann Archer <ann@example.org>";
    msg->Date = 45658.5;
    *msg->Body = Body();
    return msg;
}

// Shows the article in an emptied viewer pane once per iteration; the clock
// runs from the display call until waitFor(frame) returns.
template <typename tWaitFor>
void MeasureShowing(benchmark::State& state, const tWaitFor& waitFor)
{
    TfraMessageFrame frame;
    frame.resize(900, 700);
    frame.ApplySettings();
    frame.show();
    for (auto _ : state) {
        state.PauseTiming();
        cMessageRef msg = Article();
        frame.ClearView(false);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        frame.DisplayMessage(msg.get());
        waitFor(frame);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ArticleBytes));
}

// Until the first screen is drawn.
void BM_ShowPlainArticle(benchmark::State& state)
{
    MeasureShowing(state, [](TfraMessageFrame& frame) {
        frame.Viewer()->viewport()->repaint();
        QCoreApplication::processEvents();
    });
}
BENCHMARK(BM_ShowPlainArticle)->Unit(benchmark::kMillisecond)->UseRealTime();

// Until the whole body is in the viewer (the window stays responsive
// meanwhile: the rest is added between events).
void BM_ShowPlainArticleComplete(benchmark::State& state)
{
    MeasureShowing(state, [](TfraMessageFrame& frame) {
        while (frame.Loading()) QCoreApplication::processEvents();
    });
}
BENCHMARK(BM_ShowPlainArticleComplete)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Wrap(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(WrapLines(Body(), 72));
}
BENCHMARK(BM_Wrap)->Unit(benchmark::kMillisecond);

void BM_Convert(benchmark::State& state)
{
    const cStringList wrapped = WrapLines(Body(), 72);
    for (auto _ : state)
        benchmark::DoNotOptimize(TextToHTML(wrapped, "\"#C5673A\"", "\"#0000A0\"", "\"#808040\"", {}));
}
BENCHMARK(BM_Convert)->Unit(benchmark::kMillisecond);


}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    cQtPlatform platform;
    SetPlatform(&platform);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SetPlatform(nullptr);
    return 0;
}
