// PrepareOverviewRecord, and cFetchedHeaders::Add (decoding and encoding
// into index records, as the header fetch does while the overview arrives):
// records per second over 200,000 overview records
// shaped like a real group's (mostly plain authors and subjects, some encoded
// words, threads of zero to twelve references, mostly RFC 5322 dates with a
// few odd ones). Each iteration decodes fresh copies, as the fetch does; making
// the copies is not timed.

#include "platform/unitPlatformConsole.h"
#include "tasks/unitFetchedHeaders.h"
#include "tasks/unitOverviewRecord.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {
// Times PrepareOverviewRecord and cFetchedHeaders::Add over 200,000 made-up overview records.
// Records builds them once from a fixed seed, and each iteration gets a fresh copy made outside
// the timing. Before the benchmarks, main prints DecodedChecksum, a hash over every record as
// PrepareOverviewRecord leaves it, so two builds can be checked for equal output. The console
// platform is set before any decoding.
constexpr int RecordCount = 200000;

const char* const Names[] = {"Alice Example", "Bob Poster", "\"Carol Q. Public\"", "Dave",
                             "Erin from the Lab", "Frank Binaries"};
const char* const EncodedNames[] = {"=?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?=",
                                    "=?ISO-8859-1?Q?Fran=E7ois?=", "=?utf-8?B?w4VzYSBMaW5kYmVyZw==?="};
const char* const Topics[] = {"Compiler warning on aliasing", "Kernel 6.1 build fails",
                              "Which newsreader threads best?", "Looking for a manual",
                              "Binary post test", "Weekend meeting"};
const char* const Days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const Zones[] = {"+0000", "+0100", "-0500", "+0200", "GMT", "-0800"};

std::string TwoDigits(unsigned n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string MessageId(unsigned n) { return "<" + std::to_string(n) + ".fsf@news.example.org>"; }

// The seed fixes the sequence of draws, so adding or moving a draw here or in Record changes every
// later record and the checksum. Each special shape gets one date in 20 and the other sixteen are
// plain. Days run 1 to 28, so every date exists.
std::string Date(std::mt19937& random)
{
    const unsigned shape = random() % 20;
    std::string text;
    if (shape != 0) text = std::string(Days[random() % 7]) + ", ";
    text += std::to_string(1 + random() % 28) + " " + Months[random() % 12] + " " +
            std::to_string(2000 + random() % 27) + " " + TwoDigits(random() % 24) + ":" +
            TwoDigits(random() % 60) + ":" + TwoDigits(random() % 60) + " " + Zones[random() % 6];
    if (shape == 1) text += " (UTC)";
    // The first ':' is the hour's, so two characters back is where the hour starts.
    if (shape == 2) text.insert(text.find(':') - 2, " ");   // two blanks before the time
    if (shape == 3) text = "16 Dec 26 04:11:25 PM -0500";    // two-digit year, 12-hour clock
    return text;
}

cXOverBlock Record(std::mt19937& random, int n)
{
    cXOverBlock record;
    record.Number = n;
    record.Bytes = 1000 + static_cast<int32_t>(random() % 5000);
    // About one From in ten is an encoded word. One subject in three has no "Re: ", and one in
    // twenty is wrapped as a UTF-8 encoded word.
    const bool encoded = random() % 10 == 0;
    const std::string name = encoded ? EncodedNames[random() % 3] : Names[random() % 6];
    record.From = name + " <poster" + std::to_string(random() % 500) + "@example.org>";
    record.Subject = (random() % 3 == 0 ? "" : "Re: ") + std::string(Topics[random() % 6]);
    if (random() % 20 == 0) record.Subject = "=?UTF-8?Q?" + record.Subject + "_=E2=9C=93?=";
    record.MessageID = MessageId(static_cast<unsigned>(n));
    // Zero to twelve references, numbered n - depth to n - 1. About one separator in eight is a
    // folded CRLF-tab.
    const int depth = static_cast<int>(random() % 13);
    for (int i = 0; i < depth; ++i) {
        if (i) record.References += random() % 8 == 0 ? "\r\n\t" : " ";
        record.References += MessageId(static_cast<unsigned>(n - depth + i));
    }
    record.Date = Date(random);
    return record;
}

const std::vector<cXOverBlock>& Records()
{
    // Built on the first call and shared by both benchmarks and the checksum.
    static const std::vector<cXOverBlock> records = [] {
        std::mt19937 random(2026);
        std::vector<cXOverBlock> out;
        out.reserve(RecordCount);
        for (int n = 0; n < RecordCount; ++n) out.push_back(Record(random, n + 1));
        return out;
    }();
    return records;
}

void BM_PrepareOverviewRecord(benchmark::State& state)
{
    const auto& records = Records();
    std::vector<cXOverBlock> work;
    for (auto _ : state) {
        state.PauseTiming();
        // PrepareOverviewRecord works on the record it is given, so each round needs undecoded
        // input again.
        work = records;
        state.ResumeTiming();
        for (auto& record : work) benchmark::DoNotOptimize(PrepareOverviewRecord(record));
    }
    // An item is a record, so the report shows records per second.
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

void BM_FetchedHeadersAdd(benchmark::State& state)
{
    const auto& records = Records();
    std::vector<cXOverBlock> work;
    for (auto _ : state) {
        state.PauseTiming();
        work = records;
        state.ResumeTiming();
        // A new cFetchedHeaders each round, so every round adds all records to an empty one. Count
        // goes to DoNotOptimize so the adds are kept.
        cFetchedHeaders fetched("news.example.org", "Me <me@example.org>", 1, RecordCount, 0);
        for (auto& record : work) fetched.Add(record);
        benchmark::DoNotOptimize(fetched.Count());
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

// A checksum of every decoded record (texts, date bits, depth): a change
// meant to leave the results alone must leave it alone too.
uint64_t DecodedChecksum()
{
    // Each byte is xored in and the hash is then multiplied by a fixed 64-bit constant. The \1
    // byte after each text keeps field boundaries in the hash. Date and ThreadDepth are mixed as
    // their raw bytes.
    uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](const void* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            hash ^= static_cast<const unsigned char*>(data)[i];
            hash *= 1099511628211ull;
        }
    };
    std::vector<cXOverBlock> work = Records();
    for (auto& record : work) {
        const cOverviewExtras extras = PrepareOverviewRecord(record);
        for (const std::string* text : {&record.From, &record.Subject, &record.MessageID, &record.References}) {
            mix(text->data(), text->size());
            mix("\1", 1);
        }
        mix(&extras.Date, sizeof extras.Date);
        mix(&extras.ThreadDepth, sizeof extras.ThreadDepth);
    }
    return hash;
}
} // namespace

BENCHMARK(BM_PrepareOverviewRecord)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FetchedHeadersAdd)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    cConsolePlatform platform;
    SetPlatform(&platform);
    benchmark::Initialize(&argc, argv);
    // Unknown flags end the run with 1 before any work. The checksum is computed once, outside all
    // timing.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("decoded records checksum: %016llx\n",
                static_cast<unsigned long long>(DecodedChecksum()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
