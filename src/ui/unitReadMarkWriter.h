#pragma once
// Writes the read marks of the message list's rows to the current store, in
// place: one index record each, never a body.
//
// Two ways. A few rows of the threaded view go through the store's own
// in-place rewrite of the record. Marking a whole group, and every row of
// the binary view, changes only the read flag byte of each stored record
// through a mapping of the index file: a million separate writes take
// seconds, a million bytes in a mapping a fraction of one. It is also what a
// series row needs: its record in memory carries the view's subject (part
// 1's) and size (the sum of the parts), which must never reach the store;
// the flag byte of the head's own record is all that changes.

#include "store/unitMailbox.h"

#include <cstdint>

class cReadMarkWriter {
public:
    enum class eHow { WholeRecord, FlagOnly };
    cReadMarkWriter(cMailbox& store, eHow how);
    ~cReadMarkWriter();
    cReadMarkWriter(const cReadMarkWriter&) = delete;
    cReadMarkWriter& operator=(const cReadMarkWriter&) = delete;

    // Gives the row's record the mark, in memory and in the store. False
    // when it did not: the record has been replaced in the store since the
    // list was built (nothing to mark), or a failure was reported (Failed).
    bool Write(cMessage& msg, uint8_t read);
    bool Failed() const { return Failure; }

private:
    bool WriteFlag(cMessage& msg, uint8_t read);
    bool Map(int64_t needed);
    void Unmap();
    void Report(const std::string& error);

    cMailbox& Store;
    eHow How;
    bool Failure = false;
    int IndexFd = -1;
    char* Mapped = nullptr;
    int64_t MappedSize = 0;
};
