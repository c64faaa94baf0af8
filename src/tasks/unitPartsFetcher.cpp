#include "tasks/unitPartsFetcher.h"

#include "tasks/unitPartBuffer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace {
// The sink's thread looks at progress and at a stop request this often.
constexpr auto PollStep = std::chrono::milliseconds(50);
constexpr const char* StoppedText = "stopped";

struct cFetched {
    bool Ready = false;
    ePartOutcome Outcome = ePartOutcome::NotFetched;
    std::string Why;
    std::unique_ptr<cPartBuffer> Body;
};

// The last failure a connection reported.
struct cLastError {
    ErrorTypes Type = etTimeout;
    std::string Text;
};

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    return text;
}
}  // namespace

// Shared by the connection threads and the sink's thread, under Lock.
struct cPartsFetcher::cState {
    cState(const std::vector<cPartRequest>& requests, size_t ahead)
        : Requests(requests), Done(requests.size()), Attempts(requests.size(), 0), Ahead(ahead)
    {
        for (size_t i = 0; i < requests.size(); ++i)
            if (requests[i].NeverSeen()) {
                Done[i].Ready = true;
                Done[i].Outcome = ePartOutcome::NeverSeen;
            }
    }

    // The next part for a connection to fetch: one whose connection dropped
    // first, else the next new one within reach of the sink. Waits while
    // the parts in flight may still come back; false when there is nothing
    // left to take.
    bool Take(size_t& index)
    {
        std::unique_lock lock(Lock);
        for (;;) {
            while (NextNew < Done.size() && Done[NextNew].Ready) ++NextNew;
            if (Stop) return false;
            if (!Again.empty()) {
                index = Again.front();
                Again.pop_front();
                break;
            }
            if (NextNew < Done.size() && NextNew < Delivered + Ahead) {
                index = NextNew++;
                break;
            }
            if (NextNew >= Done.size() && InFlight == 0) return false;
            Changed.wait(lock);
        }
        ++InFlight;
        return true;
    }
    void Finish(size_t index, ePartOutcome outcome, std::string why, std::unique_ptr<cPartBuffer> body)
    {
        std::lock_guard lock(Lock);
        Done[index] = {true, outcome, std::move(why), std::move(body)};
        --InFlight;
        Changed.notify_all();
    }
    // The part's connection dropped: another takes it, unless it has been
    // tried often enough.
    void Retry(size_t index, const std::string& why)
    {
        std::lock_guard lock(Lock);
        --InFlight;
        LastFailure = why;
        if (++Attempts[index] >= MaxAttempts) Done[index] = {true, ePartOutcome::NotFetched, why, nullptr};
        else Again.push_front(index);
        Changed.notify_all();
    }
    // The part's connection could not be opened: another takes it, with no
    // attempt counted (a server may allow fewer connections than asked).
    void GiveBack(size_t index, const std::string& why)
    {
        std::lock_guard lock(Lock);
        --InFlight;
        if (!why.empty()) LastFailure = why;
        Again.push_front(index);
        Changed.notify_all();
    }
    // A connection beyond the first is open, or could not be opened.
    void Join(bool opened)
    {
        std::lock_guard lock(Lock);
        ++(opened ? Joined : NotJoined);
    }
    void Leave()
    {
        std::lock_guard lock(Lock);
        --Working;
        Changed.notify_all();
    }
    // False when the fetch is stopping: the connection is not used then.
    bool Enlist(const cConnectionHandle& connection)
    {
        std::lock_guard lock(Lock);
        Opened.push_back(connection);
        if (Stop) connection->Abort();
        return !Stop;
    }
    void StopAll(const cConnectionHandle& first, bool abortFirst)
    {
        std::lock_guard lock(Lock);
        Stop = true;
        for (const auto& c : Opened) c->Abort();
        if (abortFirst) first->Abort();
        Changed.notify_all();
    }

    const std::vector<cPartRequest>& Requests;
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<cFetched> Done;
    std::vector<int> Attempts;
    std::deque<size_t> Again;
    size_t NextNew = 0;    // no connection has taken a part from here on
    size_t Delivered = 0;  // parts the sink has had
    size_t Ahead;
    size_t InFlight = 0;
    int Working = 0;  // connection threads not yet gone
    int Joined = 0, NotJoined = 0;  // connections beyond the first
    bool Stop = false;
    std::vector<cConnectionHandle> Opened;  // by the fetcher, closed at its end
    cPartBudget Budget{MemoryBudget};
    std::atomic<int64_t> Received{0};
    std::string LastFailure;
};

namespace {

// One connection's thread: takes parts until none are left.
class cConnectionWorker {
public:
    cConnectionWorker(cPartsFetcher::cState& state, const cPartsFetcherEvents& events, int slot,
                      cConnectionHandle connection)
        : State(state), Events(events), Slot(slot), Connection(std::move(connection))
    {
        if (Connection) Attach(*Connection);
    }

    // A connection of its own is opened before it takes a part: the parts
    // go on over the first while the others log in.
    void Run()
    {
        size_t index = 0;
        if (!Connection) {
            const bool ready = Ready();
            State.Join(ready);
            if (!ready) return State.Leave();
        }
        while (State.Take(index)) {
            if (!Ready()) {
                State.GiveBack(index, Trimmed(Failure.Text));
                break;
            }
            Fetch(index);
        }
        State.Leave();
    }

private:
    void Attach(TLiteNNTP2& c)
    {
        c.OnError = [this](TLiteSocket&, ErrorTypes type, const std::string& text) {
            Failure = {type, text};
            Events.Log(Slot, Trimmed(text) + " (" + std::to_string(int(type)) + ")", lkTask);
        };
        // A reply's first read may carry the start of a body: only its
        // status line is worth a line in the log.
        c.OnReadFromSocket = [this](TLiteSocket&, const std::string& text) {
            Events.Log(Slot, text.substr(0, text.find('\n')), lkReceived);
        };
        c.OnWriteToSocket = [this](TLiteSocket&, const std::string& text) { Events.Log(Slot, text, lkSent); };
        c.OnBodyProgress = nullptr;
    }

    // The connection is open, or opened anew.
    bool Ready()
    {
        try {
            return (Connection && Connection->Connected()) || Open();
        } catch (const std::exception& e) {
            Failure = {etConnect, e.what()};
            Events.Log(Slot, e.what(), lkTask);
            return false;
        }
    }

    bool Open()
    {
        if (Connection && Connection->Connected()) Connection->Disconnect();
        Connection = Events.NewConnection();
        if (!Connection) return false;
        Attach(*Connection);
        return State.Enlist(Connection) && Events.LogIn(*Connection, Slot);
    }

    void Fetch(size_t index)
    {
        const cPartRequest& request = State.Requests[index];
        if (Events.PartStarted) Events.PartStarted(index, Slot);
        auto body = std::make_unique<cPartBuffer>(State.Budget, State.Received);
        Failure = {};
        bool fetched = false;
        try {
            fetched = request.MessageID.empty() ? Connection->GetArticle(akBody, request.Number, body->Stream())
                                                : Connection->GetBodyByID(request.MessageID, body->Stream());
        } catch (const std::exception& e) {
            Failure = {etArticle, e.what()};
            return State.Finish(index, ePartOutcome::NotFetched, e.what(), nullptr);
        }
        if (fetched) return State.Finish(index, ePartOutcome::Received, "", std::move(body));
        if (!body->Failure().empty())
            return State.Finish(index, ePartOutcome::NotFetched, body->Failure(), nullptr);
        if (Failure.Type == etArticle && Connection->Connected() && !Connection->Aborted())
            return State.Finish(index, ePartOutcome::Refused, Trimmed(Failure.Text), nullptr);
        // Whatever the server still sends belongs to the part given up on.
        if (Connection->Connected()) Connection->Disconnect();
        State.Retry(index, Failure.Text.empty() ? "the connection failed" : Trimmed(Failure.Text));
    }

    cPartsFetcher::cState& State;
    const cPartsFetcherEvents& Events;
    int Slot;
    cConnectionHandle Connection;
    cLastError Failure;
};

// Connections beyond the first join in steps that double their number,
// each step once the one before has shown that it helps: the rate of the
// RampInterval after a step must beat the rate before it by MinGain. A
// series that ends within RampInterval, or a server that gives one
// connection all it can (a local one, on a machine with few cores), costs
// no further logins and no slower fetch.
class cConnectionRamp {
public:
    cConnectionRamp(cPartsFetcher::cState& state, const cPartsFetcherEvents& events, cConnectionHandle first, int most)
        : State(state), Events(events), Most(most), Since(std::chrono::steady_clock::now())
    {
        Start(std::move(first));
    }

    // On the sink's thread, now and then.
    void Step()
    {
        if (Finished || Started >= Most) return;
        const auto now = std::chrono::steady_clock::now();
        const int64_t received = State.Received;
        {
            std::lock_guard lock(State.Lock);
            if (Pending) {
                if (State.Joined + State.NotJoined < Started - 1) return;  // still logging in
                Pending = false;
                if (State.NotJoined > 0) return Stop("the server took no further connection");
                Since = now;
                BytesAt = received;
                return;
            }
            if (State.NextNew >= State.Done.size() && State.Again.empty()) return;
        }
        const std::chrono::duration<double> elapsed = now - Since;
        if (elapsed < cPartsFetcher::RampInterval) return;
        const double rate = double(received - BytesAt) / elapsed.count();
        if (RateBefore >= 0 && rate < RateBefore * cPartsFetcher::MinGain)
            return Stop("one more fetched no faster");
        RateBefore = rate;
        for (int more = std::min(Started, Most - Started); more > 0; --more) Start(nullptr);
    }

    void JoinAll()
    {
        for (auto& t : Threads) t.join();
        Threads.clear();
    }

private:
    void Start(cConnectionHandle connection)
    {
        {
            std::lock_guard lock(State.Lock);
            ++State.Working;
        }
        Workers.push_back(std::make_unique<cConnectionWorker>(State, Events, ++Started, std::move(connection)));
        Threads.emplace_back([w = Workers.back().get()] { w->Run(); });
        Pending = Started > 1;
    }
    void Stop(const std::string& why)
    {
        Finished = true;
        Events.Log(1, "The parts go on over " + std::to_string(Started) + " connection(s): " + why, lkTask);
    }

    cPartsFetcher::cState& State;
    const cPartsFetcherEvents& Events;
    const int Most;
    int Started = 0;
    bool Pending = false;
    bool Finished = false;
    std::chrono::steady_clock::time_point Since;
    int64_t BytesAt = 0;
    double RateBefore = -1;
    std::vector<std::unique_ptr<cConnectionWorker>> Workers;
    std::vector<std::thread> Threads;
};

}  // namespace

cPartsFetcher::cPartsFetcher(cConnectionHandle first, int connections, cPartsFetcherEvents events)
    : First(std::move(first)), Connections(std::max(1, connections)), Events(std::move(events))
{
}

void cPartsFetcher::Run(const std::vector<cPartRequest>& requests, cPartSink& sink)
{
    const auto wanted = static_cast<size_t>(
        std::count_if(requests.begin(), requests.end(), [](const cPartRequest& r) { return !r.NeverSeen(); }));
    const int connections = static_cast<int>(std::min<size_t>(size_t(Connections), std::max<size_t>(wanted, 1)));
    cState state(requests, PartsAheadPerConnection * size_t(connections));
    cConnectionRamp ramp(state, Events, First, connections);
    bool aborted = false;
    auto finish = [&] {
        state.StopAll(First, aborted);
        ramp.JoinAll();
        for (const auto& c : state.Opened) {
            c->OnError = nullptr;
            c->OnReadFromSocket = nullptr;
            c->OnWriteToSocket = nullptr;
            if (c->Connected()) c->Disconnect();
        }
        First->OnError = nullptr;
        First->OnReadFromSocket = nullptr;
        First->OnWriteToSocket = nullptr;
    };
    try {
        Deliver(state, sink, aborted, [&ramp] { ramp.Step(); });
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void cPartsFetcher::Deliver(cState& state, cPartSink& sink, bool& aborted, const std::function<void()>& step)
{
    for (;;) {
        cFetched part;
        size_t index = 0;
        {
            std::unique_lock lock(state.Lock);
            if (state.Delivered >= state.Done.size()) break;
            index = state.Delivered;
            state.Changed.wait_for(lock, PollStep,
                                   [&] { return state.Done[index].Ready || state.Working == 0 || aborted; });
            if (state.Done[index].Ready)
                part = std::move(state.Done[index]);
            else if (state.Working == 0 || aborted)
                part = {true, ePartOutcome::NotFetched,
                        aborted ? StoppedText : state.LastFailure.empty() ? "no connection" : state.LastFailure, nullptr};
        }
        if (Events.Progress) Events.Progress(state.Received);
        if (!aborted && Events.Aborted && Events.Aborted()) {
            aborted = true;
            state.StopAll(First, true);
        }
        if (!aborted) step();
        if (part.Ready) {
            std::ostream& out = sink.BeginPart(index);
            if (part.Outcome == ePartOutcome::Received) part.Body->ReplayTo(out);
            sink.EndPart(index, part.Outcome, part.Why);
            std::lock_guard lock(state.Lock);
            ++state.Delivered;
            state.Changed.notify_all();
        }
    }
    if (Events.Progress) Events.Progress(state.Received);
}
