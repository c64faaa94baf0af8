// yEnc parts into files: one part at its offset in a series' file, or a
// whole block of an article into a new file in the downloads folder.

#include "decode/unitDownloadFile.h"
#include "decode/unitYEnc.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {
// One mebibyte: the size of the decode output buffer and of each file read, and the largest slice
// fed to the decoder at once. Each input byte of the kernels yields at most one output byte, so a
// slice's output always fits the buffer.
constexpr size_t Block = 1 << 20;

// Reads errno when called, so it must run straight after the failing call, before anything else
// can change errno.
std::string ErrnoText(const std::string& what, const std::string& path)
{
    return what + " \"" + path + "\". " + std::strerror(errno);
}

// Writes a part's decoded bytes at its place in the output file, never past
// the part's own range when =ypart gives one.
class cPartWriter {
public:
    cPartWriter(const std::string& path, uint64_t sizeBound) : Path_(path), SizeBound_(sizeBound) {}
    ~cPartWriter()
    {
        if (Fd_ >= 0) ::close(Fd_);
    }
    cPartWriter(const cPartWriter&) = delete;
    cPartWriter& operator=(const cPartWriter&) = delete;

    // The file is opened lazily on the first non-empty output, when the decoder has already parsed
    // the header that Open checks and takes the offset from.
    void Write(const cYEncDecoder& decoder, std::string_view data, cYEncPartResult& result)
    {
        if (data.empty()) return;
        if (Fd_ < 0) Open(decoder, result);
        // Caps the total at the =ypart range length. For example, =ypart begin=1 end=100 gives
        // Limit_ 100; after 90 bytes only 10 more pass, and then data becomes empty.
        if (Limit_ >= 0) data = data.substr(0, static_cast<size_t>(std::max<int64_t>(0, Limit_ - Written_)));
        // Nor past the series' size (Open made sure the part starts within it).
        const uint64_t room = SizeBound_ - (result.Offset + static_cast<uint64_t>(Written_));
        // Open rejected an offset at or past SizeBound_, and Written_ never goes beyond room, so
        // room cannot wrap below zero.
        if (data.size() > room) data = data.substr(0, static_cast<size_t>(room));
        // pwrite writes at an absolute offset, so parts of a series can land in any order. The
        // loop finishes short writes and retries after EINTR.
        for (size_t done = 0; done < data.size();) {
            const ssize_t n = ::pwrite(Fd_, data.data() + done, data.size() - done,
                                       static_cast<off_t>(result.Offset + Written_ + done));
            if (n < 0 && errno == EINTR) continue;
            // A zero-byte write is treated as an error as well, since retrying it could loop
            // forever.
            if (n <= 0) throw std::runtime_error(ErrnoText("Cannot write file", Path_));
            done += static_cast<size_t>(n);
        }
        Written_ += static_cast<int64_t>(data.size());
    }

    // A failed close is reported, because delayed write errors can surface there. Fd_ is cleared
    // before the throw, so the destructor does not close it a second time.
    void Close()
    {
        if (Fd_ >= 0 && ::close(Fd_) != 0) {
            Fd_ = -1;
            throw std::runtime_error(ErrnoText("Cannot write file", Path_));
        }
        Fd_ = -1;
    }

private:
    // Rejects a multipart article without a =ypart begin, an inverted range, and a range past the
    // =ybegin size, before any file is touched.
    void Open(const cYEncDecoder& decoder, cYEncPartResult& result)
    {
        const cYEncHeader& h = decoder.Header();
        if (h.MultiPart() && h.Begin <= 0) throw std::runtime_error("The part has no =ypart line");
        if (h.End > 0 && h.End < h.Begin) throw std::runtime_error("The part's =ypart range is empty");
        if (h.Size >= 0 && h.End > h.Size) throw std::runtime_error("The part's =ypart range lies past the file's size");
        result.Offset = decoder.PartOffset();
        if (result.Offset >= SizeBound_)
            throw std::runtime_error("The part's =ypart offset " + std::to_string(result.Offset) +
                                     " lies beyond the series' size of " + std::to_string(SizeBound_) +
                                     " bytes");
        if (h.End > 0) Limit_ = h.End - h.Begin + 1;
        // O_CREAT without O_TRUNC keeps the bytes that other parts of the series already wrote
        // into the same file.
        Fd_ = ::open(Path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (Fd_ < 0) throw std::runtime_error(ErrnoText("Cannot create file", Path_));
    }

    std::string Path_;
    uint64_t SizeBound_;
    int Fd_ = -1;
    int64_t Written_ = 0;
    int64_t Limit_ = -1;
};

// Feeds the pieces `next` gives (empty at the end) and writes the part.
template <class tNext>
cYEncPartResult DecodePart(tNext&& next, const std::string& outputPath, uint64_t sizeBound)
{
    cYEncPartResult result;
    cYEncDecoder decoder;
    std::unique_ptr<char[]> out(new char[Block]);
    try {
        cPartWriter writer(outputPath, sizeBound);
        // Reading stops at the first empty piece or once the decoder has seen its end, so input
        // after =yend is never read.
        for (std::string_view piece = next(); !piece.empty() && !decoder.Ended(); piece = next())
            for (size_t at = 0; at < piece.size(); at += Block) {
                const std::string_view part = piece.substr(at, Block);
                writer.Write(decoder, std::string_view(out.get(), decoder.Feed(part, out.get())), result);
            }
        result.Verdict = decoder.Finish();
        writer.Close();
    } catch (const std::exception& e) {
        result.Verdict = decoder.Finish();
        result.Error = e.what();
    }
    result.Header = decoder.Header();
    result.Trailer = decoder.Trailer();
    result.Length = decoder.DecodedSize();
    result.Crc = decoder.DecodedCrc();
    return result;
}
}

// Decodes a part held in memory. The lambda yields the whole text once, then empty. An empty text
// is never fed at all.
cYEncPartResult YEncDecodePartToFile(std::string_view text, const std::string& outputPath, uint64_t sizeBound)
{
    bool given = false;
    return DecodePart(
        [&]() -> std::string_view {
            if (given) return {};
            given = true;
            return text;
        },
        outputPath, sizeBound);
}

cYEncPartResult YEncDecodePartFileToFile(const std::string& inputPath, const std::string& outputPath,
                                         uint64_t sizeBound)
{
    // A file that cannot be opened gives a result with only Error set.
    std::unique_ptr<FILE, int (*)(FILE*)> input(std::fopen(inputPath.c_str(), "rb"), &std::fclose);
    if (!input) {
        cYEncPartResult result;
        result.Error = ErrnoText("Cannot open file", inputPath);
        return result;
    }
    std::unique_ptr<char[]> block(new char[Block]);
    cYEncPartResult result = DecodePart(
        [&]() { return std::string_view(block.get(), std::fread(block.get(), 1, Block, input.get())); },
        outputPath, sizeBound);
    // A decode or write error takes precedence over a read error.
    if (result.Error.empty() && std::ferror(input.get())) result.Error = ErrnoText("Cannot read file", inputPath);
    return result;
}

// Decodes one whole article held in memory as lines without their ends. Each line gets "\n" back
// so the decoder sees the line breaks.
cYEncFileResult YEncDecodeFile(std::span<const std::string> lines)
{
    cYEncFileResult result;
    cYEncDecoder decoder;
    std::string data;
    for (const std::string& line : lines) {
        decoder.Feed(line, data);
        decoder.Feed("\n", data);
    }
    result.Verdict = decoder.Finish();
    // Without a =ybegin line there is no name to save under, so nothing is written.
    if (!decoder.HeaderSeen()) {
        result.Error = "No =ybegin line";
        return result;
    }
    try {
        // The name from the header goes through SafeDownloadPath before a file is created. Saved
        // is set only when Commit returns without throwing.
        cNewFile file(SafeDownloadPath(decoder.Header().Name));
        file.Write(data);
        file.Commit();
        result.FileName = BareFileName(file.Path());
        result.Saved = true;
    } catch (const std::exception& e) {
        result.Error = e.what();
    }
    return result;
}
