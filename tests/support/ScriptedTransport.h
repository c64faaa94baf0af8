#pragma once
// Plays a cNntpScript in memory: each serverSends chunk is what one read
// receives (split into reads of the size the client asks for), and every byte the
// client writes is checked against the expectClient steps in order. A read
// while the script still waits for the client, or past the script's end,
// sees the connection closed, and the transcript records the fault.

#include "NntpScript.h"
#include "nntp/LiteSocket.h"

#include <memory>
#include <string>

struct cScriptRecord {
    std::string Written;   // everything the client sent
    std::string Problems;  // transcript faults, one per line; empty when it was followed
    size_t Matched = 0;    // bytes of Written checked against expectations
};

class cScriptedTransport : public cSocketTransport {
public:
    cScriptedTransport(const cNntpScript& script, std::shared_ptr<cScriptRecord> record);

    void WaitForData(int ms) override;
    std::ptrdiff_t Read(char* buffer, std::size_t max) override;
    std::size_t Write(std::string_view data) override;
    void Shutdown() override { Closed = true; }

private:
    void CheckExpectations();

    std::vector<cNntpStep> Steps;
    size_t Next = 0;      // the step being played
    size_t SentOfStep = 0;
    bool Closed = false;
    std::shared_ptr<cScriptRecord> Record;
};

// Connects a component to a script: every Connect plays the script anew.
// Problems() lists the faults of the conversation so far, including
// expectations the client never met.
class cScriptedConnection {
public:
    explicit cScriptedConnection(TLiteSocket& socket);
    cNntpScript Script;
    std::string Problems() const;
    const std::string& Written() const { return Record->Written; }

private:
    std::shared_ptr<cScriptRecord> Record = std::make_shared<cScriptRecord>();
};
