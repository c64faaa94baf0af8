#pragma once
// Writes all of data to a connected socket (feeding a test server);
// false when the connection fails first.

#include <string>
#include <sys/socket.h>
#include <sys/types.h>

inline bool SendAll(int fd, const std::string& data)
{
    for (size_t sent = 0; sent < data.size();) {
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}
