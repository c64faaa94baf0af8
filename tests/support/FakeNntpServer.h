#pragma once
// A scripted NNTP server on 127.0.0.1 (or ::1), on a port of the system's choosing. It
// takes one connection and plays a cNntpScript over it: chunks are sent
// apart (so the client reads them separately), the client's bytes are
// checked against the expectations, stalls keep silent, a close ends the
// connection. With a certificate it speaks TLS from the first byte. Given
// several scripts, it takes as many connections and plays each its own
// script, in the order the connections come.

#include "NntpScript.h"
#include "TestCertificate.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class cFakeNntpServer {
public:
    // Listens on ::1 instead with ipv6.
    explicit cFakeNntpServer(cNntpScript script, const cTestCertificate* tls = nullptr,
                             bool ipv6 = false);
    explicit cFakeNntpServer(std::vector<cNntpScript> scripts);
    ~cFakeNntpServer();
    cFakeNntpServer(const cFakeNntpServer&) = delete;
    cFakeNntpServer& operator=(const cFakeNntpServer&) = delete;

    int Port() const { return ListenPort; }
    // Stops the server (after the client has gone, or at once when the client
    // still holds the connection) and returns the faults of the conversation,
    // one per line; empty when the client followed the script. With several
    // scripts each fault names its connection ("connection 2: ...").
    std::string Problems();
    // Connections taken so far.
    int Connections() const { return Taken; }
    // Waits (10 s at most) until a chunk of exactly these bytes has been
    // sent on some connection; false when none was.
    bool WaitUntilSent(const std::string& bytes);
    // Lets a connection that waits at a pause step go on.
    void Resume();

private:
    void Listen(bool ipv6);
    void Run();
    void Play(class cServerConnection& connection, const cNntpScript& script, size_t index);
    void Problem(size_t index, const std::string& text);
    void Sent(const std::string& bytes);

    std::vector<cNntpScript> Scripts;
    const cTestCertificate* Tls;
    int ListenFd = -1;
    int ListenPort = 0;
    std::atomic<bool> Stop{false};
    std::atomic<int> Taken{0};
    std::mutex Lock;
    std::condition_variable SentChanged;
    std::vector<std::string> SentChunks;
    int Resumes = 0;  // pause steps that may pass
    std::string Faults;
    std::thread Worker;
    std::vector<std::thread> Players;  // one per connection after the first
};
