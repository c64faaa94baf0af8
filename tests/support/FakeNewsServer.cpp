/*
 * Serves one group's article bodies over loopback TCP for tests that open many connections at
 * once. The constructor binds a port and starts the accept thread, which gives each accepted
 * socket a Serve thread with an id counted from 1. Serve splits the received bytes into CR LF
 * lines and passes each to Answer, which replies and says whether the connection goes on. The drop
 * and stall marks and the served and asked records are shared under Lock, and the counters and
 * Stop are atomics.
 */
#include "FakeNewsServer.h"

#include "DotStuffed.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int PollStepMs = 50;
// Upper bound of a stall: the rest of a stalled body is sent after this even if the client never
// closes.
constexpr int StallLimitMs = 30000;

bool SendAllBytes(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a write to a connection the client closed fail instead of raising
        // SIGPIPE, so only that connection's loop ends.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

std::string DotStuffedReply(const std::string& text) { return DotStuffed(text) + ".\r\n"; }

}  // namespace

cFakeNewsServer::cFakeNewsServer(std::string group, std::map<int32_t, std::string> bodies)
    : Group(std::move(group)), Bodies(std::move(bodies))
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // sin_port stays 0 from the value-initialisation, so bind takes a free port and getsockname
    // writes it back into a.
    socklen_t length = sizeof a;
    ListenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (ListenFd < 0 || bind(ListenFd, reinterpret_cast<sockaddr*>(&a), length) != 0 ||
        listen(ListenFd, 64) != 0 || getsockname(ListenFd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        throw std::runtime_error("the fake news server cannot listen");
    ListenPort = ntohs(a.sin_port);
    Acceptor = std::thread([this] { Accept(); });
}

cFakeNewsServer::~cFakeNewsServer()
{
    // Acceptor is joined before Threads is walked because only the accept thread adds to Threads;
    // each Serve loop and Wait sees Stop within a poll step.
    Stop = true;
    Acceptor.join();
    for (auto& t : Threads) t.join();
    close(ListenFd);
}

void cFakeNewsServer::DropOnce(int32_t number)
{
    std::lock_guard lock(Lock);
    ToDrop.insert(number);
}

void cFakeNewsServer::StallOnce(int32_t number)
{
    std::lock_guard lock(Lock);
    ToStall.insert(number);
}

std::map<int32_t, std::set<int>> cFakeNewsServer::Served()
{
    std::lock_guard lock(Lock);
    return ServedBy;
}

int cFakeNewsServer::Asked(int32_t number)
{
    std::lock_guard lock(Lock);
    return AskedFor[number];
}

void cFakeNewsServer::Accept()
{
    int next = 0;
    while (!Stop) {
        pollfd p{ListenFd, POLLIN, 0};
        if (poll(&p, 1, PollStepMs) <= 0) continue;
        const int fd = accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Threads.emplace_back([this, fd, id = ++next] { Serve(fd, id); });
    }
}

void cFakeNewsServer::Serve(int fd, int id)
{
    const int now = ++Open;
    // Raises Most to now unless another thread stored a larger count; a failed
    // compare_exchange_weak reloads most, so the loop ends once most is at least now or the store
    // succeeds.
    for (int most = Most; now > most && !Most.compare_exchange_weak(most, now);) {}
    std::string received;
    bool going = SendAllBytes(fd, "200 fake news server ready\r\n");
    while (going && !Stop) {
        // Lines already buffered are answered before polling again, so several commands arriving
        // in one packet all get replies.
        const size_t end = received.find("\r\n");
        if (end != std::string::npos) {
            const std::string line = received.substr(0, end);
            received.erase(0, end + 2);
            going = Answer(fd, id, line);
            continue;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, PollStepMs) <= 0) continue;
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        received.append(buffer, size_t(n));
    }
    --Open;
    close(fd);
}

// Waits ms; false as soon as the client has closed the connection.
bool cFakeNewsServer::Wait(int fd, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!Stop && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        char byte;
        // A readable socket whose one-byte peek returns 0 or fails has been closed; peeking leaves
        // a real command in place for Serve.
        if (poll(&p, 1, 10) > 0 && recv(fd, &byte, 1, MSG_PEEK) <= 0) return false;
    }
    return !Stop;
}

// False when the connection ends.
bool cFakeNewsServer::Answer(int fd, int id, const std::string& line)
{
    if (line == "QUIT") {
        SendAllBytes(fd, "205 bye\r\n");
        return false;
    }
    if (line == "GROUP " + Group) {
        // The ordered map's first and last keys: bodies 3, 5 and 9 give "211 3 3 9 group", and no
        // bodies give 0 0 0.
        const int32_t low = Bodies.empty() ? 0 : Bodies.begin()->first;
        const int32_t high = Bodies.empty() ? 0 : Bodies.rbegin()->first;
        return SendAllBytes(fd, "211 " + std::to_string(Bodies.size()) + " " + std::to_string(low) + " " +
                                    std::to_string(high) + " " + Group + "\r\n");
    }
    // BODY <n@x> is the body of article n by its message id.
    if (line.rfind("BODY ", 0) != 0) return SendAllBytes(fd, "500 What?\r\n");
    const bool byId = line.rfind("BODY <", 0) == 0;
    if (byId && (line.size() < 10 || line.compare(line.size() - 3, 3, "@x>") != 0))
        return SendAllBytes(fd, "430 No such article\r\n");
    // atoi reads the digits after "BODY " or "BODY <", so "BODY 12" and "BODY <12@x>" both give
    // 12.
    const int32_t number = std::atoi(line.c_str() + (byId ? 6 : 5));
    bool drop = false, stall = false;
    {
        std::lock_guard lock(Lock);
        ++AskedFor[number];
        // A mark is used up by the first BODY of its number, even when that article is missing.
        drop = ToDrop.erase(number) > 0;
        stall = ToStall.erase(number) > 0;
    }
    const auto body = Bodies.find(number);
    const std::string messageId = "<" + std::to_string(number) + "@x>";
    const std::string reply = body == Bodies.end() ? "430 No such article\r\n"
                                                   : "222 " + std::to_string(byId ? 0 : number) + " " + messageId +
                                                         "\r\n" + DotStuffedReply(body->second);
    if (stall && body != Bodies.end()) {
        // The end of the second CR LF, which closes the body's first line: in "222 7
        // <7@x>\r\nhello\r\nworld\r\n.\r\n" the cut falls after "hello\r\n".
        const size_t firstLine = reply.find("\r\n", reply.find("\r\n") + 2) + 2;
        SendAllBytes(fd, reply.substr(0, firstLine));
        Wait(fd, StallLimitMs);
        SendAllBytes(fd, reply.substr(firstLine));
        return false;
    }
    if (!Wait(fd, BodyDelayMs)) return false;
    if (body == Bodies.end()) return SendAllBytes(fd, reply);
    if (drop) {
        // Half the reply's bytes never reach the final ".\r\n", so the client sees an unfinished
        // body before the close.
        SendAllBytes(fd, reply.substr(0, reply.size() / 2));
        return false;
    }
    if (!SendAllBytes(fd, reply)) return false;
    std::lock_guard lock(Lock);
    ServedBy[number].insert(id);
    return true;
}
