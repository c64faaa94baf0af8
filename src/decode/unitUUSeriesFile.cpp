/*
 * Decodes a uuencoded series into a work file as the text arrives. Add feeds the text to the
 * cUUSeriesDecoder in 64 KiB slices, gathers the decoded bytes in Output and writes them out once
 * a megabyte has piled up. Mark takes a copy of the decoder and of the byte count. Rewind restores
 * both, either by shortening the buffer or by truncating the file. Deliver finishes the decoder,
 * flushes, closes and moves the file. UUDecodeToFolder drives one of these over a text file read
 * in 1 MiB blocks.
 */
#include "decode/unitUUSeriesFile.h"

#include "decode/unitDownloadFile.h"
#include "model/unitUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {
constexpr size_t OutputBlock = 1 << 20;  // written in blocks of this size
constexpr size_t FeedSlice = 64 << 10;   // text is decoded this much at a time
constexpr size_t ReadBlock = 1 << 20;
// Filled is always below OutputBlock before a Feed, because Add flushes as soon as it reaches that
// size, so the bytes of one more slice always fit.
constexpr size_t OutputRoom = OutputBlock + cUUSeriesDecoder::MaxDecodedSize(FeedSlice);

[[noreturn]] void FailOn(const std::string& what, const std::string& path)
{
    throw std::runtime_error(what + " \"" + path + "\". " + std::strerror(errno));
}
}  // namespace

cUUSeriesFile::cUUSeriesFile(std::string workPath)
    : WorkPath(std::move(workPath)), Output(new char[OutputRoom])
{
    // O_NOFOLLOW makes the open fail on a symbolic link, and O_TRUNC starts an existing file from
    // empty.
    Fd = ::open(WorkPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (Fd < 0) FailOn("Cannot open file", WorkPath);
}

cUUSeriesFile::~cUUSeriesFile()
{
    if (Fd >= 0) ::close(Fd);
}

void cUUSeriesFile::Add(std::string_view text)
{
    while (!text.empty() && !Complete()) {
        const std::string_view slice = text.substr(0, FeedSlice);
        Filled += Decoder.Feed(slice, Output.get() + Filled);
        text.remove_prefix(slice.size());
        if (Filled >= OutputBlock) Flush();
    }
}

void cUUSeriesFile::Flush()
{
    for (size_t done = 0; done < Filled;) {
        const ssize_t n = ::write(Fd, Output.get() + done, Filled - done);
        // An interrupted write is retried. Any other failure, or a write of zero bytes, throws.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) FailOn("Cannot write file", WorkPath);
        done += static_cast<size_t>(n);
    }
    Written += Filled;
    Filled = 0;
}

void cUUSeriesFile::Mark()
{
    Marked = Decoder;
    MarkedSize = Written + Filled;
}

void cUUSeriesFile::Rewind()
{
    Decoder = Marked;
    // The mark may still lie inside the unwritten buffer. For example, with Written at 1 MiB and
    // MarkedSize at 1.5 MiB, the last 0.5 MiB is kept and the file is untouched.
    if (MarkedSize >= Written) {
        Filled = static_cast<size_t>(MarkedSize - Written);
        return;
    }
    // Otherwise bytes past the mark are already on disk, so the file is cut back and the write
    // position moved to its new end.
    const auto size = static_cast<off_t>(MarkedSize);
    if (::ftruncate(Fd, size) != 0 || ::lseek(Fd, size, SEEK_SET) != size) FailOn("Cannot write file", WorkPath);
    Written = MarkedSize;
    Filled = 0;
}

std::string cUUSeriesFile::Deliver()
{
    Filled += Decoder.Finish(Output.get() + Filled);
    Flush();
    const int fd = Fd;
    // Fd is cleared before close, so the destructor never closes it a second time, even when close
    // fails and throws.
    Fd = -1;
    if (::close(fd) != 0) FailOn("Cannot write file", WorkPath);
    // Without a begin line the work file stays where it is, for its owner to remove.
    if (Decoder.State() == cUUSeriesDecoder::eState::SeekingBegin) return "";
    return MoveIntoDownloads(WorkPath, Decoder.FileName());
}

std::string UUDecodeToFolder(const std::string& path)
{
    std::unique_ptr<FILE, int (*)(FILE*)> input(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!input) FailOn("Cannot open file", path);
    struct cWorkFile {
        std::string Path = NewTempFileName();
        ~cWorkFile() { ::unlink(Path.c_str()); }  // gone already when delivered
    } work;
    cUUSeriesFile file(work.Path);
    std::unique_ptr<char[]> block(new char[ReadBlock]);
    while (!file.Complete()) {
        const size_t got = std::fread(block.get(), 1, ReadBlock, input.get());
        if (got == 0) break;
        file.Add(std::string_view(block.get(), got));
    }
    if (std::ferror(input.get())) FailOn("Cannot read file", path);
    return file.Deliver();
}
