#pragma once
// What the line socket needs from a connection: wait for data, read a chunk,
// write bytes, close. TCP and TLS connections implement it over a socket; tests
// and the fuzz target implement it over bytes in memory, so the protocol code
// runs unchanged without a network.

#include "nntp/unitHostLookup.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

// Longest a single write may wait for the peer to take its bytes.
inline constexpr int WriteCompletionMs = 10000;

class cSocketTransport {
public:
    // Results of Read besides a byte count.
    static constexpr std::ptrdiff_t PeerClosed = 0;
    static constexpr std::ptrdiff_t NothingYet = -1;

    virtual ~cSocketTransport() = default;
    // Returns once data, the peer's close or an error waits, or after ms
    // milliseconds.
    virtual void WaitForData(int ms) = 0;
    // Never blocks. At most max bytes; PeerClosed when the peer ended the
    // connection; NothingYet when no data waits (or only part of a TLS
    // record). Failures other than the peer's close throw cSocketError.
    virtual std::ptrdiff_t Read(char* buffer, std::size_t max) = 0;
    // Writes every byte unless the peer stops taking them for
    // WriteCompletionMs or the connection broke; returns how many went out.
    virtual std::size_t Write(std::string_view data) = 0;
    // Never blocks: true when bytes (or the peer's close) may wait to be
    // read. A transport that cannot tell without reading says false; stray
    // bytes are then found only when the next reply is read.
    virtual bool Readable() { return false; }
    // May be called from any thread: a waiting or later read sees the
    // connection closed at once.
    virtual void Shutdown() = 0;
};

struct cSocketError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Four dot-separated parts, each an integer from 0 to 255.
bool IsIPAddress(const std::string& server);

// How long opening a connection may wait for the server, a flag that
// another thread sets to give up at once, and the name look-up to use (the
// system's when empty).
struct cConnectLimits {
    int TimeoutSeconds = 30;
    const std::atomic<bool>* Abort = nullptr;
    cHostLookup Lookup;
    bool Aborted() const { return Abort && Abort->load(); }
};

// The reason given when opening was given up on the abort flag.
inline constexpr const char* ConnectAbortedMessage = "Stopped by the user.";

// A TCP connection to host and port (a dotted IPv4 address, an IPv6 address
// or a host name resolving to either). Null with the reason in error when it
// cannot be opened, the server does not accept it within the time-out, or
// the abort flag is set.
std::unique_ptr<cSocketTransport> OpenTcpTransport(const std::string& host, int port,
                                                   const cConnectLimits& limits,
                                                   std::string& error);

// As OpenTcpTransport, then a TLS handshake that verifies the server's
// certificate chain against the system store and its name against host. The
// handshake waits at most the time-out for each reply of the server.
std::unique_ptr<cSocketTransport> OpenTlsTransport(const std::string& host, int port,
                                                   const cConnectLimits& limits,
                                                   std::string& error);
