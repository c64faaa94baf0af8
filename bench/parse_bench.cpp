// ParseMessageFile: articles per second on plain-text articles and on a mix
// of multipart and attachment articles. The corpus is made here, in a
// folder given with --corpus=DIR (kept, so bench/parse_vs_gmime.sh can parse
// the very same files with GMime) or in a temporary folder.

#include "decode/unitCrc32.h"
#include "decode/unitParseMessage.h"
#include "model/unitAppPaths.h"
#include "platform/unitPlatformConsole.h"
#include "support/YEncLines.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Writes a corpus of 1,000 plain-text and 250 mixed articles from a fixed seed, then times
// ParseMessageFile over each list of files. main takes out its own --corpus= flag and points the
// app paths at a data folder inside the corpus, so attachments the parser saves land there. Only
// after writing all files does it run the benchmarks. ParseAll deletes each saved attachment again
// inside the timed loop. A temporary corpus is removed at the end.
constexpr int PlainArticles = 1000;
constexpr int MixedArticles = 250;

// main sets these before any benchmark runs; the benchmarks only read them.
fs::path gCorpus;
std::vector<std::string> gPlainFiles, gMixedFiles;

const char* const Words[] = {"the", "server", "article", "reply", "thread", "binary", "question", "answer",
                             "newsgroup", "posting", "which", "would", "about", "because", "think", "really",
                             "compiler", "kernel", "version", "problem", "solution", "works", "fine", "here"};

// Adds words until the length is reached, so the line is at least that long and can exceed it by
// one word.
std::string Sentence(std::mt19937& random, size_t length)
{
    std::string line;
    while (line.size() < length) {
        if (!line.empty()) line += ' ';
        line += Words[random() % std::size(Words)];
    }
    return line;
}

// Each byte is the low eight bits of one draw.
std::string Bytes(std::mt19937& random, size_t size)
{
    std::string data(size, '\0');
    for (auto& c : data) c = static_cast<char>(random());
    return data;
}

// extra carries the Content-Type lines and must end in CRLF. No blank line follows, so each caller
// adds the \r\n that ends the headers.
std::string CommonHeaders(std::mt19937& random, int n, const std::string& extra)
{
    const std::string id = "<" + std::to_string(n) + ".bench@news.example.com>";
    return "Path: news.example.com!feeder.example.net!not-for-mail\r\n"
           "From: \"Poster Number " + std::to_string(n % 97) + "\" <poster" + std::to_string(n % 97) + "@example.org>\r\n"
           "Newsgroups: comp.lang.c++,comp.os.linux.misc\r\n"
           "Subject: Re: " + Sentence(random, 40) + "\r\n"
           "Date: Tue, 14 Mar 2023 09:" + std::to_string(10 + n % 50) + ":07 +0100\r\n"
           "Organization: Example News Service\r\n"
           "Lines: 42\r\n"
           "Message-ID: " + id + "\r\n"
           "References: <a" + std::to_string(n) + "@x.example> <b" + std::to_string(n) + "@y.example>\r\n"
           "NNTP-Posting-Host: 192.0.2." + std::to_string(n % 250) + "\r\n"
           "X-Trace: news.example.com 1678781227 12345 192.0.2.1 (14 Mar 2023 08:07:07 GMT)\r\n"
           "User-Agent: Example Reader/1.0\r\n"
           "Mime-Version: 1.0\r\n" + extra;
}

std::string TextBody(std::mt19937& random, int lines)
{
    std::string body = "Poster wrote:\r\n";
    for (int i = 0; i < lines; ++i) body += (i < lines / 3 ? "> " : "") + Sentence(random, 58) + "\r\n";
    return body + "\r\n-- \r\nA signature line\r\n";
}

std::string PlainArticle(std::mt19937& random, int n)
{
    // Odd numbers declare UTF-8 and even ones ISO-8859-1, while the words are plain ASCII.
    const char* charset = n % 2 ? "UTF-8" : "ISO-8859-1";
    return CommonHeaders(random, n, std::string("Content-Type: text/plain; charset=") + charset +
                                        "; format=flowed\r\nContent-Transfer-Encoding: 8bit\r\n") +
           "\r\n" + TextBody(random, 40);
}

std::string Base64Lines(const std::string& data)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out, line;
    // Three input bytes become four characters, lines break at 76 characters (57 bytes), and a
    // short last group is padded with '='. Example: 16,384 bytes make 5,462 groups, 287 full lines
    // and one of 36 characters ending "==", since one byte is left over.
    for (size_t i = 0; i < data.size(); i += 3) {
        const unsigned b0 = static_cast<unsigned char>(data[i]);
        const unsigned b1 = i + 1 < data.size() ? static_cast<unsigned char>(data[i + 1]) : 0;
        const unsigned b2 = i + 2 < data.size() ? static_cast<unsigned char>(data[i + 2]) : 0;
        const unsigned v = b0 << 16 | b1 << 8 | b2;
        line += alphabet[v >> 18];
        line += alphabet[v >> 12 & 63];
        line += i + 1 < data.size() ? alphabet[v >> 6 & 63] : '=';
        line += i + 2 < data.size() ? alphabet[v & 63] : '=';
        if (line.size() == 76) {
            out += line + "\r\n";
            line.clear();
        }
    }
    return line.empty() ? out : out + line + "\r\n";
}

std::string UuencodedBlock(const std::string& name, const std::string& data)
{
    // ch maps 0 to a backquote instead of a blank, and any other value to value plus 32.
    auto ch = [](unsigned v) { return static_cast<char>(v ? v + 32 : '`'); };
    std::string out = "begin 644 " + name + "\r\n";
    // Each line starts with its byte count and holds up to 45 bytes. 8,192 bytes make 182 full
    // lines and a last one of 2 bytes, its group filled out with zero bits. The lone backquote
    // line is the zero-length line before end.
    for (size_t i = 0; i < data.size(); i += 45) {
        const size_t n = std::min<size_t>(45, data.size() - i);
        out += ch(static_cast<unsigned>(n));
        for (size_t j = 0; j < n; j += 3) {
            unsigned b[3] = {0, 0, 0};
            for (size_t k = 0; k < 3 && j + k < n; ++k) b[k] = static_cast<unsigned char>(data[i + j + k]);
            out += ch(b[0] >> 2);
            out += ch((b[0] << 4 | b[1] >> 4) & 63);
            out += ch((b[1] << 2 | b[2] >> 6) & 63);
            out += ch(b[2] & 63);
        }
        out += "\r\n";
    }
    return out + "`\r\nend\r\n";
}

std::string YEncBlock(const std::string& name, const std::string& data)
{
    std::string out = "=ybegin line=128 size=" + std::to_string(data.size()) + " name=" + name + "\r\n";
    out += YEncLines(data);
    char crc[16];
    // The CRC-32 of the unencoded data goes into the trailer as eight lower-case hex digits.
    std::snprintf(crc, sizeof crc, "%08x", Crc32(data.data(), data.size()));
    return out + "=yend size=" + std::to_string(data.size()) + " crc32=" + crc + "\r\n";
}

// Five kinds in turn: alternative text and HTML, text with a base64 file,
// text with a uuencoded file, text with a yEnc file, one base64 file.
std::string MixedArticle(std::mt19937& random, int n)
{
    const std::string name = "file" + std::to_string(n);
    // n % 5 picks the kind, so the 250 mixed articles hold 50 of each.
    switch (n % 5) {
    case 0:
        return CommonHeaders(random, n, "Content-Type: multipart/alternative; boundary=\"=_alt\"\r\n") +
               "\r\nThis is a multi-part message in MIME format.\r\n--=_alt\r\n"
               "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" +
               TextBody(random, 30) + "Caf=E9 au lait\r\n--=_alt\r\nContent-Type: text/html; charset=iso-8859-1\r\n\r\n<html><body>" +
               TextBody(random, 30) + "</body></html>\r\n--=_alt--\r\n";
    case 1:
        return CommonHeaders(random, n, "Content-Type: multipart/mixed; boundary=\"=_mix\"\r\n") +
               "\r\n--=_mix\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + TextBody(random, 20) +
               "--=_mix\r\nContent-Type: application/octet-stream; name=\"" + name +
               ".bin\"\r\nContent-Disposition: attachment; filename=\"" + name +
               ".bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Base64Lines(Bytes(random, 16384)) + "--=_mix--\r\n";
    case 2:
        return CommonHeaders(random, n, "Content-Type: text/plain\r\n") + "\r\n" + TextBody(random, 10) +
               UuencodedBlock(name + ".jpg", Bytes(random, 8192)) + "bye\r\n";
    case 3:
        return CommonHeaders(random, n, "Content-Type: text/plain\r\n") + "\r\n" + TextBody(random, 5) +
               YEncBlock(name + ".rar", Bytes(random, 32768));
    default:
        return CommonHeaders(random, n, "Content-Type: image/png; name=\"" + name +
                                            ".png\"\r\nContent-Transfer-Encoding: base64\r\n") +
               "\r\n" + Base64Lines(Bytes(random, 8192));
    }
}

std::vector<std::string> WriteArticles(const fs::path& dir, int count, std::string (*make)(std::mt19937&, int))
{
    fs::create_directories(dir);
    // Each call reseeds with 12345, so both sets come out byte for byte the same on every run.
    std::mt19937 random(12345);
    std::vector<std::string> files;
    for (int n = 0; n < count; ++n) {
        const fs::path path = dir / ("article" + std::to_string(n) + ".txt");
        // Binary mode writes the CRLFs to disk unchanged.
        std::ofstream(path, std::ios::binary) << make(random, n);
        files.push_back(path.string());
    }
    return files;
}

void ParseAll(benchmark::State& state, const std::vector<std::string>& files)
{
    int64_t articles = 0;
    for (auto _ : state) {
        for (const auto& path : files) {
            // A fresh message per file, wrapped with cMessageRef::Adopt. The body size goes to
            // DoNotOptimize so the parse is not optimized away.
            cMessageRef msg = cMessageRef::Adopt(NewMessage(true));
            ParseMessageFile(path, msg.get());
            benchmark::DoNotOptimize(msg->Body->size());
            // Saved files are removed again, or their names would pile up.
            for (const auto& entry : *msg->Attachments) {
                // CutField is given a copy of the entry. Its result, joined to DownloadsDir, names
                // the file that is removed, and this removal is part of the timed work.
                std::string name = entry;
                std::remove((AppPaths().DownloadsDir + CutField(name)).c_str());
            }
        }
        articles += static_cast<int64_t>(files.size());
    }
    // articles counts every parse over all iterations. kIsRate divides it by the measured time to
    // give articles/s.
    state.SetItemsProcessed(articles);
    state.counters["articles/s"] = benchmark::Counter(static_cast<double>(articles), benchmark::Counter::kIsRate);
}

void BM_ParsePlainArticles(benchmark::State& state) { ParseAll(state, gPlainFiles); }
void BM_ParseMixedArticles(benchmark::State& state) { ParseAll(state, gMixedFiles); }
BENCHMARK(BM_ParsePlainArticles)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ParseMixedArticles)->Unit(benchmark::kMillisecond)->MinTime(2.0);
}

int main(int argc, char** argv)
{
    bool keepCorpus = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        // The flag is kept out of args, so the benchmark library never sees it. Giving it also
        // keeps the folder afterwards.
        if (std::strncmp(argv[i], "--corpus=", 9) == 0) {
            gCorpus = argv[i] + 9;
            keepCorpus = true;
        } else {
            args.push_back(argv[i]);
        }
    }
    // The process id in the name keeps runs that overlap apart.
    if (!keepCorpus) gCorpus = fs::temp_directory_path() / ("tidora-parse-bench-" + std::to_string(::getpid()));
    cConsolePlatform platform;
    SetPlatform(&platform);
    // With the app paths inside the corpus and Downloads and Temp made beforehand, files the
    // parser writes stay in the corpus and go with it when it is removed.
    SetAppPaths((gCorpus / "data").string());
    fs::create_directories(gCorpus / "data" / "Downloads");
    fs::create_directories(gCorpus / "data" / "Temp");
    gPlainFiles = WriteArticles(gCorpus / "plain", PlainArticles, PlainArticle);
    gMixedFiles = WriteArticles(gCorpus / "mixed", MixedArticles, MixedArticle);

    int count = static_cast<int>(args.size());
    // args keeps argv[0]. count goes by address, so Initialize can drop the flags it consumes.
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!keepCorpus) fs::remove_all(gCorpus);
    return 0;
}
