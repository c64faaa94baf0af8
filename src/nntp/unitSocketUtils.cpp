/*
 * Checks dotted IPv4 text, and opens a plain TCP connection by wrapping the socket
 * ConnectTcpSocket returns in a cTcpTransport, which from then on owns it.
 */
#include "nntp/unitSocketUtils.h"

#include "model/unitUtils.h"
#include "nntp/unitTcpSocket.h"

bool IsIPAddress(const std::string& server)
{
    const auto parts = SplitText(server, '.');
    // The check on the last character rejects "1.2.3.4.", whose empty fifth piece SplitText does
    // not count.
    if (parts.size() != 4 || server.back() == '.') return false;
    for (const auto& part : parts) {
        int32_t n;
        if (!TryStrToInt(part, n) || n < 0 || n > 255) return false;
    }
    return true;
}

std::unique_ptr<cSocketTransport> OpenTcpTransport(const std::string& host, int port,
                                                   const cConnectLimits& limits,
                                                   std::string& error)
{
    const int fd = ConnectTcpSocket(host, port, limits, error);
    if (fd < 0) return nullptr;
    return std::make_unique<cTcpTransport>(fd);
}
