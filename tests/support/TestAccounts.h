#pragma once
// Accounts of a test data directory (the paths must be set first).

#include "store/unitInterfaceUtils.h"

#include <filesystem>
#include <string>

// An account on the loopback server at port; port 0 gives an account with
// no server, which can fetch nothing.
inline void AddTestAccount(const std::string& account, int port)
{
    std::filesystem::create_directories(ServerDir(account));
    auto settings = OpenServerSettings(account);
    settings->SetServer(port ? "127.0.0.1" : "");
    settings->SetPort(port);
    settings->SetTimeout(5);
    // A scripted fake server plays one connection.
    settings->SetConnections(1);
}
