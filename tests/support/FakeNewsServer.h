#pragma once
// An NNTP server on 127.0.0.1 that serves one group's article bodies, by
// number (BODY n) or by message id (BODY <n@x>), to any number of
// connections at once, each on a thread of its own, in whatever order they
// ask. Unlike the scripted server it checks no conversation; it
// records which connection got which body, how many were open at once, and
// can drop a connection in the middle of a body.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class cFakeNewsServer {
public:
    // bodies: article number → body text, lines ended by CR LF.
    cFakeNewsServer(std::string group, std::map<int32_t, std::string> bodies);
    ~cFakeNewsServer();
    cFakeNewsServer(const cFakeNewsServer&) = delete;
    cFakeNewsServer& operator=(const cFakeNewsServer&) = delete;

    int Port() const { return ListenPort; }
    // The first BODY of number is cut off half-way and its connection closed.
    void DropOnce(int32_t number);
    // The first BODY of number stops after its first line until its client
    // goes (a time-out), 30 s at most; the rest is then sent all the same,
    // too late.
    void StallOnce(int32_t number);
    // Each BODY reply waits this long first, so several connections overlap.
    void DelayBodies(int ms) { BodyDelayMs = ms; }

    // What was served: number → the connections (counted from 1 in the
    // order they came) that sent its whole body.
    std::map<int32_t, std::set<int>> Served();
    // BODY commands received for number, whole or not.
    int Asked(int32_t number);
    int MostAtOnce() const { return Most; }
    // Connections open now.
    int OpenNow() const { return Open; }

private:
    void Accept();
    void Serve(int fd, int id);
    bool Answer(int fd, int id, const std::string& line);
    bool Wait(int fd, int ms);

    std::string Group;
    std::map<int32_t, std::string> Bodies;
    int ListenFd = -1;
    int ListenPort = 0;
    std::atomic<bool> Stop{false};
    std::atomic<int> BodyDelayMs{0};
    std::atomic<int> Open{0};
    std::atomic<int> Most{0};
    std::mutex Lock;
    std::set<int32_t> ToDrop;
    std::set<int32_t> ToStall;
    std::map<int32_t, std::set<int>> ServedBy;
    std::map<int32_t, int> AskedFor;
    std::vector<std::thread> Threads;
    std::thread Acceptor;
};
