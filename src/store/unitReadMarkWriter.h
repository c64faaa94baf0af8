#pragma once
// Writes the read marks of the message list's rows to the current store, in
// place: one index record each, never a body.
//
// Two ways. A few rows of the threaded view go through the store's own
// in-place rewrite of the record. Marking a whole group, and every row of
// the binary view, changes only the read flag byte of each stored record
// (cReadFlagWriter): a million separate writes take seconds, a million
// flag bytes a fraction of one. It is also what a series row needs: its
// record in memory carries the view's subject (part 1's) and size (the sum
// of the parts), which must never reach the store.

#include "store/unitMailbox.h"
#include "store/unitMailboxReadFlags.h"

#include <cstdint>
#include <memory>

class cReadMarkWriter {
public:
    enum class eHow { WholeRecord, FlagOnly };
    cReadMarkWriter(cMailbox& store, eHow how);
    cReadMarkWriter(const cReadMarkWriter&) = delete;
    cReadMarkWriter& operator=(const cReadMarkWriter&) = delete;

    // Gives the row's record the mark, in memory and in the store. False
    // when it did not: the record has been replaced in the store since the
    // list was built (nothing to mark), or a failure was reported (Failed).
    bool Write(cMessage& msg, uint8_t read);
    bool Failed() const { return Failure; }

private:
    bool WriteFlag(cMessage& msg, uint8_t read);

    cMailbox& Store;
    eHow How;
    bool Failure = false;
    // Holds the store's lock while it lives: made at the first flag and
    // dropped before a failure is shown.
    std::unique_ptr<cReadFlagWriter> Flags;
};
