/*
 * Tests the CRC-32 routines and the yEnc decoder. Helpers encode random bytes as single-part or
 * multi-part yEnc text, and a slow line-by-line reference decoder gives the expected output for
 * generated hostile text. DecodeInPieces feeds text to cYEncDecoder in chunks of a chosen size, so
 * the tests can show that chunk boundaries change neither the bytes nor the verdict. The YEncFiles
 * fixture gives each file test a fresh temporary root, set as the app paths, with Downloads and
 * Temp folders, and removes it afterwards. The file tests check where parts land in an output file
 * and how single blocks become downloads.
 */
#include "decode/unitCrc32.h"
#include "decode/unitYEnc.h"
#include "model/unitAppPaths.h"
#include "support/RecordingPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// Formats the value as eight zero-padded lowercase hex digits, the form the crc32= and pcrc32=
// fields use; for example 0x1234 becomes "00001234".
std::string Hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

// The encoder side, as posting programs write it: each byte + 42; NUL, LF,
// CR and "=" escaped, and also a blank or tab at either end of a line and a
// dot at its start.
std::string YEncData(std::string_view data, size_t lineLength)
{
    std::string text, line;
    for (size_t i = 0; i < data.size(); ++i) {
        const auto e = static_cast<unsigned char>(data[i] + 42);
        // A byte is at an edge when it starts the line, when adding it would bring the line to
        // lineLength, or when it is the last data byte. With lineLength 128 and 127 characters
        // already in the line, 128 >= 128 makes it an edge.
        const bool edge = line.empty() || line.size() + 1 >= lineLength || i + 1 == data.size();
        if (e == 0 || e == '\n' || e == '\r' || e == '=' || (edge && (e == ' ' || e == '\t')) ||
            (line.empty() && e == '.')) {
            line += '=';
            // The escaped form is e + 64 after "=", which is why the decoders subtract 106 (64 +
            // 42). A data byte of 214 wraps to 0 after +42 and is written as "=@".
            line += static_cast<char>(e + 64);
        } else {
            line += static_cast<char>(e);
        }
        // An escape can push the line one character past lineLength, and >= still ends it there.
        // With lineLength 1, every byte gets its own line and escaped bytes take two characters.
        if (line.size() >= lineLength) {
            text += line + "\r\n";
            line.clear();
        }
    }
    // The last, shorter line also ends in CRLF, so the =yend line always starts a line of its own.
    if (!line.empty()) text += line + "\r\n";
    return text;
}

// Builds a complete block: an =ybegin line with line, size and name, the data lines, and an =yend
// line whose size and crc32 cover all of data.
std::string SinglePart(std::string_view data, const std::string& name, size_t lineLength = 128)
{
    return "=ybegin line=" + std::to_string(lineLength) + " size=" + std::to_string(data.size()) +
           " name=" + name + "\r\n" + YEncData(data, lineLength) + "=yend size=" +
           std::to_string(data.size()) + " crc32=" + Hex(Crc32(data.data(), data.size())) + "\r\n";
}

// Part `part` (from 1) of `data` cut into `total` parts.
std::string MultiPart(std::string_view data, int part, int total, const std::string& name)
{
    // Rounds up, so every part but the last has `each` bytes. For "hello" in 3 parts, each is 2,
    // and part 2 covers zero-based bytes 2 to 3 ("ll"), written as =ypart begin=3 end=4.
    const size_t each = (data.size() + total - 1) / total;
    const size_t begin = each * (part - 1), end = std::min(data.size(), begin + each);
    const std::string_view piece = data.substr(begin, end - begin);
    // The =yend size and pcrc32 describe only this piece, while crc32 is that of the whole data,
    // as a multi-part trailer carries both.
    return "=ybegin part=" + std::to_string(part) + " total=" + std::to_string(total) +
           " line=128 size=" + std::to_string(data.size()) + " name=" + name + "\r\n" +
           "=ypart begin=" + std::to_string(begin + 1) + " end=" + std::to_string(end) + "\r\n" +
           YEncData(piece, 128) + "=yend size=" + std::to_string(piece.size()) +
           " part=" + std::to_string(part) + " pcrc32=" + Hex(Crc32(piece.data(), piece.size())) +
           " crc32=" + Hex(Crc32(data.data(), data.size())) + "\r\n";
}

std::string RandomBytes(std::mt19937& random, size_t n)
{
    std::string s(n, '\0');
    // Each byte takes the low eight bits of one generator draw, so a fixed seed always gives the
    // same bytes.
    for (char& c : s) c = static_cast<char>(random() & 0xFF);
    return s;
}

// A slow decoder written from the format, line by line: a line that starts
// with "=y" is a keyword line; in a data line CR is dropped, "=" escapes
// the next byte unless that is CR, and an "=" at the end of the line is
// dropped.
struct cReference {
    // Data collects the decoded bytes. Begun turns true at the first =ybegin line, and every line
    // before it is skipped. Ended turns true at the first =yend line and stops the loop.
    std::string Data;
    bool Begun = false, Ended = false;
};
cReference ReferenceDecode(std::string_view text)
{
    cReference r;
    std::istringstream in{std::string(text)};
    // Strips trailing blanks, tabs and CRs, then accepts the keyword alone or followed by a blank,
    // so "=yend size=3" counts but "=yendless" does not.
    auto isKeyword = [](std::string line, const std::string& keyword) {
        while (!line.empty() && std::string_view(" \t\r").find(line.back()) != std::string_view::npos)
            line.pop_back();
        return line == keyword || line.rfind(keyword + " ", 0) == 0;
    };
    // getline splits on LF only, so a CR before it stays in the line and is handled below. Text
    // after =yend is never read.
    for (std::string line; !r.Ended && std::getline(in, line);) {
        if (!r.Begun) {
            r.Begun = isKeyword(line, "=ybegin");
            continue;
        }
        // Any other line starting with "=y", such as =ypart, carries no data. `escape` is reset
        // for each line, so an "=" left pending at the end of the previous line never reaches this
        // line.
        if (line.rfind("=y", 0) == 0) {
            r.Ended = isKeyword(line, "=yend");
            continue;
        }
        bool escape = false;
        for (char c : line) {
            // A CR is dropped wherever it stands and cancels a pending escape, so "=\r" adds no
            // byte.
            if (c == '\r') {
                escape = false;
            } else if (escape) {
                r.Data += static_cast<char>(c - 106);
                escape = false;
            } else if (c == '=') {
                escape = true;
            } else {
                r.Data += static_cast<char>(c - 42);
            }
        }
    }
    return r;
}

struct cDecoded {
    std::string Data;
    eYEncVerdict Verdict;
    uint32_t Crc;
};
// Feeds consecutive substrings of pieceSize characters, the last one possibly shorter, then takes
// the verdict from Finish and the CRC of everything decoded.
cDecoded DecodeInPieces(std::string_view text, size_t pieceSize, tYEncKernel kernel = YEncBestKernel())
{
    cYEncDecoder decoder(kernel);
    cDecoded d;
    for (size_t i = 0; i < text.size(); i += pieceSize) decoder.Feed(text.substr(i, pieceSize), d.Data);
    d.Verdict = decoder.Finish();
    d.Crc = decoder.DecodedCrc();
    return d;
}

// Text full of what makes yEnc data hard: escapes next to each other and at
// line ends, "=y" at line starts, bare CRs, keyword lines in odd places.
std::string HostileText(std::mt19937& random, size_t n)
{
    // Bare "=", "==", "=y" and keyword-like pieces land next to random bytes, so escapes and
    // keywords fall across line ends and chunk cuts.
    static const std::vector<std::string> pieces = {
        "=", "==", "\r\n", "\n", "\r", "=y", "\n=y", "\r\n=", "=\r\n", "=ypart begin=1 end=9\r\n",
        "y", ".", "\t", " ", "\x01", "\xff", "\n=yend size=3\n", "=yendless"};
    // Always opens with an =ybegin line so the reference decoder begins at once. One step in three
    // appends a tricky piece and the rest append 1 to 70 random bytes, so the result can run past
    // n.
    std::string s = "=ybegin line=128 size=100 name=x\r\n";
    while (s.size() < n) {
        if (random() % 3 == 0) s += pieces[random() % pieces.size()];
        else s += RandomBytes(random, 1 + random() % 70);
    }
    return s;
}

class YEncFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the X's of the array in place and creates the directory, giving each
        // test its own root.
        char pattern[] = "/tmp/tidora-yenc-XXXXXX";
        Root = mkdtemp(pattern);
        // Points the application's paths at the temporary root, which is why the file tests expect
        // their downloads under Root / "Downloads".
        SetAppPaths(Root.string());
        fs::create_directories(Root / "Downloads");
        fs::create_directories(Root / "Temp");
    }
    void TearDown() override { fs::remove_all(Root); }

    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    std::vector<std::string> Downloads() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Root / "Downloads"))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // Splits on LF and drops one trailing CR per line, giving the line list that YEncDecodeFile
    // takes.
    static std::vector<std::string> LinesOf(const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

    cScopedRecordingPlatform Platform;
    fs::path Root;
};
}

// ---- CRC-32

TEST(Crc32, MatchesBitwiseDefinitionAtEveryLengthAndSplit)
{
    // The reflected CRC-32: start from all ones, fold each byte through the polynomial 0xEDB88320
    // bit by bit, and invert at the end.
    auto bitwise = [](std::string_view s) {
        uint32_t c = 0xFFFFFFFF;
        for (unsigned char b : s) {
            c ^= b;
            for (int k = 0; k < 8; ++k) c = c & 1 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        }
        return ~c;
    };
    // 0xCBF43926 is the standard CRC-32 check value for "123456789".
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    std::mt19937 random(5);
    const std::string data = RandomBytes(random, 5000);
    // Lengths just below, at and above 16, 64 and 128, together with start offsets 1 and 3, cover
    // unaligned starts and block boundaries.
    for (size_t length : {0, 1, 15, 16, 63, 64, 65, 127, 128, 129, 1000, 4999}) {
        for (size_t start : {0, 1, 3}) {
            const std::string_view s = std::string_view(data).substr(start, length);
            const uint32_t expected = bitwise(s);
            ASSERT_EQ(Crc32(s.data(), s.size()), expected) << length << " at " << start;
            // Splits into a third and the rest; for length 1000 that is 333 and 667. Both
            // Crc32Update, continuing from the first CRC, and Crc32Combine, joining two CRCs given
            // the second length, must give the whole-range value.
            const size_t cut = s.size() / 3, rest = s.size() - cut;
            const uint32_t a = Crc32(s.data(), cut);
            ASSERT_EQ(Crc32Update(a, s.data() + cut, rest), expected) << length << " at " << start;
            ASSERT_EQ(Crc32Combine(a, Crc32(s.data() + cut, rest), rest), expected);
        }
    }
}

// ---- Decoding

TEST(YEnc, DecodesSinglePartWholeAndByteByByteWithEveryKernel)
{
    std::mt19937 random(1);
    // Line length 1 puts every byte on its own line, and 100000 puts all the data on one line. The
    // text before and after the block checks that text outside it is ignored.
    for (size_t size : {0, 1, 127, 128, 129, 5000}) {
        const std::string data = RandomBytes(random, size);
        for (size_t lineLength : {1, 2, 128, 997, 100000}) {
            const std::string text = "Some text before.\r\n" + SinglePart(data, "f.bin", lineLength) + "after\r\n";
            for (tYEncKernel kernel : YEncAvailableKernels())
                for (size_t piece : {text.size(), size_t(1), size_t(61)}) {
                    const cDecoded d = DecodeInPieces(text, piece, kernel);
                    ASSERT_EQ(d.Data, data) << YEncKernelName(kernel) << " size " << size << " line "
                                            << lineLength << " piece " << piece;
                    ASSERT_EQ(d.Verdict, eYEncVerdict::Complete);
                }
        }
    }
}

TEST(YEnc, KernelsAgreeWithReferenceOnHostileText)
{
    std::mt19937 random(2);
    // 400 seeded rounds of 50 to 3049 characters each, with the third chunk size also drawn at
    // random.
    for (int round = 0; round < 400; ++round) {
        const std::string text = HostileText(random, 50 + random() % 3000);
        const cReference expected = ReferenceDecode(text);
        for (tYEncKernel kernel : YEncAvailableKernels())
            for (size_t piece : {text.size(), size_t(1), size_t(1 + random() % 100)}) {
                const cDecoded d = DecodeInPieces(text, piece, kernel);
                ASSERT_EQ(d.Data, expected.Data) << YEncKernelName(kernel) << " piece " << piece << " round " << round;
                ASSERT_EQ(d.Crc, Crc32(expected.Data.data(), expected.Data.size()));
                // Incomplete is expected exactly when the reference decoder never reached an =yend
                // line.
                ASSERT_EQ(d.Verdict == eYEncVerdict::Incomplete, !expected.Ended);
            }
    }
}

// Part 2 of 3 of "hello" carries "ll" at range 3 to 4, so PartOffset is begin - 1 = 2. The
// trailer's size is that of the part, and its crc32 is that of the whole "hello".
TEST(YEnc, ReadsHeaderAndTrailerFields)
{
    const std::string data = "hello";
    cYEncDecoder decoder;
    std::string out;
    decoder.Feed(MultiPart(data, 2, 3, "a file name.bin"), out);
    EXPECT_EQ(decoder.Finish(), eYEncVerdict::Complete);
    EXPECT_EQ(out, "ll");
    EXPECT_EQ(decoder.Header().Name, "a file name.bin");
    EXPECT_EQ(decoder.Header().Part, 2);
    EXPECT_EQ(decoder.Header().Total, 3);
    EXPECT_EQ(decoder.Header().Size, 5);
    EXPECT_EQ(decoder.Header().Begin, 3);
    EXPECT_EQ(decoder.Header().End, 4);
    EXPECT_EQ(decoder.PartOffset(), 2u);
    EXPECT_EQ(decoder.Trailer().Size, 2);
    EXPECT_TRUE(decoder.Trailer().HasPartCrc);
    EXPECT_EQ(decoder.Trailer().Crc, Crc32("hello", 5));
}

TEST(YEnc, GivesVerdictForDamagedParts)
{
    const std::string data = "The quick brown fox jumps over the lazy dog";
    const std::string good = SinglePart(data, "fox.txt");
    auto replace = [](std::string s, const std::string& from, const std::string& to) {
        return s.replace(s.find(from), from.size(), to);
    };
    struct Case {
        const char* What;
        std::string Text;
        eYEncVerdict Verdict;
    };
    // Part 1 of 2 of the 43-byte sentence holds 22 bytes, so its pcrc32 is the CRC of the first 22
    // bytes, and replacing end=22 with end=23 claims a range one byte longer than the part
    // carries.
    const std::string part = MultiPart(data, 1, 2, "fox.txt");
    const std::string partCrc = Hex(Crc32(data.data(), 22));
    // For "data byte changed", the first "~" is the encoded "T" (84 + 42 = 126), and "}" decodes
    // to "S", so only the CRC shows the damage. "byte added" puts an extra "x" at the end of the
    // data.
    const std::vector<Case> cases = {
        {"good", good, eYEncVerdict::Complete},
        {"no yend line break", good.substr(0, good.size() - 2), eYEncVerdict::Complete},
        {"no ybegin", good.substr(good.find('\n') + 1), eYEncVerdict::NoHeader},
        {"empty", "", eYEncVerdict::NoHeader},
        {"no yend", good.substr(0, good.find("=yend")), eYEncVerdict::Incomplete},
        {"data byte changed", replace(good, "~", "}"), eYEncVerdict::CrcMismatch},
        {"yend size wrong", replace(good, "=yend size=43", "=yend size=44"), eYEncVerdict::SizeMismatch},
        {"ybegin size wrong", replace(good, "size=43 name", "size=42 name"), eYEncVerdict::SizeMismatch},
        {"byte added", replace(good, "\r\n=yend", "x\r\n=yend"), eYEncVerdict::SizeMismatch},
        {"part crc wrong", replace(part, "pcrc32=" + partCrc, "pcrc32=" + Hex(~Crc32(data.data(), 22))),
         eYEncVerdict::CrcMismatch},
        {"ypart range wrong", replace(part, "end=22", "end=23"), eYEncVerdict::SizeMismatch},
    };
    // Feeds each case in a single call and then byte by byte; for the empty case neither loop
    // feeds anything.
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeInPieces(c.Text, c.Text.size() + 1).Verdict, c.Verdict) << c.What;
        EXPECT_EQ(DecodeInPieces(c.Text, 1).Verdict, c.Verdict) << c.What;
    }
}

// ---- Into files

TEST_F(YEncFiles, SeriesPartsLandAtTheirOffsetsInAnyOrder)
{
    std::mt19937 random(9);
    const std::string data = RandomBytes(random, 100000);
    const std::string output = (Root / "Temp" / "series.bin").string();
    // Decodes the parts out of order, the odd ones from memory and the even ones from a file, into
    // one output; 100000 bytes in 4 parts gives 25000 bytes per part.
    for (int part : {3, 1, 4, 2}) {
        const std::string text = MultiPart(data, part, 4, "series.bin");
        cYEncPartResult r;
        if (part % 2) {
            r = YEncDecodePartToFile(text, output, data.size());
        } else {
            const fs::path input = Root / "Temp" / "part.txt";
            std::ofstream(input, std::ios::binary) << text;
            r = YEncDecodePartFileToFile(input.string(), output, data.size());
        }
        EXPECT_EQ(r.Verdict, eYEncVerdict::Complete) << part;
        EXPECT_TRUE(r.Error.empty()) << r.Error;
        EXPECT_EQ(r.Offset, 25000u * (part - 1));
        EXPECT_EQ(r.Length, 25000u);
    }
    EXPECT_EQ(Read(output), data);
    uint32_t crc = 0;
    ASSERT_TRUE(Crc32OfFile(output, crc));
    EXPECT_EQ(crc, Crc32(data.data(), data.size()));
}

TEST_F(YEncFiles, PartNeverWritesOutsideItsRange)
{
    const std::string output = (Root / "Temp" / "out.bin").string();
    // Pre-fills ten "k" bytes so that any write outside the claimed range would show.
    std::ofstream(output, std::ios::binary) << std::string(10, 'k');
    // Claims bytes 3 to 4 but carries 6 bytes: only its range is written.
    std::string text = "=ybegin part=1 total=3 line=128 size=10 name=x\r\n=ypart begin=3 end=4\r\n" +
                       YEncData("ABCDEF", 128) + "=yend size=6\r\n";
    const cYEncPartResult r = YEncDecodePartToFile(text, output, 10);
    EXPECT_EQ(r.Verdict, eYEncVerdict::SizeMismatch);
    EXPECT_EQ(Read(output), "kkABkkkkkk");

    // A part of a series without =ypart has no place: nothing is written.
    text = "=ybegin part=2 total=3 line=128 size=10 name=x\r\n" + YEncData("ZZ", 128) + "=yend size=2\r\n";
    EXPECT_FALSE(YEncDecodePartToFile(text, output, 10).Error.empty());
    EXPECT_EQ(Read(output), "kkABkkkkkk");
}

// The series' size bounds every part, whatever its =ybegin and =ypart lines
// claim: a part placed 1 TB in is refused before the file is even made, and
// one that runs past the end is cut there.
TEST_F(YEncFiles, PartsStayWithinTheSeriesSize)
{
    const std::string output = (Root / "Temp" / "wild.bin").string();
    const std::string far = "=ybegin part=2 total=2 line=128 size=2000000000000 name=x\r\n"
                            "=ypart begin=1000000000001 end=1000000000004\r\n" +
                            YEncData("ABCD", 128) + "=yend size=4 part=2\r\n";
    // The caller's series size of 8 overrules the header's claim, so the part is refused and the
    // output file is never created.
    const cYEncPartResult refused = YEncDecodePartToFile(far, output, 8);
    EXPECT_NE(refused.Error.find("lies beyond the series' size"), std::string::npos) << refused.Error;
    EXPECT_FALSE(fs::exists(output));

    const std::string overhanging = "=ybegin part=2 total=2 line=128 name=x\r\n"
                                    "=ypart begin=7 end=10\r\n" +
                                    YEncData("ABCD", 128) + "=yend size=4 part=2\r\n";
    // This part claims bytes 7 to 10 of an 8-byte series, so only "AB" is written at offsets 6 and
    // 7. The file did not exist before this call, so its first six bytes read as NUL.
    YEncDecodePartToFile(overhanging, output, 8);
    EXPECT_EQ(Read(output), std::string(6, '\0') + "AB");
}

TEST_F(YEncFiles, BlockOfArticleBecomesUniqueDownloadWhateverItsName)
{
    // A repeated name gets " (1)" before its extension, path parts are dropped, and names such as
    // "..", "..." and blanks become "No name" with a counter.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"pic.jpg", "pic.jpg"}, {"pic.jpg", "pic (1).jpg"}, {"../../evil.sh", "evil.sh"},
        {"/etc/passwd", "passwd"}, {"..", "No name"}, {"...", "No name (1)"}, {"   ", "No name (2)"}};
    for (const auto& [name, stored] : names) {
        const cYEncFileResult r = YEncDecodeFile(LinesOf(SinglePart("data", name)));
        EXPECT_TRUE(r.Saved) << name << ": " << r.Error;
        EXPECT_EQ(r.FileName, stored) << name;
        EXPECT_EQ(Read(Root / "Downloads" / r.FileName), "data");
    }
    EXPECT_EQ(Downloads().size(), names.size());
    // Apart from Downloads, no regular file may exist anywhere under the root, so no name escaped
    // into Temp or above.
    for (const auto& entry : fs::recursive_directory_iterator(Root)) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(entry.path().parent_path(), Root / "Downloads");
        }
    }
}

TEST_F(YEncFiles, DamagedBlockIsStillSavedAndMissingHeaderSavesNothing)
{
    std::string text = SinglePart("some data", "d.bin");
    // Changes the first hex digit of crc32 to "1" if it was "0", and to "0" otherwise, so the
    // digit always differs.
    text.replace(text.find("crc32=") + 6, 1, text[text.find("crc32=") + 6] == '0' ? "1" : "0");
    const cYEncFileResult damaged = YEncDecodeFile(LinesOf(text));
    EXPECT_TRUE(damaged.Saved);
    EXPECT_EQ(damaged.Verdict, eYEncVerdict::CrcMismatch);
    EXPECT_EQ(Read(Root / "Downloads" / "d.bin"), "some data");

    // Without an =ybegin line there is no block: nothing is saved, and Downloads still holds only
    // d.bin.
    const cYEncFileResult none = YEncDecodeFile(LinesOf("just text\r\n=yend size=1\r\n"));
    EXPECT_FALSE(none.Saved);
    EXPECT_EQ(none.Verdict, eYEncVerdict::NoHeader);
    EXPECT_EQ(Downloads().size(), 1u);
}
