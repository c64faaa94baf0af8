#pragma once
// The look-up of a server's host name, bounded by the account's time-out
// and given up at once on the abort flag. The system's getaddrinfo may block
// far longer than either, so it runs on a helper thread that a give-up
// leaves behind; that thread frees what it finds once it ends.

#include <netdb.h>

#include <functional>
#include <string>

struct cConnectLimits;

// Same contract as getaddrinfo; what it returns is freed with freeaddrinfo.
// Tests put a look-up that never returns in its place.
using cHostLookup =
    std::function<int(const char* host, const char* service, const addrinfo* hints, addrinfo** result)>;

// Owns the addresses a look-up found.
struct cAddressList {
    addrinfo* Head = nullptr;
    cAddressList() = default;
    cAddressList(const cAddressList&) = delete;
    cAddressList& operator=(const cAddressList&) = delete;
    ~cAddressList() { if (Head) freeaddrinfo(Head); }
};

// The stream addresses of host (a numeric IPv4 or IPv6 address is taken as
// it is, without a look-up). False with a reason naming the host in error
// when the name is unknown, the look-up takes longer than the limits'
// time-out, or the abort flag is set.
bool ResolveHost(const std::string& host, int port, const cConnectLimits& limits, cAddressList& list,
                 std::string& error);
