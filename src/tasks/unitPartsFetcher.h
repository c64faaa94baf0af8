#pragma once
// Fetches the parts of a download over several connections to one server
// at once and hands them, in the order asked for, to one sink on the
// calling thread. The first connection starts at once; the others join in
// steps while each step makes the fetch faster (see RampInterval). Each connection has a thread of its own that takes the
// next part nobody has taken yet; a body that arrives before its turn is
// held (cPartBuffer) and the connections stay at most a few parts ahead of
// the sink. A part the server refuses is a missing part; a part whose
// connection fails (it drops, times out or answers out of step, which
// closes it) is fetched again, on another connection or on a new one in its
// place, a few times at most. The connections opened here are closed
// when Run ends; the first, the caller's, stays open.

#include "nntp/LiteNNTP2.h"
#include "tasks/unitConnections.h"
#include "tasks/unitTaskLog.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// One part: by its message id when that is not empty (its body, no group
// needed), else by its number in the connection's group; a
// number below 0 with no id is a part that was never seen.
struct cPartRequest {
    int64_t Number = -1;
    std::string MessageID;
    bool NeverSeen() const { return Number < 0 && MessageID.empty(); }
};

enum class ePartOutcome {
    Received,    // the whole body came
    NeverSeen,   // nothing was asked for
    Refused,     // the server has no such article (or could not give it)
    NotFetched,  // the connections failed, or the fetch was stopped
};

// Where the parts go: for every part, in the order of the requests, on the
// thread that runs the fetcher, BeginPart and then EndPart. Only a received
// part has bytes written into the stream.
class cPartSink {
public:
    virtual ~cPartSink() = default;
    virtual std::ostream& BeginPart(size_t index) = 0;
    // why: the server's answer or the failure, for a part not received.
    virtual void EndPart(size_t index, ePartOutcome outcome, const std::string& why) = 0;
};

struct cPartsFetcherEvents {
    // A new connection, set up as the first one is but not yet connected.
    std::function<cConnectionHandle()> NewConnection;
    // Connects a new connection, number 2 and up, and logs in (and selects
    // the group the numbers belong to); false after logging why. Called on
    // the connection's thread, so it must not touch the task's own state.
    std::function<bool(TLiteNNTP2& connection, int number)> LogIn;
    // A line for the communications log; any thread. connection counts
    // from 1, the caller's connection.
    std::function<void(int connection, const std::string& text, eLogKind kind)> Log;
    // A part is being asked for; any thread.
    std::function<void(size_t index, int connection)> PartStarted;
    // Bytes of all bodies so far; on the calling thread, at least every
    // ProgressStep while parts arrive.
    std::function<void(int64_t bytes)> Progress;
    // Polled on the calling thread: true ends the fetch at once.
    std::function<bool()> Aborted;
};

class cPartsFetcher {
public:
    // How often a part is asked for at most when its connection fails.
    static constexpr int MaxAttempts = 3;
    // Parts the connections may run ahead of the sink, per connection.
    static constexpr size_t PartsAheadPerConnection = 4;
    // How long a number of connections is measured before more may join,
    // and how much faster it must fetch than the number before for that.
    static constexpr std::chrono::milliseconds RampInterval{1000};
    static constexpr double MinGain = 1.25;
    // Memory the held bodies may take together before they spill to files.
    static constexpr int64_t MemoryBudget = 64ll << 20;

    cPartsFetcher(cConnectionHandle first, int connections, cPartsFetcherEvents events);

    // Fetches every part; every part reaches the sink, whatever its
    // outcome. Throws what the sink throws, after every connection stopped.
    void Run(const std::vector<cPartRequest>& requests, cPartSink& sink);

    struct cState;

private:
    // The sink's side of Run: each part in turn as it becomes ready.
    // step: on every look, for the connections to grow.
    void Deliver(cState& state, cPartSink& sink, bool& aborted, const std::function<void()>& step);

    cConnectionHandle First;
    int Connections;
    cPartsFetcherEvents Events;
};
