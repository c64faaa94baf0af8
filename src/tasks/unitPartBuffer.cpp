/*
 * Holds one part's body until it is replayed. cPartBuffer wraps a streambuf, cSink, that appends
 * writes to memory while the shared cPartBudget grants bytes, and to a temporary file after that.
 * The budget is shared by every buffer of a series: each sink, when destroyed, gives back what it
 * took, reports its body size for the next sink's reservation and hands its string back for reuse.
 * ReplayTo writes the memory part first, then the file from its start.
 */
#include "tasks/unitPartBuffer.h"

#include "model/unitUtils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <streambuf>
#include <unistd.h>
#include <vector>

namespace {
constexpr size_t ReplayBlock = 1 << 20;

[[noreturn]] void FailOn(const std::string& what, const std::string& path)
{
    throw std::runtime_error(what + " \"" + path + "\". " + std::strerror(errno));
}

void WriteAll(int fd, const char* data, size_t n, const std::string& path)
{
    while (n > 0) {
        const ssize_t done = ::write(fd, data, n);
        if (done < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as a failure rather than looping forever.
        if (done <= 0) FailOn("Cannot write file", path);
        data += done;
        n -= static_cast<size_t>(done);
    }
}
}  // namespace

bool cPartBudget::Take(int64_t n)
{
    int64_t left = Left.load();
    // A failed compare_exchange reloads left, so the loop retries with the fresh value and stops
    // once fewer than n bytes remain; n is taken whole or not at all.
    while (left >= n)
        if (Left.compare_exchange_weak(left, left - n)) return true;
    return false;
}

void cPartBudget::Saw(int64_t bodyBytes)
{
    int64_t largest = Largest.load();
    // Only raises Largest, retrying when another thread changed it first.
    while (bodyBytes > largest && !Largest.compare_exchange_weak(largest, bodyBytes)) {}
}

std::string cPartBudget::Reuse()
{
    std::lock_guard lock(FreeLock);
    if (Free.empty()) return {};
    std::string memory = std::move(Free.back());
    Free.pop_back();
    return memory;
}

void cPartBudget::Keep(std::string&& memory)
{
    // Cleared but keeping its capacity; beyond KeptMemories strings, the extra one is freed
    // instead.
    memory.clear();
    std::lock_guard lock(FreeLock);
    if (Free.size() < KeptMemories) Free.push_back(std::move(memory));
}

// Memory first; once the budget runs short, the temporary file takes the
// rest of the body.
class cPartBuffer::cSink : public std::streambuf {
public:
    cSink(cPartBudget& budget, std::atomic<int64_t>& received)
        : Budget(budget), Received(received), Memory(budget.Reuse())
    {
    }
    ~cSink() override
    {
        // Gives back exactly the bytes taken from the budget, not those that went to the file.
        Budget.Saw(Bytes);
        Budget.Give(Taken);
        Budget.Keep(std::move(Memory));
        if (Fd >= 0) ::close(Fd);
        // The file is removed whether or not it was ever read back.
        if (!Path.empty()) ::unlink(Path.c_str());
    }

    void ReplayTo(std::ostream& out) const
    {
        out.write(Memory.data(), static_cast<std::streamsize>(Memory.size()));
        if (Fd < 0) return;
        std::vector<char> block(ReplayBlock);
        for (off_t at = 0;;) {
            // pread reads at an explicit offset, so this const replay needs no seek on the
            // descriptor.
            const ssize_t n = ::pread(Fd, block.data(), block.size(), at);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) FailOn("Cannot read file", Path);
            if (n == 0) return;
            out.write(block.data(), n);
            at += n;
        }
    }
    std::string Failure;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        try {
            // A failure becomes a short write, which sets the stream's badbit; the reason is kept
            // in Failure.
            Keep(s, static_cast<size_t>(n));
            Received += n;
            return n;
        } catch (const std::exception& e) {
            Failure = e.what();
            return 0;
        }
    }
    int_type overflow(int_type c) override
    {
        // An eof character asks for no output, so it reports success.
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }

private:
    void Keep(const char* s, size_t n)
    {
        // On the first write, room is reserved for the largest body seen so far, so a body of the
        // usual size grows without reallocating.
        if (Bytes == 0) Memory.reserve(static_cast<size_t>(Budget.LargestBody()));
        Bytes += static_cast<int64_t>(n);
        // Once the file is open, every later byte goes to it even if budget frees up, keeping the
        // order: memory bytes, then file bytes.
        if (Fd < 0 && Budget.Take(static_cast<int64_t>(n))) {
            Taken += static_cast<int64_t>(n);
            Memory.append(s, n);
            return;
        }
        if (Fd < 0) {
            Path = NewTempFileName();
            // Opened without O_CREAT, so the file named by NewTempFileName must already exist.
            Fd = ::open(Path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
            if (Fd < 0) FailOn("Cannot create file", Path);
        }
        WriteAll(Fd, s, n, Path);
    }

    cPartBudget& Budget;
    std::atomic<int64_t>& Received;
    std::string Memory;
    int64_t Bytes = 0;  // of the body, in memory or not
    int64_t Taken = 0;
    std::string Path;
    int Fd = -1;
};

// Sink is declared before Out, so it is built first and destroyed after the stream that writes to
// it.
cPartBuffer::cPartBuffer(cPartBudget& budget, std::atomic<int64_t>& received)
    : Sink(std::make_unique<cSink>(budget, received)), Out(std::make_unique<std::ostream>(Sink.get()))
{
}

cPartBuffer::~cPartBuffer() = default;

const std::string& cPartBuffer::Failure() const { return Sink->Failure; }

void cPartBuffer::ReplayTo(std::ostream& out) const { Sink->ReplayTo(out); }
