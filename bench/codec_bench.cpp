// Throughput of the binary codecs: uuencode (both decoders), yEnc with its
// CRC per kernel, base64 and CRC-32, on 16 MB made in memory; and the series
// decoder taking those 16 MB as the parts of a series, into files.
//
// `codec_bench --file KIND PATH` instead decodes one file the way the
// program does and prints its MB/s (of the encoded input, per second of
// processor time), for
// codecs_vs_peers.sh to set beside the peers: KIND is uu (file to file in
// the downloads folder), uustream (TUUCode file to file), yenc (articles
// of one part each, in memory, CRC checked), yenchot (the first of those
// articles decoded as many times, so it stays in the cache) or base64
// (file to file).

#include "decode/UUCode.h"
#include "decode/UUCode2.h"
#include "decode/unitUUSeriesFile.h"
#include "decode/unitBase64.h"
#include "decode/unitCrc32.h"
#include "decode/unitYEnc.h"
#include "model/unitAppPaths.h"
#include "support/YEncLines.h"
#include "tasks/unitSeriesDecoder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr size_t DataSize = 16 << 20;

const std::string& RandomData()
{
    static const std::string data = [] {
        std::mt19937_64 random(1);
        std::string s(DataSize, '\0');
        for (size_t i = 0; i < s.size(); i += 8) {
            const uint64_t v = random();
            std::memcpy(&s[i], &v, 8);
        }
        return s;
    }();
    return data;
}

const std::string& UUText()
{
    static const std::string text = [] {
        std::istringstream in(RandomData());
        std::ostringstream out;
        TUUCode().EncodeStream(in, out, "bench.bin");
        return out.str();
    }();
    return text;
}

// One block of 128-character lines.
std::string YEncEncode(const std::string& data)
{
    std::string text = "=ybegin line=128 size=" + std::to_string(data.size()) + " name=bench.bin\r\n";
    text += YEncLines(data);
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x", Crc32(data.data(), data.size()));
    return text + "=yend size=" + std::to_string(data.size()) + " crc32=" + crc + "\r\n";
}

const std::string& YEncText()
{
    static const std::string text = YEncEncode(RandomData());
    return text;
}

const std::string& Base64Text()
{
    static const std::string text = Base64EncodeLines(RandomData());
    return text;
}

void SetBytes(benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_UUDecodeStream(benchmark::State& state)
{
    const std::string& text = UUText();
    std::string out;
    out.reserve(DataSize + 64);
    for (auto _ : state) {
        cUUDecoder decoder;
        out.clear();
        decoder.Feed(text, out);
        decoder.Finish(out);
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state, text.size());
}
BENCHMARK(BM_UUDecodeStream)->Unit(benchmark::kMillisecond);

void BM_UUDecodeSeries(benchmark::State& state)
{
    const std::string& text = UUText();
    std::string out;
    out.reserve(DataSize + 64);
    for (auto _ : state) {
        cUUSeriesDecoder decoder;
        out.clear();
        decoder.Feed(text, out);
        decoder.Finish(out);
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state, text.size());
}
BENCHMARK(BM_UUDecodeSeries)->Unit(benchmark::kMillisecond);

// Takes the encoder's text and keeps only its length, so the figure is the
// encoder's and not a growing string's.
struct cCountingBuffer : std::streambuf {
    std::streamsize Count = 0;
    std::streamsize xsputn(const char*, std::streamsize n) override { return Count += n, n; }
    int overflow(int c) override { return ++Count, c; }
};

void BM_UUEncode(benchmark::State& state)
{
    std::istringstream in(RandomData());
    for (auto _ : state) {
        in.clear();
        in.seekg(0);
        cCountingBuffer counter;
        std::ostream out(&counter);
        TUUCode().EncodeStream(in, out, "bench.bin");
        benchmark::DoNotOptimize(counter.Count);
    }
    SetBytes(state, DataSize);
}
BENCHMARK(BM_UUEncode)->Unit(benchmark::kMillisecond);

void BM_YEncDecodeWithCrc(benchmark::State& state, tYEncKernel kernel)
{
    const std::string& text = YEncText();
    std::unique_ptr<char[]> out(new char[text.size()]);
    for (auto _ : state) {
        cYEncDecoder decoder(kernel);
        decoder.Feed(text, out.get());
        if (decoder.Finish() != eYEncVerdict::Complete) state.SkipWithError("bad verdict");
    }
    SetBytes(state, text.size());
}

void BM_Crc32(benchmark::State& state)
{
    const std::string& data = RandomData();
    for (auto _ : state) benchmark::DoNotOptimize(Crc32(data.data(), data.size()));
    SetBytes(state, DataSize);
}
BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond);

void BM_Base64Decode(benchmark::State& state)
{
    const std::string& text = Base64Text();
    std::unique_ptr<char[]> out(new char[cBase64Decoder::MaxDecodedSize(text.size())]);
    for (auto _ : state) {
        cBase64Decoder decoder;
        const size_t n = decoder.Feed(text, out.get());
        benchmark::DoNotOptimize(n + decoder.Finish(out.get() + n));
    }
    SetBytes(state, text.size());
}
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMillisecond);

// ---- A whole series as the body fetch decodes it

// The 16 MB as the parts of a series, each part's body as it arrives.
std::vector<std::string> UUSeriesParts()
{
    std::vector<std::string> parts(1);
    size_t lines = 0;
    for (size_t at = 0, next; at < UUText().size(); at = next + 1) {
        next = UUText().find('\n', at);
        if (lines++ == 7000) {  // 315,000 bytes of the file a part
            parts.emplace_back();
            lines = 0;
        }
        parts.back().append(UUText(), at, next - at + 1);
    }
    return parts;
}

std::vector<std::string> YEncSeriesParts()
{
    constexpr size_t Each = 640000;
    const std::string& data = RandomData();
    std::vector<std::string> parts;
    for (size_t at = 0; at < data.size(); at += Each) {
        const std::string piece = data.substr(at, Each);
        char crc[16];
        std::snprintf(crc, sizeof crc, "%08x", Crc32(piece.data(), piece.size()));
        parts.push_back("=ybegin part=" + std::to_string(parts.size() + 1) + " line=128 size=" +
                        std::to_string(data.size()) + " name=bench.bin\r\n=ypart begin=" + std::to_string(at + 1) +
                        " end=" + std::to_string(at + piece.size()) + "\r\n" + YEncLines(piece) +
                        "=yend size=" + std::to_string(piece.size()) + " pcrc32=" + crc + "\r\n");
    }
    return parts;
}

// The parts fed in 64 KB chunks, as the socket hands them over, into files
// in a scratch data folder; the figure is the bytes of the bodies.
void BM_SeriesDecoder(benchmark::State& state, const std::vector<std::string>& parts)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("tidora-codec-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "Temp");
    fs::create_directories(root / "Downloads");
    SetAppPaths(root.string());
    size_t bytes = 0;
    for (const std::string& part : parts) bytes += part.size();
    for (auto _ : state) {
        const std::string text = (root / "Temp" / "text.tmp").string();
        cSeriesDecoder decoder(text, cSeriesDecoder::SizeBound(std::vector<int64_t>(parts.size(), 1), int64_t(bytes)));
        for (size_t p = 0; p < parts.size(); ++p) {
            std::ostream& out = decoder.BeginPart(int(p + 1));
            for (size_t at = 0; at < parts[p].size(); at += 64 << 10)
                out.write(parts[p].data() + at, std::streamsize(std::min<size_t>(64 << 10, parts[p].size() - at)));
            decoder.EndPart(true);
        }
        if (decoder.Finish(0).Files.size() != 1) state.SkipWithError("no file decoded");
        fs::remove_all(root / "Downloads");
        fs::create_directories(root / "Downloads");
        fs::remove(text);
    }
    fs::remove_all(root);
    SetBytes(state, bytes);
}
BENCHMARK_CAPTURE(BM_SeriesDecoder, uu, UUSeriesParts())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SeriesDecoder, yenc, YEncSeriesParts())->Unit(benchmark::kMillisecond);

// ---- One file, for the comparison with the peers

// Processor seconds (user and system) of this process: the machine is
// shared, so time spent waiting for a core must not count.
double CpuSeconds()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Decodes the file once and returns the seconds it took; the output goes to
// a file in `scratch`, which is emptied again.
double DecodeOnce(const std::string& kind, const std::string& path, const std::string& scratch)
{
    namespace fs = std::filesystem;
    fs::create_directories(scratch + "/Downloads");
    fs::create_directories(scratch + "/Temp");
    const double start = CpuSeconds();
    if (kind == "uu") {
        if (UUDecodeToFolder(path).empty()) throw std::runtime_error("no begin line");
    } else if (kind == "uustream") {
        std::ifstream in(path, std::ios::binary);
        std::ofstream out(scratch + "/Downloads/out.bin", std::ios::binary);
        TUUCode().DecodeStream(in, out);
    } else if (kind == "base64") {
        std::ifstream in(path, std::ios::binary);
        std::ofstream out(scratch + "/Downloads/out.bin", std::ios::binary);
        std::unique_ptr<char[]> block(new char[1 << 20]), decoded(new char[cBase64Decoder::MaxDecodedSize(1 << 20)]);
        cBase64Decoder decoder;
        while (in.read(block.get(), 1 << 20) || in.gcount() > 0) {
            const size_t n = decoder.Feed(std::string_view(block.get(), static_cast<size_t>(in.gcount())), decoded.get());
            out.write(decoded.get(), static_cast<std::streamsize>(n));
        }
        out.write(decoded.get(), static_cast<std::streamsize>(decoder.Finish(decoded.get())));
    } else {
        throw std::runtime_error("unknown kind " + kind);
    }
    const double seconds = CpuSeconds() - start;
    fs::remove_all(scratch + "/Downloads");
    return seconds;
}

// yEnc is timed in memory on both sides (the peer is a Python module that
// takes an article as the chunks the socket gave): the text holds one
// article per part, each fed in 64 KB chunks, CRC checked. `out` has room
// for the text; it is reused, as a download buffer would be.
double DecodeYEncInMemory(const std::string& text, char* out, bool firstArticleOnly)
{
    constexpr size_t Chunk = 64 << 10;
    std::vector<size_t> starts;
    for (size_t at = text.find("=ybegin "); at != std::string::npos; at = text.find("\n=ybegin ", at + 1))
        starts.push_back(at + (text[at] == '\n'));
    starts.push_back(text.size());
    const double start = CpuSeconds();
    for (size_t part = 0; part + 1 < starts.size(); ++part) {
        const size_t which = firstArticleOnly ? 0 : part;
        const std::string_view article = std::string_view(text).substr(starts[which], starts[which + 1] - starts[which]);
        cYEncDecoder decoder;
        size_t written = 0;
        for (size_t at = 0; at < article.size(); at += Chunk)
            written += decoder.Feed(article.substr(at, Chunk), out + written);
        if (decoder.Finish() != eYEncVerdict::Complete) throw std::runtime_error("yEnc verdict not complete");
    }
    return CpuSeconds() - start;
}

int RunFile(const std::string& kind, const std::string& path)
{
    const std::string scratch = path + ".scratch";
    SetAppPaths(scratch);
    const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    const bool yenc = kind == "yenc" || kind == "yenchot";
    const std::string text = yenc ? ReadAll(path) : std::string();
    std::string out(text.size(), '\0');
    double best = 1e9;
    for (int run = 0; run < (yenc ? 5 : 3); ++run)
        best = std::min(best, yenc ? DecodeYEncInMemory(text, out.data(), kind == "yenchot")
                                   : DecodeOnce(kind, path, scratch));
    std::filesystem::remove_all(scratch);
    std::printf("%.0f\n", megabytes / best);
    return 0;
}
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--file") == 0) {
        try {
            return RunFile(argv[2], argv[3]);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "codec_bench: %s\n", e.what());
            return 1;
        }
    }
    for (tYEncKernel kernel : YEncAvailableKernels())
        benchmark::RegisterBenchmark((std::string("BM_YEncDecodeWithCrc/") + YEncKernelName(kernel)).c_str(),
                                     BM_YEncDecodeWithCrc, kernel)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
