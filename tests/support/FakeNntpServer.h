#pragma once
// A scripted NNTP server on 127.0.0.1 (or ::1), on a port of the system's choosing. It
// takes one connection and plays a cNntpScript over it: chunks are sent
// apart (so the client reads them separately), the client's bytes are
// checked against the expectations, stalls keep silent, a close ends the
// connection. With a certificate it speaks TLS from the first byte.

#include "NntpScript.h"
#include "TestCertificate.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

class cFakeNntpServer {
public:
    // Listens on ::1 instead with ipv6.
    explicit cFakeNntpServer(cNntpScript script, const cTestCertificate* tls = nullptr,
                             bool ipv6 = false);
    ~cFakeNntpServer();
    cFakeNntpServer(const cFakeNntpServer&) = delete;
    cFakeNntpServer& operator=(const cFakeNntpServer&) = delete;

    int Port() const { return ListenPort; }
    // Stops the server (after the client has gone, or at once when the client
    // still holds the connection) and returns the faults of the conversation,
    // one per line; empty when the client followed the script.
    std::string Problems();

private:
    void Run();
    void Play(class cServerConnection& connection);
    void Problem(const std::string& text);

    cNntpScript Script;
    const cTestCertificate* Tls;
    int ListenFd = -1;
    int ListenPort = 0;
    std::atomic<bool> Stop{false};
    std::mutex Lock;
    std::string Faults;
    std::thread Worker;
};
