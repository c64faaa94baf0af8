/*
 * Resolves a host name within a time limit that can be aborted. A numeric address is taken at
 * once. Any other name goes to a detached helper thread that runs the look-up, while the caller
 * waits on a condition variable in short slices. The waiter and the helper share a cLookupState
 * through shared_ptr. Whichever side finds the other gone under the lock takes over freeing the
 * result.
 */
#include "nntp/unitHostLookup.h"

#include "nntp/unitSocketUtils.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// How often a wait for the look-up looks at the abort flag.
constexpr int AbortCheckMs = 200;

// Shared by the waiting connect and the helper thread, which may outlive it.
struct cLookupState {
    std::mutex Lock;
    std::condition_variable Finished;
    // Done is set only by the helper and Abandoned only by the waiter, both under Lock, so exactly
    // one side owns Result.
    bool Done = false;
    bool Abandoned = false;
    int Rc = 0;
    int Errno = 0;
    addrinfo* Result = nullptr;
};

addrinfo StreamHints(int flags)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    return hints;
}

void RunLookup(const std::shared_ptr<cLookupState>& state, const cHostLookup& lookup,
               const std::string& host, const std::string& service)
{
    const addrinfo hints = StreamHints(0);
    addrinfo* result = nullptr;
    const int rc = lookup(host.c_str(), service.c_str(), &hints, &result);
    // errno is read at once, before any later call can overwrite it.
    const int lookupErrno = errno;
    std::lock_guard<std::mutex> guard(state->Lock);
    if (state->Abandoned) {
        // The waiter has left, so nobody else will free this result.
        if (rc == 0 && result) freeaddrinfo(result);
        return;
    }
    state->Rc = rc;
    state->Errno = lookupErrno;
    state->Result = result;
    state->Done = true;
    state->Finished.notify_all();
}

// Waits for the helper thread within the limits; false when it was given up
// on, and the thread then frees its own result.
bool AwaitLookup(cLookupState& state, const cConnectLimits& limits)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(limits.TimeoutSeconds);
    std::unique_lock<std::mutex> guard(state.Lock);
    // Slices of at most AbortCheckMs let an abort end the wait within 200 ms; a 30-second time-out
    // takes up to 150 slices.
    while (!state.Done && !limits.Aborted() && Clock::now() < deadline) {
        const auto slice = std::min<Clock::duration>(deadline - Clock::now(),
                                                     std::chrono::milliseconds(AbortCheckMs));
        state.Finished.wait_for(guard, slice);
    }
    // Done is checked under the lock after the loop, so a result that arrives at the deadline is
    // still taken.
    if (state.Done) return true;
    state.Abandoned = true;
    return false;
}

std::string LookupFailure(int rc, int lookupErrno)
{
    // EAI_SYSTEM means the reason is in errno, not in the return code.
    return rc == EAI_SYSTEM ? std::strerror(lookupErrno) : gai_strerror(rc);
}

}  // namespace

bool ResolveHost(const std::string& host, int port, const cConnectLimits& limits, cAddressList& list,
                 std::string& error)
{
    const std::string service = std::to_string(port);
    const std::string failure = "Cannot resolve the host name " + host + ": ";
    const addrinfo numeric = StreamHints(AI_NUMERICHOST);
    // With AI_NUMERICHOST the call fails fast for names without any network look-up.
    if (getaddrinfo(host.c_str(), service.c_str(), &numeric, &list.Head) == 0) return true;
    // Head is reset so the list never frees whatever the failed call left there.
    list.Head = nullptr;
    if (limits.Aborted()) {
        error = failure + ConnectAbortedMessage;
        return false;
    }
    auto state = std::make_shared<cLookupState>();
    const cHostLookup lookup = limits.Lookup ? limits.Lookup : cHostLookup(getaddrinfo);
    try {
        // std::thread copies its arguments, so the detached thread never refers to this function's
        // locals, and its copy of state keeps the shared state alive.
        std::thread(RunLookup, state, lookup, host, service).detach();
    } catch (const std::system_error& e) {
        error = failure + e.what();
        return false;
    }
    if (!AwaitLookup(*state, limits)) {
        error = failure + (limits.Aborted() ? std::string(ConnectAbortedMessage)
                                            : "no answer within " +
                                                  std::to_string(limits.TimeoutSeconds) + " seconds");
        return false;
    }
    if (state->Rc == 0) {
        // The list now owns the addresses and frees them with freeaddrinfo.
        list.Head = state->Result;
        return true;
    }
    error = failure + LookupFailure(state->Rc, state->Errno);
    return false;
}
