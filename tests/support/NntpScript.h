#pragma once
// A transcript of one NNTP conversation as the server sees it: what the
// client must send, byte for byte, and what the server answers, chunk by
// chunk. Played in memory by cScriptedTransport and over loopback by
// cFakeNntpServer.

#include <string>
#include <vector>

struct cNntpStep {
    enum eKind { Send, Expect, Stall, Close };
    eKind Kind;
    std::string Bytes;  // Send: one chunk of the reply; Expect: the client's bytes
    int Ms = 0;         // Stall: how long the server says nothing
};

class cNntpScript {
public:
    cNntpScript& serverSends(std::string bytes)
    {
        Steps.push_back({cNntpStep::Send, std::move(bytes)});
        return *this;
    }
    cNntpScript& expectClient(std::string bytes)
    {
        Steps.push_back({cNntpStep::Expect, std::move(bytes)});
        return *this;
    }
    // Over loopback only: the server is silent for ms milliseconds.
    cNntpScript& stall(int ms)
    {
        Steps.push_back({cNntpStep::Stall, {}, ms});
        return *this;
    }
    cNntpScript& closeConnection()
    {
        Steps.push_back({cNntpStep::Close, {}});
        return *this;
    }

    std::vector<cNntpStep> Steps;
};
