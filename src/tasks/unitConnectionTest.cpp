#include "tasks/unitConnectionTest.h"

#include "nntp/LiteNNTP2.h"
#include "tasks/unitTaskLog.h"

#include <condition_variable>
#include <mutex>
#include <thread>

using Clock = std::chrono::steady_clock;

struct cConnectionTest::cState {
    cConnectionTestSettings Settings;
    TLiteNNTP2 Client;
    std::string LastError;  // the worker's alone until Done, as the two below
    ErrorTypes LastErrorType = etConnect;
    std::string Negotiated;
    Clock::time_point Deadline;
    std::mutex Lock;
    std::condition_variable Ended;
    bool Done = false;
    cConnectionTestResult Result;

    void Finish(bool succeeded, const std::string& text)
    {
        {
            std::lock_guard guard(Lock);
            if (Done) return;  // given up already
            Done = true;
            Result = {succeeded, text};
        }
        Ended.notify_all();
    }
};

namespace {

// The first line of a server reply, without its line end.
std::string FirstLine(const std::string& text)
{
    return LogLineText(text.substr(0, text.find('\n')));
}

std::string Where(const cConnectionTestSettings& s)
{
    return s.Server + " port " + std::to_string(s.Port) + (s.UseTLS ? " (TLS)" : "");
}

}  // namespace

void cConnectionTest::Run(const std::shared_ptr<cState>& state)
{
    const cConnectionTestSettings& s = state->Settings;
    TLiteNNTP2& client = state->Client;
    client.OnError = [st = state.get()](TLiteSocket&, ErrorTypes type, const std::string& text) {
        st->LastError = LogLineText(text) + " (" + std::to_string(int(type)) + ")";
        st->LastErrorType = type;
    };
    client.OnNegotiated = [st = state.get()](TLiteSocket&, const std::string& text) {
        st->Negotiated = text;
    };
    if (!client.Connect())
        return state->Finish(false, "Could not connect to " + Where(s) + ".\n" + state->LastError);
    const std::string greeting = FirstLine(client.WelcomingMessage());
    if (!client.Negotiate(s.AuthNeeded)) {
        client.Disconnect();
        const std::string what = state->LastErrorType == etAuth
                                     ? "the login as \"" + s.UserName + "\" failed"
                                     : "the server stopped answering";
        return state->Finish(false, "Connected to " + Where(s) + ", but " + what + ".\n" +
                                        state->LastError);
    }
    client.Disconnect();
    const std::string login = s.AuthNeeded ? " and logged in as \"" + s.UserName + "\"" : "";
    state->Finish(true, "Connected to " + Where(s) + login + ".\nThe server says: " + greeting +
                            "\n" + state->Negotiated + ".");
}

namespace {

// A read takes at most the time-out; the greeting, the capabilities, the
// compression reply and, with a login, its two replies and the capabilities
// once more are read, and the connect itself gets one more.
Clock::duration LongestRun(const cConnectionTestSettings& s)
{
    return std::chrono::seconds(s.TimeoutSeconds) * (s.AuthNeeded ? 7 : 4) + std::chrono::seconds(1);
}

}  // namespace

cConnectionTest::cConnectionTest(const cConnectionTestSettings& settings)
    : State(std::make_shared<cState>())
{
    State->Settings = settings;
    TLiteNNTP2& client = State->Client;
    client.Server = settings.Server;
    client.Port = settings.Port;
    client.UseTLS = settings.UseTLS;
    client.Compression = settings.Compression;
    client.TimeOut = settings.TimeoutSeconds;
    client.UserName = settings.UserName;
    client.Password = settings.Password;
    State->Deadline = Clock::now() + LongestRun(settings);
    std::thread([state = State] { Run(state); }).detach();
}

cConnectionTest::~cConnectionTest()
{
    State->Finish(false, "The test was stopped.");
    State->Client.Abort();
}

bool cConnectionTest::Finished() { return WaitFinished(std::chrono::milliseconds(0)); }

bool cConnectionTest::WaitFinished(std::chrono::milliseconds timeout)
{
    std::unique_lock guard(State->Lock);
    const auto until = std::min(Clock::now() + timeout, State->Deadline);
    if (State->Ended.wait_until(guard, until, [&] { return State->Done; })) return true;
    if (Clock::now() < State->Deadline) return false;
    State->Done = true;
    State->Result = {false, "No answer from " + Where(State->Settings) + " within " +
                                std::to_string(LongestRun(State->Settings) / std::chrono::seconds(1)) +
                                " seconds."};
    guard.unlock();
    State->Client.Abort();
    return true;
}

cConnectionTestResult cConnectionTest::Result() const
{
    std::lock_guard guard(State->Lock);
    return State->Result;
}
