/*
 * Encodes a byte stream to uuencoded text and decodes such text back. EncodeStream reads the
 * source in blocks and writes a begin line, 45-byte data lines ending in CR LF, and the closing
 * backquote and "end" lines. cUUDecoder is an incremental state machine that takes chunks of any
 * size, keeps a split line between Feed calls and needs Finish to handle a last line without a
 * line feed. DecodeStream drives it over a stream. The file wrappers write through a temporary
 * file or feed prepared lines, and report failures through ShowFailure instead of throwing.
 */
#include "decode/UUCode.h"

#include "decode/unitDownloadFile.h"
#include "platform/unitPlatform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr size_t MaxLine = 80;                  // characters a line keeps
// A full line is 1 length character, 60 data characters and CR LF, 63 in all, which sizes the
// encode output buffer.
constexpr size_t BytesPerLine = 45;
constexpr size_t ReadBlock = 1 << 20;
// 45 × 23302 = 1,048,590 bytes, the whole number of full lines closest above 1 MiB, so a block
// never splits a line.
constexpr size_t EncodeBlock = BytesPerLine * 23302;  // about 1 MB of source

// Masking with 63 makes both space and backquote worth 0, so either marks the zero-length end
// line.
inline uint8_t CharValue(char c) { return static_cast<uint8_t>(c - 32) & 63; }
// Zero is written as a backquote rather than a space, so trailing spaces stripped in transit
// cannot shorten a line.
inline char ValueChar(uint32_t v) { return v == 0 ? '`' : static_cast<char>(v + 32); }

// The data characters of one line into its `n` bytes; characters the line
// lacks count as zero. Writes whole groups: `out` needs room for n + 2.
void DecodeGroups(std::string_view data, size_t n, char* out)
{
    // Each group of 4 characters yields 3 bytes. For n = 45 that is 15 groups from 60 characters;
    // for n = 1 one group writing 3 bytes, hence the n + 2 room.
    const size_t groups = (n + 2) / 3;
    // 88 characters covers the 21 groups of the largest length value, 63.
    char padded[4 * 22];
    if (data.size() < groups * 4) {  // short line: complete it with zero values
        // Spaces decode to zero, so the missing characters act as zero bits.
        std::memset(padded, ' ', sizeof padded);
        std::memcpy(padded, data.data(), data.size());
        data = std::string_view(padded, groups * 4);
    }
    const char* q = data.data();
    for (size_t g = 0; g < groups; ++g, q += 4, out += 3) {
        const uint32_t v = uint32_t(CharValue(q[0])) << 18 | uint32_t(CharValue(q[1])) << 12 |
                           uint32_t(CharValue(q[2])) << 6 | CharValue(q[3]);
        out[0] = static_cast<char>(v >> 16);
        out[1] = static_cast<char>(v >> 8);
        out[2] = static_cast<char>(v);
    }
}

// One data line of n bytes (1 to 45): length character, groups, CR LF. The
// last group of 1 or 2 bytes is completed with zero bits.
char* EncodeLine(const uint8_t* p, size_t n, char* o)
{
    *o++ = ValueChar(static_cast<uint32_t>(n));
    // Example for n = 2: g = 0 packs the two bytes and a zero third byte into 24 bits, and all
    // four characters are written; the decoder drops the extra byte by length.
    for (size_t g = 0; g < n; g += 3, o += 4) {
        const uint32_t v = uint32_t(p[g]) << 16 | (g + 1 < n ? uint32_t(p[g + 1]) << 8 : 0) |
                           (g + 2 < n ? p[g + 2] : 0);
        o[0] = ValueChar(v >> 18);
        o[1] = ValueChar((v >> 12) & 63);
        o[2] = ValueChar((v >> 6) & 63);
        o[3] = ValueChar(v & 63);
    }
    *o++ = '\r';
    *o++ = '\n';
    return o;
}

// Stream size from the current position, or -1 when it cannot seek.
int64_t RemainingSize(std::istream& s)
{
    const auto start = s.tellg();
    // tellg returns -1 on a non-seekable stream; the caller then reads full blocks and shows no
    // real percentage.
    if (start < 0) return -1;
    s.seekg(0, std::ios::end);
    const auto end = s.tellg();
    // The original position is restored so the caller reads from where it was.
    s.seekg(start);
    return end < 0 ? -1 : static_cast<int64_t>(end - start);
}

// A read block no bigger than a known small source needs (a whole number
// of `unit`s, at least one).
size_t BlockFor(int64_t size, size_t largest, size_t unit)
{
    if (size < 0 || static_cast<uint64_t>(size) >= largest) return largest;
    // One unit more than the source guarantees a short read at the end. Example: 90 bytes with
    // unit 45 gives 135, the first read gets 90 < 135, and the encoder stops without a second
    // read.
    return (static_cast<size_t>(size) / unit + 1) * unit;
}

int Percent(uint64_t position, int64_t size)
{
    // An unknown or zero size reports 100 rather than dividing by zero.
    return size > 0 ? static_cast<int>(position * 100 / static_cast<uint64_t>(size)) : 100;
}

std::string ErrnoText(const std::string& what, const std::string& path)
{
    return what + " \"" + path + "\". " + std::strerror(errno);
}
}

// ---- cUUDecoder

void cUUDecoder::Feed(std::string_view chunk, std::string& out,
                      const std::function<void(uint64_t)>& onLine, uint64_t position)
{
    size_t i = 0;
    // Once the end line or a failed search is reached, the rest of the chunk is ignored.
    while (i < chunk.size() && (State_ == eState::SeekingBegin || State_ == eState::InData)) {
        const void* lf = std::memchr(chunk.data() + i, '\n', chunk.size() - i);
        // Without a line feed the rest of the chunk is an incomplete line to be kept in Line_.
        const size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - chunk.data()) : chunk.size();
        std::string_view line = chunk.substr(i, end - i);
        // The fast path uses the chunk's bytes in place; it applies only when no partial line is
        // pending, a line feed was found, and any CR is the last character. For an empty line,
        // size() - 1 wraps and equals npos, so the test is false.
        if (!Line_.empty() || !lf || line.find('\r') < line.size() - 1) {
            // A line split across chunks or holding inner CRs: copied.
            for (char c : line)
                if (c != '\r' && Line_.size() < MaxLine) Line_ += c;
            // Without a line feed the copied part stays in Line_ for the next Feed or for Finish.
            if (!lf) break;
            line = Line_;
        } else if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // Lines are cut to MaxLine in both paths so the copied and in-place cases decode alike.
        line = line.substr(0, MaxLine);
        if (onLine && State_ == eState::InData && !line.empty() && CharValue(line[0]) > 0)
            onLine(position + end + 1);
        TakeLine(line, out);
        Line_.clear();
        i = end + 1;
    }
}

cUUDecoder::eState cUUDecoder::Finish(std::string& out)
{
    // A last line without a line feed is decoded here; before Finish it sits in Line_.
    if (State_ == eState::SeekingBegin || State_ == eState::InData) TakeLine(Line_, out);
    Line_.clear();
    // A source that ran out while still searching is reported as having no begin line.
    if (State_ == eState::SeekingBegin) State_ = eState::NoBeginLine;
    return State_;
}

void cUUDecoder::TakeLine(std::string_view line, std::string& out)
{
    if (line.empty()) return;  // an empty line has no length character: skipped
    const uint8_t n = CharValue(line[0]);
    if (State_ == eState::SeekingBegin) {
        if (n == 0) {
            State_ = eState::NoBeginLine;
        } else if (line.find("begin") != std::string_view::npos) {
            // "begin " + three digits + one space + name.
            Mode_ = line.size() > 6 ? line.substr(6, 3) : "";
            FileName_ = line.size() > 10 ? line.substr(10) : "";
            State_ = eState::InData;
        }
        return;  // text before the begin line is not part of the file
    }
    // The zero-length line, normally a backquote, ends the data; the "end" line after it is never
    // read.
    if (n == 0) {
        State_ = eState::Complete;
        return;
    }
    DecodeDataLine(line, out);
}

void cUUDecoder::DecodeDataLine(std::string_view line, std::string& out) const
{
    const size_t n = CharValue(line[0]);
    const size_t old = out.size();
    // Two spare bytes take the whole last group DecodeGroups writes; the resize after drops them.
    // Example: n = 1 grows by 3, then keeps 1.
    out.resize(old + n + 2);
    DecodeGroups(line.substr(1), n, out.data() + old);
    out.resize(old + n);
}

// ---- TUUCode

void TUUCode::EncodeStream(std::istream& source, std::ostream& dest, const std::string& fileName,
                           bool readOnly)
{
    const int64_t size = RemainingSize(source);
    // Blocks are whole lines of 45 bytes, so only the source's last line can be short.
    const size_t blockSize = BlockFor(size, EncodeBlock, BytesPerLine);
    std::unique_ptr<char[]> block(new char[blockSize]);
    source.read(block.get(), static_cast<std::streamsize>(blockSize));
    size_t got = static_cast<size_t>(source.gcount());
    // The first block is read before the begin line is written, so an empty source writes nothing
    // to dest.
    if (got == 0) throw EUUError("Empty source stream");

    // A line break inside the name would end the begin line early.
    std::string name = fileName;
    std::replace_if(name.begin(), name.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    // 444 marks a source no one may write, 644 any other.
    const std::string begin = "begin " + std::string(readOnly ? "444 " : "644 ") + name + "\r\n";
    dest.write(begin.data(), static_cast<std::streamsize>(begin.size()));
    // At most 63 characters per 45 source bytes; the extra 63 holds a last, partial line.
    std::unique_ptr<char[]> text(new char[blockSize / BytesPerLine * 63 + 63]);
    uint64_t position = 0;
    for (;;) {
        char* o = text.get();
        for (size_t at = 0; at < got; at += BytesPerLine) {
            const size_t n = std::min(BytesPerLine, got - at);
            o = EncodeLine(reinterpret_cast<const uint8_t*>(block.get() + at), n, o);
            position += n;
            if (OnEncode) OnEncode(*this, Percent(position, size));
        }
        dest.write(text.get(), o - text.get());
        if (!dest) throw EUUError("Cannot write the uuencoded text");
        // Every block except the last is full, so a short read ends the source without an extra
        // read.
        if (got < blockSize) break;  // a short read is the end of the source
        source.read(block.get(), static_cast<std::streamsize>(blockSize));
        got = static_cast<size_t>(source.gcount());
        if (got == 0) break;
    }
    if (source.bad()) throw EUUError("Cannot read the source stream");
    if (OnEncode) OnEncode(*this, Percent(position, size));
    // The backquote line has length zero and ends the data; 8 is the length of that text.
    dest.write("`\r\nend\r\n", 8);
    if (!dest) throw EUUError("Cannot write the uuencoded text");
}

std::string TUUCode::DecodeStream(std::istream& source, std::ostream& dest)
{
    const int64_t size = RemainingSize(source);
    // Unit 1 gives a small source a buffer of size + 1, so one read takes it all.
    const size_t blockSize = BlockFor(size, ReadBlock, 1);
    cUUDecoder decoder;
    std::unique_ptr<char[]> block(new char[blockSize]);
    std::string out;
    auto onLine = [this, size](uint64_t at) { OnDecode(*this, Percent(at, size)); };
    // Without OnDecode no callback is passed, and Feed skips the per-line work.
    const std::function<void(uint64_t)> notify = OnDecode ? std::function<void(uint64_t)>(onLine) : nullptr;
    uint64_t position = 0;
    for (bool first = true;; first = false) {
        source.read(block.get(), static_cast<std::streamsize>(blockSize));
        const size_t got = static_cast<size_t>(source.gcount());
        if (got == 0) {
            if (first) throw EUUError("Empty source stream");
            break;
        }
        // Decoded output is shorter than its text, so the chunk's size is enough capacity.
        out.reserve(got);
        decoder.Feed(std::string_view(block.get(), got), out, notify, position);
        position += got;
        dest.write(out.data(), static_cast<std::streamsize>(out.size()));
        if (!dest) throw EUUError("Cannot write the decoded file");
        out.clear();
        // Reading stops at the end line or after a failed search; what follows in the source is
        // not read.
        if (decoder.State() != cUUDecoder::eState::SeekingBegin &&
            decoder.State() != cUUDecoder::eState::InData)
            break;
    }
    if (source.bad()) throw EUUError("Cannot read the source stream");
    const cUUDecoder::eState state = decoder.Finish(out);
    // Output from Finish is written before the NoBeginLine check, though in that state it is
    // empty.
    dest.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (state == cUUDecoder::eState::NoBeginLine) throw EUUError("No begin line");
    if (!dest) throw EUUError("Cannot write the decoded file");
    Mode_ = decoder.Mode();
    // Complete is false when the text ran out before the zero-length line, so the caller can tell
    // a truncated file.
    Complete_ = state == cUUDecoder::eState::Complete;
    return decoder.FileName();
}

// ---- File wrappers

bool UUEEncodeFile(const std::string& sourcePath, const std::string& destPath)
{
    std::string partial;
    try {
        std::ifstream source(sourcePath, std::ios::binary);
        if (!source) throw EUUError(ErrnoText("Cannot open file", sourcePath));
        struct stat st {};
        // Read-only means no write bit for owner, group or others; a failed stat counts as
        // writable.
        const bool readOnly = ::stat(sourcePath.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;

        // Written beside the destination and renamed over it, so a failure
        // never leaves a half-written file in its place; mkstemp makes it
        // with O_EXCL and mode 0600, which it keeps.
        partial = destPath + ".XXXXXX";
        const int fd = ::mkstemp(partial.data());
        if (fd < 0) {
            // Clearing partial keeps the handler from unlinking the unfilled template name.
            partial.clear();
            throw EUUError(ErrnoText("Cannot create file", destPath));
        }
        ::close(fd);
        {
            std::ofstream dest(partial, std::ios::binary | std::ios::trunc);
            TUUCode codec;
            codec.EncodeStream(source, dest, BareFileName(sourcePath), readOnly);
            dest.close();
            // Closing first flushes the stream, so a write error from the flush is caught here
            // too.
            if (!dest) throw EUUError(ErrnoText("Cannot write file", destPath));
        }
        // The rename is the last step, so destPath changes only after the whole text was written.
        if (::rename(partial.c_str(), destPath.c_str()) != 0)
            throw EUUError(ErrnoText("Cannot create file", destPath));
        return true;
    } catch (const std::exception& e) {
        // The temporary file is removed on every failure after it was created, including a failed
        // rename.
        if (!partial.empty()) ::unlink(partial.c_str());
        ShowFailure("UUEEncodeFile", e.what());
        return false;
    }
}

bool UUEDecodeFile(std::span<const std::string> lines, std::string& fileName)
{
    try {
        if (lines.empty()) throw EUUError("Empty source stream");
        cUUDecoder decoder;
        std::string data;
        for (const std::string& line : lines) {
            decoder.Feed(line, data);
            // Lines arrive without endings; feeding CR LF after each ends it, so no line is left
            // pending in the decoder.
            decoder.Feed("\r\n", data);
        }
        // Without a begin line nothing is written; a missing end line is accepted and what was
        // decoded is kept.
        if (decoder.Finish(data) == cUUDecoder::eState::NoBeginLine) throw EUUError("No begin line");

        cNewFile file(SafeDownloadPath(decoder.FileName()));
        file.Write(data);
        file.Commit();
        // The read-only mode is applied only after the file is committed, and only when the begin
        // line carried a name.
        if (decoder.Mode() == "444" && !decoder.FileName().empty()) ::chmod(file.Path().c_str(), 0444);
        fileName = BareFileName(file.Path());
        return true;
    } catch (const std::exception& e) {
        ShowFailure("UUEDecodeFile", e.what());
        return false;
    }
}
