#pragma once
// cConnectionTest: the server properties dialog's "Test connection". It
// connects to a server, checks the greeting, logs in when asked and agrees
// on capabilities and compression as the tasks do, on a thread of its own, and says what happened in the words of the NNTP layer.
// No task queue and no shared connection: the test's connection is its own
// and is closed at the end. The caller polls Finished and never waits on it,
// so a server that never answers cannot hang a window.

#include <chrono>
#include <memory>
#include <string>

// Taken from the dialog's fields, so that settings can be tried before they
// are saved.
struct cConnectionTestSettings {
    std::string Server;
    int Port = 119;
    bool UseTLS = false;
    bool Compression = true;  // ask for COMPRESS DEFLATE when offered
    int TimeoutSeconds = 25;  // for each read, as the tasks use it
    bool AuthNeeded = false;
    std::string UserName;
    std::string Password;
};

struct cConnectionTestResult {
    bool Succeeded = false;
    std::string Text;
};

class cConnectionTest {
public:
    // Starts the test at once.
    explicit cConnectionTest(const cConnectionTestSettings& settings);
    // Closes the connection; a connect still waiting on the network is left
    // to end on its own, without anyone waiting for it.
    ~cConnectionTest();
    cConnectionTest(const cConnectionTest&) = delete;
    cConnectionTest& operator=(const cConnectionTest&) = delete;

    // True once the test has ended, or once it has run longer than the
    // reads can take (an address that never answers a connect): it is then
    // given up and says so.
    bool Finished();
    // Waits at most timeout for Finished.
    bool WaitFinished(std::chrono::milliseconds timeout);
    // Valid once Finished.
    cConnectionTestResult Result() const;

private:
    struct cState;
    // The worker thread's body; the state outlives this object when needed.
    static void Run(const std::shared_ptr<cState>& state);

    std::shared_ptr<cState> State;
};
