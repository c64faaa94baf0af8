#pragma once
// The live records of a store, in file order, read through the registry (a
// window or task may hold the store open). A store that cannot be read stops
// the test program with the reason: a loop over an empty list would pass.

#include "store/unitMailbox.h"
#include "store/unitMailboxFactory.h"

#include <cstdio>
#include <cstdlib>
#include <string>

inline cMessageList StoredRecords(const std::string& path)
{
    cMessageList records;
    cMailboxHandle store;
    if (!GetMailboxForFile(path, store)) {
        std::fprintf(stderr, "StoredRecords: cannot open the store %s\n", path.c_str());
        std::abort();
    }
    const bool listed = store->GetArticlesList(records);
    DereferenceMailbox(store);
    if (!listed) {
        std::fprintf(stderr, "StoredRecords: cannot list the store %s\n", path.c_str());
        std::abort();
    }
    return records;
}
