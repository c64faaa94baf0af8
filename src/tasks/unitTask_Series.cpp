/*
 * Fetches a series' parts over several connections at once for the tasks built on cTask_Series.
 * FetchPartsAtOnce wires a cPartsFetcher to this task: extra connections are cloned from the
 * task's own connection by ConnectionLike, and each one logs in and selects the group. Log lines
 * from every connection except the first are prefixed with its number. cSeriesSink passes each
 * part's stream to the decoder, counts the parts that never arrived and collects every problem
 * into the caller's list.
 */
#include "tasks/unitTask_Series.h"

#include "model/unitUtils.h"
#include "store/unitInterfaceUtils.h"
#include "tasks/unitSeriesDecoder.h"

#include <algorithm>

namespace {

// Set up as the first connection was: the series' connections share its
// server, login and limits, whatever the settings say meanwhile.
cConnectionHandle ConnectionLike(const TLiteNNTP2& first)
{
    auto c = std::make_shared<TLiteNNTP2>();
    c->Server = first.Server;
    c->Port = first.Port;
    c->TimeOut = first.TimeOut;
    c->UseTLS = first.UseTLS;
    c->Compression = first.Compression;
    c->Limits = first.Limits;
    c->UserName = first.UserName;
    c->Password = first.Password;
    // The transport factory and host lookup are copied as well, so added connections open and
    // resolve the same way the first did.
    c->TransportFactory = first.TransportFactory;
    c->HostLookup = first.HostLookup;
    return c;
}

// The parts, fetched in any order, go into the decoder in theirs.
class cSeriesSink : public cPartSink {
public:
    cSeriesSink(cSeriesDecoder& decoder, std::vector<std::string>& failed, std::string neverSeen,
                std::function<void(const std::string&)> log)
        : Decoder(decoder), Failed(failed), NeverSeen(std::move(neverSeen)), Log(std::move(log))
    {
    }
    // The fetcher numbers parts from 0 and the decoder from 1, so index 0 becomes part 1.
    std::ostream& BeginPart(size_t index) override { return Decoder.BeginPart(static_cast<int>(index + 1)); }
    void EndPart(size_t index, ePartOutcome outcome, const std::string& why) override
    {
        // The decoder's EndPart is called for every part, whether or not it arrived, and an empty
        // answer means no problem.
        Note(Decoder.EndPart(outcome == ePartOutcome::Received));
        if (outcome == ePartOutcome::Received) return;
        ++Missing;
        const std::string part = "part " + std::to_string(index + 1);
        // Every part that did not arrive counts as missing. For example, index 2 failing with
        // "timeout" is noted as "part 3: not fetched (timeout)".
        Note(outcome == ePartOutcome::NeverSeen ? part + ": " + NeverSeen : part + ": not fetched (" + why + ")");
    }
    int Missing = 0;

private:
    void Note(const std::string& problem)
    {
        if (problem.empty()) return;
        Failed.push_back(problem);
        Log(problem);
    }
    cSeriesDecoder& Decoder;
    std::vector<std::string>& Failed;
    std::string NeverSeen;
    std::function<void(const std::string&)> Log;
};

}  // namespace

int cTask_Series::FetchPartsAtOnce(const cPartsAtOnce& parts, cSeriesDecoder& decoder,
                                   std::vector<std::string>& failed)
{
    const cConnectionHandle first = Connection;
    const auto logLine = [](int connection, const std::string& text) {
        // Connection 1 is logged as is; connection 3 gets "[3] text".
        return connection == 1 ? text : "[" + std::to_string(connection) + "] " + text;
    };
    cPartsFetcherEvents events;
    // The first handle is captured by value, so every new connection copies the first one's
    // settings, even if the settings change meanwhile.
    events.NewConnection = [first] { return ConnectionLike(*first); };
    events.LogIn = [this, logLine, group = parts.Group](TLiteNNTP2& c, int connection) {
        const auto note = [this, logLine, connection](const std::string& text) {
            LogText(logLine(connection, text), lkTask);
        };
        c.OnNegotiated = [note](TLiteSocket&, const std::string& text) { note(text); };
        // Login succeeds only when connecting and logging in succeed and, when a group is named,
        // selecting it also succeeds. An empty group means the parts are fetched by message id.
        return ConnectAndLogIn(c, note, note) && (group.empty() || c.SelectGroup(group));
    };
    events.Log = [this, logLine](int connection, const std::string& text, eLogKind kind) {
        LogText(logLine(connection, text), kind);
    };
    events.PartStarted = [this, &parts, logLine](size_t index, int connection) {
        LogText(logLine(connection, parts.FetchingText(index)), lkTask);
    };
    events.Progress = [this](int64_t bytes) { Progress(bytes); };
    events.Aborted = [this] { return AbortRequested(); };

    cSeriesSink sink(decoder, failed, parts.NeverSeenText, [this](const std::string& text) { LogText(text, lkTask); });
    LogText("Fetching " + std::to_string(parts.Requests.size()) + " part(s) over up to " +
                std::to_string(parts.Connections) + " connection(s)",
            lkTask);
    cPartsFetcher(first, parts.Connections, std::move(events)).Run(parts.Requests, sink);
    AttachEvents();
    // A stop is turned into an error once the fetch has returned, so the task does not end as a
    // success.
    if (AbortRequested()) ReportError("the series was stopped before its end");
    return sink.Missing;
}

int cTask_Series::SeriesConnections(int64_t partsToFetch) const
{
    const int64_t account = OpenServerSettings(ServerName)->Connections();
    // The result is never below 1: an account with 8 connections and 3 parts gives 3, and 0 parts
    // still gives 1.
    return static_cast<int>(std::max<int64_t>(1, std::min(account, partsToFetch)));
}

// Single quotes inside are doubled: it's becomes 'it''s'.
std::string cTask_Series::Quoted(const std::string& text) { return "'" + ReplaceAll(text, "'", "''") + "'"; }

std::string cTask_Series::Joined(const std::vector<std::string>& texts)
{
    std::string out;
    for (const auto& t : texts) out += (out.empty() ? "" : "; ") + t;
    return out;
}
