#pragma once
// The unread records of a store, counted from its index file alone, for
// the folder tree at start. Only the flag bytes of each record are looked
// at and the store is not opened: nothing is locked, cut or reported.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

// The records neither erased nor read. A damaged file counts the records
// before the damage; a file that cannot be read counts 0. False in both
// cases.
bool CountUnreadRecords(const std::string& indexPath, int32_t& unread);

// Counts stores one after another on a thread of its own, so the folder
// tree shows at once and big groups fill in their counts as they come.
class cUnreadCounter {
public:
    // Runs on the counter's thread, once for each store queued.
    using tResult = std::function<void(const std::string& indexPath, uint64_t tag, int32_t unread)>;

    explicit cUnreadCounter(tResult result);
    // Drops what is still queued and waits for the store being counted.
    ~cUnreadCounter();
    cUnreadCounter(const cUnreadCounter&) = delete;
    cUnreadCounter& operator=(const cUnreadCounter&) = delete;

    // The tag comes back with the count, to tell an old job from a new one.
    void Queue(const std::string& indexPath, uint64_t tag);

private:
    void Run();

    tResult Result;
    std::mutex Lock;
    std::condition_variable Wake;
    std::deque<std::pair<std::string, uint64_t>> Jobs;
    bool Stopping = false;
    std::thread Worker;  // last: it starts once the rest exists
};
