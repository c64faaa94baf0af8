#pragma once
// A loopback port whose connects are never answered: a listener with the
// smallest backlog that never accepts, its queue filled by a few
// connections of its own. The system then drops further SYNs, so a
// connect waits as it would for a server that is gone from the network.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

class cUnansweredPort {
public:
    cUnansweredPort()
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        auto* address = reinterpret_cast<sockaddr*>(&a);
        if (Listener < 0 || bind(Listener, address, length) != 0 || listen(Listener, 0) != 0 ||
            getsockname(Listener, address, &length) != 0)
            throw std::runtime_error("cannot make a listener");
        PortNumber = ntohs(a.sin_port);
        for (int i = 0; i < 3; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            connect(fd, address, length);
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 100);
            Fillers.push_back(fd);
        }
    }
    ~cUnansweredPort()
    {
        for (int fd : Fillers) close(fd);
        close(Listener);
    }
    cUnansweredPort(const cUnansweredPort&) = delete;
    cUnansweredPort& operator=(const cUnansweredPort&) = delete;

    int Port() const { return PortNumber; }

private:
    int Listener = -1;
    int PortNumber = 0;
    std::vector<int> Fillers;
};

// A loopback port that was free a moment ago, so a connect to it is refused.
inline int ClosedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), length);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    close(fd);
    return ntohs(a.sin_port);
}
