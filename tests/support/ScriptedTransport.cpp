/*
 * Plays a cNntpScript from memory as a socket transport. Write appends the client's bytes to a
 * shared cScriptRecord, and CheckExpectations matches them against consecutive Expect steps. Read
 * runs the same matching first, then hands out the current Send step in pieces. Every transport
 * built for one connection shares that record, so Problems sees all that was written.
 */
#include "ScriptedTransport.h"

#include <algorithm>
#include <cstring>

namespace {

// Shows CR and LF as \r and \n, so a fault message stays on one line and line endings can be told
// apart.
std::string Visible(std::string_view bytes)
{
    std::string out;
    for (char c : bytes) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

}  // namespace

cScriptedTransport::cScriptedTransport(const cNntpScript& script,
                                       std::shared_ptr<cScriptRecord> record)
    : Steps(script.Steps), Record(std::move(record))
{
}

// Consumes an Expect step only once enough unmatched bytes are written to cover it. For example,
// if the script expects "GROUP a\r\n" (9 bytes) and only 5 unmatched bytes are written, it returns
// and waits. A mismatch is recorded, but the step is still consumed, so one wrong command does not
// shift every later comparison.
void cScriptedTransport::CheckExpectations()
{
    while (Next < Steps.size() && Steps[Next].Kind == cNntpStep::Expect) {
        const std::string& expected = Steps[Next].Bytes;
        if (Record->Written.size() - Record->Matched < expected.size()) return;
        const std::string_view got(Record->Written.data() + Record->Matched, expected.size());
        if (got != expected)
            Record->Problems += "client sent \"" + Visible(got) + "\", expected \"" +
                                Visible(expected) + "\"\n";
        Record->Matched += expected.size();
        ++Next;
    }
}

// Every reply is already in memory, so there is nothing to wait for.
void cScriptedTransport::WaitForData(int)
{
}

std::ptrdiff_t cScriptedTransport::Read(char* buffer, std::size_t max)
{
    CheckExpectations();
    if (Closed || Next >= Steps.size()) return PeerClosed;
    const cNntpStep& step = Steps[Next];
    if (step.Kind == cNntpStep::Close) return PeerClosed;
    // Any step other than Send or Close ends the conversation: the fault is recorded and the
    // transport is marked closed, so later writes are refused.
    if (step.Kind != cNntpStep::Send) {
        Record->Problems += step.Kind == cNntpStep::Expect
                                ? "client read while the server waits for \"" +
                                      Visible(step.Bytes) + "\"\n"
                                : std::string("a stall cannot be played in memory\n");
        Closed = true;
        return PeerClosed;
    }
    // A chunk is split to fit the caller's buffer. With a 10-byte chunk and max 4, reads return 4,
    // 4, then 2, and only the last one moves on to the next step.
    const size_t n = std::min(max, step.Bytes.size() - SentOfStep);
    std::memcpy(buffer, step.Bytes.data() + SentOfStep, n);
    SentOfStep += n;
    if (SentOfStep == step.Bytes.size()) {
        SentOfStep = 0;
        ++Next;
    }
    return std::ptrdiff_t(n);
}

std::size_t cScriptedTransport::Write(std::string_view data)
{
    if (Closed) return 0;
    Record->Written.append(data);
    CheckExpectations();
    return data.size();
}

cScriptedConnection::cScriptedConnection(TLiteSocket& socket)
{
    // Each Connect builds a new transport from Script as it is at that moment, so the script is
    // replayed from its first step. All these transports share one Record.
    socket.TransportFactory = [this](std::string&) -> std::unique_ptr<cSocketTransport> {
        return std::make_unique<cScriptedTransport>(Script, Record);
    };
}

std::string cScriptedConnection::Problems() const
{
    std::string problems = Record->Problems;
    std::string expected;
    for (const auto& step : Script.Steps)
        if (step.Kind == cNntpStep::Expect) expected += step.Bytes;
    // Compares everything written with all Expect bytes joined. This also reports expectations the
    // client never reached and bytes sent beyond them.
    if (Record->Written != expected)
        problems += "client sent \"" + Visible(Record->Written) + "\" in all, expected \"" +
                    Visible(expected) + "\"\n";
    return problems;
}
