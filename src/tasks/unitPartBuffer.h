#pragma once
// The body of one part, fetched on a connection of its own while earlier
// parts are still on their way, and held until its turn comes. Its bytes
// stay in memory while the shared budget lasts; past it the rest goes to a
// temporary file in the temp folder, so a series over many connections
// holds a bounded amount of memory whatever the size of its parts.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

// Memory that the held bodies of one series may take together.
class cPartBudget {
public:
    explicit cPartBudget(int64_t bytes) : Left(bytes) {}
    // Takes n bytes of the budget; false (taking nothing) when they are not left.
    bool Take(int64_t n);
    void Give(int64_t n) { Left += n; }
    // The largest body so far, which the next is room made for: the parts
    // of a series are much of a size.
    int64_t LargestBody() const { return Largest; }
    void Saw(int64_t bodyBytes);
    // Memory of bodies that were handed on, kept for the next: fresh memory
    // for every part costs more than copying into it.
    std::string Reuse();
    void Keep(std::string&& memory);

private:
    static constexpr size_t KeptMemories = 16;
    std::mutex FreeLock;
    std::vector<std::string> Free;
    std::atomic<int64_t> Left;
    std::atomic<int64_t> Largest{0};
};

class cPartBuffer {
public:
    // received counts every byte written, for the series' progress.
    cPartBuffer(cPartBudget& budget, std::atomic<int64_t>& received);
    // Gives the memory back and deletes the temporary file.
    ~cPartBuffer();
    cPartBuffer(const cPartBuffer&) = delete;
    cPartBuffer& operator=(const cPartBuffer&) = delete;

    // The stream to fetch the body into; it cannot seek.
    std::ostream& Stream() { return *Out; }
    // Why a write failed (the temporary file could not be made or written);
    // empty when none did.
    const std::string& Failure() const;
    // Writes the body, in the order it came, to out. Throws
    // std::runtime_error when the temporary file cannot be read back.
    void ReplayTo(std::ostream& out) const;

private:
    class cSink;
    std::unique_ptr<cSink> Sink;
    std::unique_ptr<std::ostream> Out;
};
