#pragma once
// The file-descriptor level shared by the TCP and TLS connections.

#include "nntp/unitSocketUtils.h"

#include <poll.h>

// A connected TCP socket in non-blocking mode, or -1 with the reason in error.
// The name look-up and each address of the host get at most the limits'
// time-out; the wait ends at once when the abort flag is set.
int ConnectTcpSocket(const std::string& host, int port, const cConnectLimits& limits,
                     std::string& error);

// Polls fd for events until one occurs, ms have passed or the abort flag
// is set (looked at every few hundred milliseconds); the events that occurred, 0 on none.
short PollSocketAbortable(int fd, short events, int ms, const cConnectLimits& limits);

// Waits at most ms for events on fd; the events that occurred, 0 on none.
short PollSocket(int fd, short events, int ms);

// A plain TCP connection; owns and closes its socket.
class cTcpTransport : public cSocketTransport {
public:
    explicit cTcpTransport(int fd) : Fd(fd) {}
    ~cTcpTransport() override;
    cTcpTransport(const cTcpTransport&) = delete;
    cTcpTransport& operator=(const cTcpTransport&) = delete;

    void WaitForData(int ms) override;
    std::ptrdiff_t Read(char* buffer, std::size_t max) override;
    std::size_t Write(std::string_view data) override;
    bool Readable() override;
    void Shutdown() override;

private:
    int Fd;
};
