/*
 * Tests uuencoding and the two uudecoders: the stream decoder behind TUUCode::DecodeStream and
 * cUUDecoder, and the series decoder that rebuilds a file from parts with other text between them.
 * Text from Encode is decoded whole and fed in pieces as small as one byte. Random hostile text
 * from HostileText and FullLine goes both to the real decoders and to slow references
 * (ReferenceStreamDecode here, ReferenceSeriesDecode from the support header), which must agree.
 * The UUFiles fixture points the app paths at a new temporary root with Downloads and Temp folders
 * and records shown messages, so the file wrappers can be checked for the files, names and errors
 * they produce.
 */
#include "decode/UUCode.h"
#include "decode/UUCode2.h"
#include "decode/unitUUFullLine.h"
#include "decode/unitUUSeriesFile.h"
#include "model/unitAppPaths.h"
#include "model/unitUtils.h"
#include "support/RecordingPlatform.h"
#include "support/UUReference.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {
std::string RandomBytes(std::mt19937& random, size_t n)
{
    std::string s(n, '\0');
    // Masking to 0..255 lets every byte value, NUL included, reach the encoder.
    for (char& c : s) c = static_cast<char>(random() & 0xFF);
    return s;
}

std::string Encode(const std::string& data, const std::string& name = "file.bin")
{
    std::istringstream in(data);
    std::ostringstream out;
    // The encoded text ends its lines with CRLF, as the format test shows.
    TUUCode().EncodeStream(in, out, name);
    return out.str();
}

// The rules of the stream decoder, written slowly: lines end at LF, CR is
// dropped, a line keeps 80 characters; empty lines and lines before the
// begin line are skipped; each character is worth (code - 32) & 63; a
// line worth 0 ends the data.
struct cStreamReference {
    std::string Data, Name;
    bool Begun = false, Complete = false, NoBegin = false;
};
cStreamReference ReferenceStreamDecode(std::string_view text)
{
    cStreamReference r;
    // Splits at LF only; all CR characters are then erased, not just a trailing one.
    for (std::string line : SplitLines(text, "\n")) {
        std::erase(line, '\r');
        // Truncated after CR removal, so CRs never use up any of the 80 characters.
        line = line.substr(0, 80);
        if (line.empty()) continue;
        // The first character gives the line's byte count: 'M' is (77-32)&63 = 45, '`' is
        // (96-32)&63 = 0, and a blank is also 0, so either ends the data.
        const int n = (line[0] - 32) & 63;
        if (!r.Begun) {
            // A zero-length line before any begin line stops at once with NoBegin set, even if a
            // begin line follows.
            if (n == 0) {
                r.NoBegin = true;
                return r;
            }
            // Any line holding "begin" anywhere counts; the name starts after ten characters, the
            // length of "begin 644 ".
            if (line.find("begin") != std::string::npos) {
                r.Begun = true;
                r.Name = line.size() > 10 ? line.substr(10) : "";
            }
            continue;
        }
        if (n == 0) {
            r.Complete = true;
            return r;
        }
        std::vector<int> values;
        for (char c : line.substr(1)) values.push_back((c - 32) & 63);
        // Exactly n bytes are produced however long the line is; the bounds cases expect missing
        // characters to read as zero.
        for (int i = 0; i < n; ++i) r.Data += static_cast<char>(BitByte(values, i));
    }
    // Text that ends before a zero-length line leaves Complete false; NoBegin is set only when no
    // begin line was seen.
    r.NoBegin = !r.Begun;
    return r;
}

// The lines of a text as an article's body holds them.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines = SplitLines(text, "\n");
    for (std::string& line : lines) std::erase(line, '\r');
    // The empty piece after a final line break is dropped, so there is one entry per line.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::string StreamDecodeInPieces(std::string_view text, size_t pieceSize, cUUDecoder::eState& state)
{
    cUUDecoder decoder;
    std::string out;
    // Fixed-size slices put line breaks, and the two halves of CRLF, across Feed calls; Finish
    // writes to the same output and reports the final state.
    for (size_t i = 0; i < text.size(); i += pieceSize) decoder.Feed(text.substr(i, pieceSize), out);
    state = decoder.Finish(out);
    return out;
}

std::string SeriesDecodeInPieces(std::string_view text, size_t pieceSize, std::string& name)
{
    cUUSeriesDecoder decoder;
    std::string out;
    for (size_t i = 0; i < text.size(); i += pieceSize) decoder.Feed(text.substr(i, pieceSize), out);
    decoder.Finish(out);
    // The name is read only after Finish, once all input has been seen.
    name = decoder.FileName();
    return out;
}

// The 64 data characters from value 0 ('`') up to '_', plus the blank, which also reads as 0.
const std::string UUAlphabet = "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_ ";

std::string RandomAlphabetText(std::mt19937& random, size_t n, const std::string& alphabet = UUAlphabet)
{
    std::string s;
    while (s.size() < n) s += alphabet[random() % alphabet.size()];
    return s;
}

// A full data line ("M" and 60 characters, now and then a check character)
// ended by any line break; one in four is damaged: a character replaced,
// dropped or added.
std::string FullLine(std::mt19937& random)
{
    // A full line has 61 characters, or 62 with the extra 'X' in one case out of four.
    std::string line = "M" + RandomAlphabetText(random, 60) + (random() % 4 == 0 ? "X" : "");
    if (random() % 4 == 0) {
        const size_t at = random() % line.size();
        const unsigned how = random() % 3;
        // A random char can be any byte, including a line break, so damage can also split or join
        // lines.
        if (how == 0) line[at] = static_cast<char>(random());
        else if (how == 1) line.erase(at, 1);
        else line.insert(at, 1, static_cast<char>(random()));
    }
    static const char* const breaks[] = {"\r\n", "\n", "\r"};
    // Each line ends with CRLF, LF or a lone CR, chosen at random.
    return line + breaks[random() % 3];
}

// Uuencoded-looking text with the faults news brings.
std::string HostileText(std::mt19937& random, size_t n)
{
    static const std::vector<std::string> pieces = {
        "begin 644 a.bin\r\n", "\r\n", "\n", "\r", "`\r\n", "end\r\n", "M", " ", "`", "--- cut here ---\r\n",
        "section 2 of 5\r\n", "begin", "!", "\"", "_", "a", "\x01", "\xff"};
    std::string s;
    while (s.size() < n) {
        // One in five picks a fixed piece, one in five random bytes, one in five a full line, and
        // two in five alphabet text.
        const unsigned pick = random() % 5;
        if (pick == 0) s += pieces[random() % pieces.size()];
        else if (pick == 1) s += RandomBytes(random, 1 + random() % 20);
        else if (pick == 2) s += FullLine(random);
        else s += RandomAlphabetText(random, 1 + random() % 90);
    }
    return s;
}

class UUFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/tidora-uu-XXXXXX";
        Root = mkdtemp(pattern);
        // Decoded files land in Root/Downloads, as the file tests check.
        SetAppPaths(Root.string());
        fs::create_directories(Root / "Downloads");
        fs::create_directories(Root / "Temp");
    }
    void TearDown() override
    {
        fs::remove_all(Root);
    }

    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    fs::path Write(const std::string& name, const std::string& text) const
    {
        const fs::path path = Root / "Temp" / name;
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete when its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::vector<std::string> Downloads() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Root / "Downloads"))
            names.push_back(entry.path().filename().string());
        // directory_iterator order is unspecified; sorting gives a stable list.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<cRecordingPlatform::Shown> Messages() const { return Platform.Platform.Messages(); }

    // Records every message shown while the fixture is alive.
    cScopedRecordingPlatform Platform;
    fs::path Root;
};
}

// ---- Encoding

TEST(UUEncode, WritesTheLinesOfTheFormat)
{
    // One byte: length '!' (1), four characters for one padded group, then '`' and "end".
    EXPECT_EQ(Encode("A", "a.txt"), "begin 644 a.txt\r\n!00``\r\n`\r\nend\r\n");
    // Zero values are grave accents, never blanks; 45 bytes fill one "M" line.
    EXPECT_EQ(Encode(std::string(45, '\0')), "begin 644 file.bin\r\nM" + std::string(60, '`') + "\r\n`\r\nend\r\n");
    // 46 bytes: begin, a full M line, the one-byte line "!>```", '`' and "end" make five lines.
    const std::string two = Encode(std::string(46, 'x'));
    EXPECT_EQ(LinesOf(two).size(), 5u);
    EXPECT_EQ(LinesOf(two)[2], "!>```");

    std::istringstream in("x");
    std::ostringstream out;
    // The extra true argument gives mode 444 in place of 644.
    TUUCode().EncodeStream(in, out, "r.txt", true);
    EXPECT_EQ(out.str().substr(0, 16), "begin 444 r.txt\r");

    std::istringstream empty;
    // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the exception
    // type.
    EXPECT_THROW(
        {
            try {
                TUUCode().EncodeStream(empty, out, "x");
            } catch (const EUUError& e) {
                EXPECT_STREQ(e.what(), "Empty source stream");
                throw;
            }
        },
        EUUError);
}

TEST(UUEncode, RaisesProgressOncePerLineUpTo100)
{
    std::vector<int> encoded, decoded;
    TUUCode codec;
    codec.OnEncode = [&](TUUCode&, int percent) { encoded.push_back(percent); };
    codec.OnDecode = [&](TUUCode&, int percent) { decoded.push_back(percent); };
    // 450 bytes are ten full 45-byte lines, so encoding reports in steps of 10 percent.
    std::istringstream in(std::string(450, 'p'));
    std::ostringstream text;
    codec.EncodeStream(in, text, "p");
    std::istringstream encodedText(text.str());
    std::ostringstream out;
    codec.DecodeStream(encodedText, out);
    EXPECT_EQ(encoded.size(), 11u);  // ten data lines and the zero-length one
    EXPECT_EQ(encoded.front(), 10);
    EXPECT_EQ(encoded.back(), 100);
    EXPECT_EQ(decoded.size(), 10u);
    EXPECT_TRUE(std::is_sorted(decoded.begin(), decoded.end()));
    EXPECT_LT(decoded.back(), 100);  // "`" and "end" follow the last data line
}

// ---- Stream decoding

TEST(UUDecode, RoundTripsWholeAndByteByByte)
{
    std::mt19937 random(4);
    // Sizes sit around the 45-byte line length and its multiples; pieces of 1 and 59 move the
    // split points across every line.
    for (size_t size : {1, 2, 3, 44, 45, 46, 90, 1000, 100000}) {
        const std::string data = RandomBytes(random, size);
        const std::string text = Encode(data, "r.bin");
        std::istringstream in(text);
        std::ostringstream out;
        TUUCode codec;
        EXPECT_EQ(codec.DecodeStream(in, out), "r.bin");
        EXPECT_EQ(out.str(), data) << size;
        // The mode is read back from the begin line.
        EXPECT_EQ(codec.Mode(), "644");
        EXPECT_TRUE(codec.LastDecodeComplete());
        for (size_t piece : {size_t(1), size_t(59)}) {
            cUUDecoder::eState state;
            EXPECT_EQ(StreamDecodeInPieces(text, piece, state), data) << size << " by " << piece;
            EXPECT_EQ(state, cUUDecoder::eState::Complete);
        }
    }
}

TEST(UUDecode, MatchesReferenceOnHostileText)
{
    std::mt19937 random(8);
    for (int round = 0; round < 1500; ++round) {
        const std::string text = HostileText(random, random() % 1500);
        const cStreamReference expected = ReferenceStreamDecode(text);
        // text.size()+1 feeds everything in one call; the other two sizes split it.
        for (size_t piece : {text.size() + 1, size_t(1), size_t(1 + random() % 100)}) {
            cUUDecoder::eState state;
            ASSERT_EQ(StreamDecodeInPieces(text, piece, state), expected.Data) << round;
            ASSERT_EQ(state == cUUDecoder::eState::Complete, expected.Complete) << round;
            ASSERT_EQ(state == cUUDecoder::eState::NoBeginLine, expected.NoBegin) << round;
        }
    }
}

TEST(UUDecode, BoundsWhatTheFormatLeavesOpen)
{
    struct Case {
        const char* What;
        std::string Text, Data;
        cUUDecoder::eState State;
    };
    const std::string begin = "begin 644 x\r\n";
    const std::vector<Case> cases = {
        {"input ends before the zero-length line", begin + "#86)C\r\n", "abc", cUUDecoder::eState::InData},
        {"empty lines inside the data are skipped", begin + "\r\n#86)C\r\n\r\n`\r\n", "abc", cUUDecoder::eState::Complete},
        {"characters past the line's data are ignored", begin + "#86)CXXXXXXXX\r\n`\r\n", "abc", cUUDecoder::eState::Complete},
        {"stripped trailing blanks read as zero", begin + "#86\r\n`\r\n", std::string("a`\0", 3), cUUDecoder::eState::Complete},
        {"a line holding begin inside the data is data", begin + "#86)C begin\r\n`\r\n", "abc", cUUDecoder::eState::Complete},
        {"text before the begin line is skipped", "#86)C\r\n" + begin + "`\r\n", "", cUUDecoder::eState::Complete},
        {"zero-length line before any begin line", "`\r\n" + begin, "", cUUDecoder::eState::NoBeginLine},
        {"no begin line at all", "hello\r\n", "", cUUDecoder::eState::NoBeginLine},
    };
    for (const Case& c : cases) {
        cUUDecoder::eState state;
        EXPECT_EQ(StreamDecodeInPieces(c.Text, c.Text.size() + 1, state), c.Data) << c.What;
        EXPECT_EQ(state, c.State) << c.What;
    }
}

TEST(UUDecode, StreamErrorsCarryTheirMessages)
{
    auto message = [](const std::string& text) {
        std::istringstream in(text);
        std::ostringstream out;
        try {
            TUUCode().DecodeStream(in, out);
        } catch (const EUUError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // Empty input and input without a begin line fail with different messages; text that ends
    // inside the data raises no error.
    EXPECT_EQ(message(""), "Empty source stream");
    EXPECT_EQ(message("`\r\nbegin 644 x\r\n"), "No begin line");
    EXPECT_EQ(message("\r\n"), "No begin line");
    EXPECT_EQ(message("begin 644 x\r\n#86)C\r\n"), "no error");
}

// ---- File wrappers

TEST_F(UUFiles, EncodeFileThenDecodeFileRoundTripsWithMode)
{
    std::mt19937 random(12);
    const std::string data = RandomBytes(random, 5000);
    const fs::path source = Write("pic.jpg", data);
    const fs::path encoded = Root / "Temp" / "pic.uue";
    // A file that already has other contents is replaced by the encoded copy.
    std::ofstream(encoded) << "old contents";
    ASSERT_TRUE(UUEEncodeFile(source.string(), encoded.string()));
    const std::string text = Read(encoded);
    EXPECT_EQ(text.substr(0, 18), "begin 644 pic.jpg\r");
    // The encoded copy replaces the file there with one only its owner reads.
    EXPECT_EQ(fs::status(encoded).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    std::string name;
    // Decodes into Downloads under the name from the begin line; no messages means no error was
    // shown.
    ASSERT_TRUE(UUEDecodeFile(LinesOf(text), name));
    EXPECT_EQ(name, "pic.jpg");
    EXPECT_EQ(Read(Root / "Downloads" / "pic.jpg"), data);
    EXPECT_TRUE(Messages().empty());

    // A read-only source gives mode 444, and 444 gives a read-only file.
    fs::permissions(source, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(UUEEncodeFile(source.string(), encoded.string()));
    EXPECT_EQ(Read(encoded).substr(0, 10), "begin 444 ");
    ASSERT_TRUE(UUEDecodeFile(LinesOf(Read(encoded)), name));
    // The name is taken, so " (1)" goes before the extension and the first file stays.
    EXPECT_EQ(name, "pic (1).jpg");
    struct stat st {};
    ASSERT_EQ(::stat((Root / "Downloads" / name).c_str(), &st), 0);
    // Mode 444 leaves no write bits, while the first file, decoded with 644, keeps owner write.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    ASSERT_EQ(::stat((Root / "Downloads" / "pic.jpg").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0200, 0u);
}

TEST_F(UUFiles, EncodeFileFailuresShowTheirMessageAndLeaveNothing)
{
    const fs::path empty = Write("empty.bin", "");
    const fs::path dest = Root / "Temp" / "out.uue";
    EXPECT_FALSE(UUEEncodeFile(empty.string(), dest.string()));
    EXPECT_FALSE(UUEEncodeFile((Root / "missing.bin").string(), dest.string()));
    // Each failure shows exactly one message with the caption "Error".
    const auto shown = Messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].Text, "In UUEEncodeFile (): 'Empty source stream'");
    EXPECT_EQ(shown[0].Caption, "Error");
    EXPECT_EQ(shown[1].Text.rfind("In UUEEncodeFile (): 'Cannot open file \"", 0), 0u) << shown[1].Text;
    // Only the empty source remains in Temp, so neither failure left a destination file.
    EXPECT_EQ(std::distance(fs::directory_iterator(Root / "Temp"), fs::directory_iterator()), 1);
}

TEST_F(UUFiles, DecodeFileKeepsEveryNameInsideDownloads)
{
    // Only the last path part is kept; names that are empty, all dots or all blanks become "No
    // name", numbered once it is taken.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"../../evil.sh", "evil.sh"}, {"/etc/passwd", "passwd"}, {"..", "No name"},
        {"...", "No name (1)"}, {"   ", "No name (2)"}, {"", "No name (3)"}, {"sub/../a b.txt", "a b.txt"}};
    for (const auto& [name, stored] : names) {
        std::string saved;
        ASSERT_TRUE(UUEDecodeFile(std::vector<std::string>{"begin 644 " + name, "#86)C", "`"}, saved)) << name;
        EXPECT_EQ(saved, stored) << name;
        EXPECT_EQ(Read(Root / "Downloads" / saved), "abc");
    }
    EXPECT_EQ(Downloads().size(), names.size());
    // Files plus the Downloads and Temp folders: nothing was written anywhere else under the root.
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(Root), fs::recursive_directory_iterator()),
              static_cast<long>(names.size()) + 2);
}

TEST_F(UUFiles, DecodeFileFailuresShowTheirMessageAndWriteNothing)
{
    std::string name;
    // A zero-length line before the begin line gives "No begin line"; an empty list gives "Empty
    // source stream".
    EXPECT_FALSE(UUEDecodeFile(std::vector<std::string>{"`", "begin 644 x.bin", "#86)C"}, name));
    EXPECT_FALSE(UUEDecodeFile(std::vector<std::string>{}, name));
    const auto shown = Messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].Text, "In UUEDecodeFile (): 'No begin line'");
    EXPECT_EQ(shown[1].Text, "In UUEDecodeFile (): 'Empty source stream'");
    EXPECT_TRUE(Downloads().empty());
}

// ---- Series decoding

TEST_F(UUFiles, SeriesDecodesAcrossPartsAndTheTextBetweenThem)
{
    std::mt19937 random(21);
    const std::string data = RandomBytes(random, 45 * 30 + 7);
    // The quoted name is stored without its quotes.
    const std::vector<std::string> lines = LinesOf(Encode(data, "\"movie.avi\""));
    // Parts of ten lines, joined as the fetch joins them, with the clutter
    // posters put between parts.
    std::string joined = "From: poster\r\nSubject: movie (1/4)\r\n\r\n";
    for (size_t i = 0; i < lines.size(); ++i) {
        // Every ten lines a break with cut marker, section line, headers and a "-- " line is put
        // in, none of which can pass as a data line.
        if (i > 0 && i % 10 == 0)
            joined += "\r\n--- cut here ---\r\nsection " + std::to_string(i / 10 + 1) + " of 4\r\n"
                      "Subject: movie (" + std::to_string(i / 10 + 1) + "/4)\r\n\r\n-- \r\n";
        joined += lines[i] + "\r\n";
    }
    const fs::path path = Write("Temp1.tmp", joined);
    // Returns the full path of the written file.
    const std::string result = UUDecodeToFolder(path.string());
    EXPECT_EQ(result, (Root / "Downloads" / "movie.avi").string());
    EXPECT_EQ(Read(result), data);

    std::string name;
    for (size_t piece : {size_t(1), size_t(7)}) {
        EXPECT_EQ(SeriesDecodeInPieces(joined, piece, name), data) << piece;
        EXPECT_EQ(name, "movie.avi");
    }
    // Fetched twice: the second file never replaces the first.
    EXPECT_EQ(UUDecodeToFolder(path.string()), (Root / "Downloads" / "movie (1).avi").string());
}

TEST_F(UUFiles, SeriesWithoutBeginLineWritesNothing)
{
    // No file is written and an empty path comes back: "begin" alone, a begin line with no name,
    // an empty file, and a begin past the first 1024 characters.
    EXPECT_EQ(UUDecodeToFolder(Write("a.txt", "no uuencoded file here\r\nbegin\r\n").string()), "");
    EXPECT_EQ(UUDecodeToFolder(Write("b.txt", "begin 644 \r\nM" + std::string(60, 'A') + "\r\n").string()), "");
    EXPECT_EQ(UUDecodeToFolder(Write("c.txt", "").string()), "");
    // A begin line is looked for in the first 1024 characters of a line.
    EXPECT_EQ(UUDecodeToFolder(Write("d.txt", std::string(1100, 'x') + "begin 644 a.bin\r\n#86)C\r\n").string()), "");
    EXPECT_TRUE(Downloads().empty());
    // A missing input throws rather than returning an empty path.
    EXPECT_THROW(UUDecodeToFolder((Root / "missing.txt").string()), std::runtime_error);
}

TEST_F(UUFiles, SeriesNamesStayInsideDownloads)
{
    // Unlike UUEDecodeFile, separators are removed and the rest kept, e.g. "../../../evil.sh"
    // gives "......evil.sh"; quotes are stripped, and names of only dots become "No name".
    const std::vector<std::pair<std::string, std::string>> names = {
        {"../../../evil.sh", "......evil.sh"}, {"/etc/cron.d/x", "etccron.dx"}, {"..", "No name"},
        {"'...'", "No name (1)"}, {"a\\..\\b", "a..b"}};
    for (const auto& [name, stored] : names) {
        // The same Temp file is rewritten each round; every result must be its own file in
        // Downloads.
        const std::string result = UUDecodeToFolder(Write("s.txt", "begin 644 " + name + "\r\n#86)C\r\n`\r\nend\r\n").string());
        EXPECT_EQ(result, (Root / "Downloads" / stored).string()) << name;
        EXPECT_EQ(Read(result), "abc");
    }
    EXPECT_EQ(Downloads().size(), names.size());
}

TEST(UUSeries, BoundsLinesThatCannotBeData)
{
    struct Case {
        const char* What;
        std::string Body, Data;
    };
    const std::vector<Case> cases = {
        {"plain line", "#86)C", "abc"},
        {"CR-only line ends", "#86)C\r#86)C", "abcabc"},
        {"one check character after the groups", "#86)CX", "abc"},
        {"two extra characters", "#86)CXX", ""},
        {"too few characters", "#86)", ""},
        {"length worth more than 45", "N" + std::string(62, 'A'), ""},
        {"length character outside the alphabet", "a86)C", ""},
        {"lower-case letter in the data", "#86)c", ""},
        {"blank as length character", " 86)C", ""},
        {"line longer than any data line", "M" + std::string(2000, 'A'), ""},
        {"end stops the data", "#86)C\r\nend\r\n#86)C", "abc"},
        {"grave accent alone stops the data", "#86)C\r\n`\r\n#86)C", "abc"},
    };
    for (const Case& c : cases) {
        const std::string text = "begin 644 x\r\n" + c.Body + "\r\n";
        std::string name;
        // Each case is fed whole and one character at a time.
        for (size_t piece : {text.size(), size_t(1)})
            EXPECT_EQ(SeriesDecodeInPieces(text, piece, name), c.Data) << c.What;
    }
}

// Each kernel takes a run of full lines exactly as the rules decode them,
// and stops only at a line that is not one or where the text may end
// inside the next.
TEST(UUSeries, FullLineKernelsTakeWhatTheRulesTake)
{
    std::mt19937 random(23);
    const std::string begin = "begin 644 x\r\n";
    std::string name;
    for (int round = 0; round < 400; ++round) {
        std::string text;
        // Up to eleven full, sometimes damaged, lines, then an unfinished tail.
        for (unsigned lines = random() % 12; lines > 0; --lines) text += FullLine(random);
        text += RandomAlphabetText(random, random() % 70);
        for (tUUFullLinesKernel kernel : UUFullLinesKernels()) {
            // 64 bytes beyond the text length give the kernel room to write.
            std::string out(text.size() + 64, '\0');
            size_t written = 0;
            const size_t taken = kernel(text, reinterpret_cast<uint8_t*>(out.data()), written);
            // A kernel takes nothing or stops just after a line break.
            ASSERT_TRUE(taken == 0 || text[taken - 1] == '\n' || text[taken - 1] == '\r') << round;
            // What it wrote must equal the reference decode of exactly the part it took.
            ASSERT_EQ(out.substr(0, written), ReferenceSeriesDecode(begin + text.substr(0, taken), name)) << round;
            // Within 64 characters of the end a kernel may stop early, because the text could end
            // inside the next line.
            if (text.size() - taken <= 64) continue;
            const std::string next = text.substr(taken, text.find_first_of("\r\n", taken) - taken);
            // The next line counts as full if it is 'M' with 61 or 62 characters and decodes to 45
            // bytes; a kernel must not stop before such a line.
            const bool full = next[0] == 'M' && (next.size() == 61 || next.size() == 62) &&
                              ReferenceSeriesDecode(begin + next + "\r\n", name).size() == 45;
            ASSERT_FALSE(full) << round << ": stopped before " << next;
        }
    }
}

TEST(UUSeries, MatchesReferenceOnHostileText)
{
    std::mt19937 random(17);
    for (int round = 0; round < 1500; ++round) {
        const std::string text = HostileText(random, random() % 1500);
        std::string expectedName, name;
        const std::string expected = ReferenceSeriesDecode(text, expectedName);
        // The series decoder must match the reference both in bytes and in file name, whatever the
        // piece size.
        for (size_t piece : {text.size() + 1, size_t(1), size_t(1 + random() % 100)}) {
            ASSERT_EQ(SeriesDecodeInPieces(text, piece, name), expected) << round;
            ASSERT_EQ(name, expectedName) << round;
        }
    }
}
