#pragma once
// Sets the read flag byte of many index records in place, for marking a
// whole group or the heads of binary series: a million separate record
// rewrites take seconds, a million bytes through a mapping of the index file
// a fraction of one. Only the flag byte changes, so a record whose texts in
// memory differ from the stored ones (a series head shows its view's
// subject and size) keeps its stored string block.
//
// The writer holds the store's lock for its whole life: keep it for one
// command, and let it go before reporting anything.

#include "store/unitMailbox.h"

#include <cstdint>
#include <mutex>
#include <string>

class cReadFlagWriter {
public:
    enum class eResult { Written, Replaced, Failed };

    explicit cReadFlagWriter(cMailbox& store);
    ~cReadFlagWriter();
    cReadFlagWriter(const cReadFlagWriter&) = delete;
    cReadFlagWriter& operator=(const cReadFlagWriter&) = delete;

    // Sets the flag of the record at indexOffset, which must still hold the
    // article. Replaced: the record was erased since it was listed (nothing
    // to mark). Failed: the offset does not hold that article's record, or
    // the file cannot be mapped; error says why.
    eResult Write(int32_t indexOffset, int64_t articleNumber, uint8_t read, std::string& error);

private:
    bool Map(std::string& error);

    cMailbox& Store;
    std::unique_lock<std::mutex> Guard;
    char* Mapped = nullptr;
    int64_t MappedSize = 0;
};
