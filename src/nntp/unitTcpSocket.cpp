/*
 * Connects, polls, reads and writes non-blocking TCP sockets. ConnectTcpSocket resolves the host
 * and tries each address in turn through ConnectAddress, which waits for the connect with
 * PollSocketAbortable so that both the time-out and the abort flag can end it; the last errno
 * becomes the error text through ConnectFailure. cTcpTransport then wraps the connected socket:
 * Read never waits, and Write waits only through PollSocket, within WriteCompletionMs for the
 * whole write.
 */
#include "nntp/unitTcpSocket.h"

#include "nntp/unitHostLookup.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How often a wait for the server looks at the abort flag.
constexpr int AbortCheckMs = 200;

// Starts a non-blocking connect and waits for it within the limits: the
// socket, or -1 with the errno (ETIMEDOUT on the time-out, ECANCELED on the
// abort flag) in lastErrno.
int ConnectAddress(const addrinfo& address, const cConnectLimits& limits, int& lastErrno)
{
    // SOCK_NONBLOCK makes connect return at once, so the wait can be bounded by the time-out and
    // broken off by the abort flag.
    const int fd = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                          address.ai_protocol);
    if (fd < 0) {
        lastErrno = errno;
        return -1;
    }
    int rc = connect(fd, address.ai_addr, address.ai_addrlen);
    // The connect carries on in the background after EINTR as after EINPROGRESS; either way its
    // end shows as the socket becoming writable.
    if (rc != 0 && (errno == EINPROGRESS || errno == EINTR)) {
        const short events =
            PollSocketAbortable(fd, POLLOUT, limits.TimeoutSeconds * 1000, limits);
        int soError = 0;
        socklen_t length = sizeof soError;
        // No events means the time-out or the abort; otherwise SO_ERROR holds the connect's
        // outcome, 0 on success.
        if (!events)
            soError = limits.Aborted() ? ECANCELED : ETIMEDOUT;
        else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) != 0)
            soError = errno;
        rc = soError == 0 ? 0 : -1;
        // errno carries the outcome to the shared exit below.
        errno = soError;
    }
    if (rc == 0) return fd;
    lastErrno = errno;
    close(fd);
    return -1;
}

std::string ConnectFailure(int lastErrno, const cConnectLimits& limits)
{
    if (lastErrno == ECANCELED) return ConnectAbortedMessage;
    if (lastErrno == ETIMEDOUT)
        return "the server did not answer within " + std::to_string(limits.TimeoutSeconds) +
               " seconds";
    return std::strerror(lastErrno);
}

}  // namespace

int ConnectTcpSocket(const std::string& host, int port, const cConnectLimits& limits,
                     std::string& error)
{
    cAddressList list;
    if (!ResolveHost(host, port, limits, list, error)) return -1;
    int lastErrno = 0;
    // An abort ends the walk through the addresses; a time-out or refusal on one address moves on
    // to the next.
    for (const addrinfo* a = list.Head; a && lastErrno != ECANCELED; a = a->ai_next) {
        const int fd = ConnectAddress(*a, limits, lastErrno);
        if (fd >= 0) return fd;
    }
    // Only the failure of the last address tried is reported.
    error = "Cannot connect to " + host + " port " + std::to_string(port) + ": " +
            ConnectFailure(lastErrno, limits);
    return -1;
}

short PollSocketAbortable(int fd, short events, int ms, const cConnectLimits& limits)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (limits.Aborted()) return 0;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return 0;
        // Polls in slices of at most AbortCheckMs, e.g. 30000 ms left becomes a series of 200 ms
        // polls, so the abort flag is looked at every 200 ms.
        const short got = PollSocket(fd, events, int(std::min<long long>(left, AbortCheckMs)));
        if (got) return got;
    }
}

short PollSocket(int fd, short events, int ms)
{
    pollfd p{fd, events, 0};
    int rc;
    // A signal restarts the wait with the full ms.
    do rc = poll(&p, 1, ms);
    while (rc < 0 && errno == EINTR);
    // A poll error other than EINTR gives 0, as a time-out does.
    return rc > 0 ? p.revents : 0;
}

cTcpTransport::~cTcpTransport()
{
    close(Fd);
}

void cTcpTransport::WaitForData(int ms)
{
    PollSocket(Fd, POLLIN, ms);
}

std::ptrdiff_t cTcpTransport::Read(char* buffer, std::size_t max)
{
    for (;;) {
        const ssize_t n = recv(Fd, buffer, max, 0);
        // recv gives 0 on the peer's orderly close, which is the value of PeerClosed.
        if (n >= 0) return n;
        switch (errno) {
        case EINTR: continue;
        case EAGAIN: return NothingYet;
        // A reset is the server ending the connection as surely as a close.
        case ECONNRESET: case EPIPE: case ENOTCONN: case ETIMEDOUT: return PeerClosed;
        default: throw cSocketError(std::string("Error reading from the socket: ") +
                                    std::strerror(errno));
        }
    }
}

std::size_t cTcpTransport::Write(std::string_view data)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(WriteCompletionMs);
    std::size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL makes a write to a closed connection fail with EPIPE instead of raising
        // SIGPIPE, and that ends the loop below.
        const ssize_t n = send(Fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Any other error ends the write; the caller sees fewer bytes sent than asked.
        if (n < 0 && errno != EAGAIN) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - Clock::now()).count();
        // The deadline covers the whole write, not each wait; only a POLLOUT result goes on, so an
        // error or hang-up bit alone stops.
        if (left <= 0 || !(PollSocket(Fd, POLLOUT, int(left)) & POLLOUT)) break;
    }
    return sent;
}

bool cTcpTransport::Readable()
{
    // Any event counts, so a hang-up or error also reads as readable.
    return PollSocket(Fd, POLLIN, 0) != 0;
}

void cTcpTransport::Shutdown()
{
    // Shutting down instead of closing leaves Fd valid for a thread still in poll or recv, which
    // then sees the connection ended.
    shutdown(Fd, SHUT_RDWR);
}
