// cTask_FetchBody: the parts of a series over several connections to the
// server at once. The task's own connection is the first; the others are
// opened for the series while they make it faster, logged in as it was,
// and closed when it ends.

#include "model/unitUtils.h"
#include "tasks/unitPartsFetcher.h"
#include "tasks/unitSeriesDecoder.h"
#include "tasks/unitTask_FetchBody.h"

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
    c->TransportFactory = first.TransportFactory;
    c->HostLookup = first.HostLookup;
    return c;
}

// The parts, fetched in any order, go into the decoder in theirs.
class cSeriesSink : public cPartSink {
public:
    cSeriesSink(cSeriesDecoder& decoder, std::vector<std::string>& failed, std::function<void(const std::string&)> log)
        : Decoder(decoder), Failed(failed), Log(std::move(log))
    {
    }
    std::ostream& BeginPart(size_t index) override { return Decoder.BeginPart(static_cast<int>(index + 1)); }
    void EndPart(size_t index, ePartOutcome outcome, const std::string& why) override
    {
        Note(Decoder.EndPart(outcome == ePartOutcome::Received));
        if (outcome == ePartOutcome::Received) return;
        ++Missing;
        const std::string part = "part " + std::to_string(index + 1);
        Note(outcome == ePartOutcome::NeverSeen ? part + ": never seen" : part + ": not fetched (" + why + ")");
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
    std::function<void(const std::string&)> Log;
};

}  // namespace

int cTask_FetchBody::FetchPartsAtOnce(const std::vector<int64_t>& parts, int connections,
                                      cSeriesDecoder& decoder, std::vector<std::string>& failed)
{
    const cConnectionHandle first = Connection;
    const auto logLine = [this](int connection, const std::string& text) {
        return connection == 1 ? text : "[" + std::to_string(connection) + "] " + text;
    };
    cPartsFetcherEvents events;
    events.NewConnection = [first] { return ConnectionLike(*first); };
    events.LogIn = [this, logLine](TLiteNNTP2& c, int connection) {
        const auto note = [this, logLine, connection](const std::string& text) {
            LogText(logLine(connection, text), lkTask);
        };
        c.OnNegotiated = [note](TLiteSocket&, const std::string& text) { note(text); };
        return ConnectAndLogIn(c, note, note) && c.SelectGroup(Newsgroup);
    };
    events.Log = [this, logLine](int connection, const std::string& text, eLogKind kind) {
        LogText(logLine(connection, text), kind);
    };
    events.PartStarted = [this, &parts, logLine](size_t index, int connection) {
        LogText(logLine(connection, FetchingText(index, parts.size())), lkTask);
    };
    events.Progress = [this](int64_t bytes) { Progress(bytes); };
    events.Aborted = [this] { return AbortRequested(); };

    std::vector<cPartRequest> requests;
    for (int64_t number : parts) requests.push_back({number, {}});
    cSeriesSink sink(decoder, failed, [this](const std::string& text) { LogText(text, lkTask); });
    LogText("Fetching " + std::to_string(parts.size()) + " parts over up to " + std::to_string(connections) +
                " connections",
            lkTask);
    cPartsFetcher(first, connections, std::move(events)).Run(requests, sink);
    AttachEvents();
    if (AbortRequested()) ReportError("the series was stopped before its end");
    return sink.Missing;
}
