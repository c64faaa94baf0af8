#pragma once
// A transcript of one NNTP conversation as the server sees it: what the
// client must send, byte for byte, and what the server answers, chunk by
// chunk. Played in memory by cScriptedTransport and over loopback by
// cFakeNntpServer. The loopback server answers a CAPABILITIES that the
// script does not expect with 500, as a server from before the command did.

#include <string>
#include <vector>

struct cNntpStep {
    enum eKind { Send, Expect, Stall, Close, Compress, SendRaw, LateReply, Pause };
    eKind Kind;
    // Send: one chunk of the reply; SendRaw: bytes put on the wire as they
    // are, even when compressing; Expect: the client's bytes; LateReply:
    // the bytes sent late
    std::string Bytes;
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
    // Over loopback only: from here on both directions are raw deflate, each
    // chunk sent flushed on its own; expectations see the inflated bytes.
    cNntpScript& compress()
    {
        Steps.push_back({cNntpStep::Compress, {}});
        return *this;
    }
    // Over loopback only: bytes that bypass the compression (damaged data).
    cNntpScript& serverSendsRaw(std::string bytes)
    {
        Steps.push_back({cNntpStep::SendRaw, std::move(bytes)});
        return *this;
    }
    // Over loopback only: the server says nothing until the client sends
    // again or goes (10 s at most), then sends bytes all the same: a reply
    // that comes after the client gave up waiting for it. A client that has
    // gone is no fault.
    cNntpScript& lateReply(std::string bytes)
    {
        Steps.push_back({cNntpStep::LateReply, std::move(bytes)});
        return *this;
    }
    // Over loopback only: the server says nothing until the test lets it go
    // on (cFakeNntpServer::Resume), 10 s at most.
    cNntpScript& pause()
    {
        Steps.push_back({cNntpStep::Pause, {}});
        return *this;
    }
    cNntpScript& closeConnection()
    {
        Steps.push_back({cNntpStep::Close, {}});
        return *this;
    }

    std::vector<cNntpStep> Steps;
};
