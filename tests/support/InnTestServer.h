#pragma once
// The throw-away INN server that scripts/inn-test-server.sh starts for the
// integration tests: where it listens and who may log in, read from the
// server.env file in the directory named by TIDORA_INN_DIR.

#include "model/unitStringList.h"

#include <string>

struct cInnServer {
    std::string Host;
    int FeedPort = 0;    // innd: IHAVE feeds
    int ReaderPort = 0;  // nnrpd: readers
    int TlsPort = 0;     // nnrpd over TLS
    std::string TlsCertificate;
    std::string User;
    std::string Password;

    // False (with the reason) when no server was started for the tests.
    static bool FromEnvironment(cInnServer& server, std::string& error);
};

// Offers an article to innd with IHAVE. True when innd took it or already
// had it; otherwise the reason in error.
bool FeedArticle(const cInnServer& server, const std::string& messageId,
                 const cStringList& lines, std::string& error);
