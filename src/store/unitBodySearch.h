#pragma once
// "Body text contains": reads the stored bodies of a store one by one and
// finds the records whose body holds a text, blind to the case of letters
// (unitFoldedText). Made to run on a worker thread: it never reports
// through the UI, tells its progress and stops when asked.

#include "store/unitMailbox.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Which records matched. A record is known by its index offset and its
// message id (a list built from the same store holds both).
struct cBodyMatch {
    int32_t IndexOffset = 0;
    std::string MessageID;
};

struct cBodySearchResult {
    std::vector<cBodyMatch> Matches;
    // Records with a stored body, and how many of them were read.
    int32_t BodiesTotal = 0;
    int32_t BodiesSearched = 0;
    bool Stopped = false;
    // Why the search ended early (the store could not be listed or read).
    std::string Error;
};

// Called now and then with the bodies searched so far and their total, and
// once at the end.
using tBodySearchProgress = std::function<void(int32_t searched, int32_t total)>;

// False when the store could not be read (Error says why; the matches
// found before stay). An empty text matches nothing. A stop request is
// seen between two bodies.
bool SearchStoredBodies(cMailbox& store, const std::string& text, const std::atomic<bool>& stop,
                        const tBodySearchProgress& progress, cBodySearchResult& result);

// Whether the folded body lines hold the folded text (no match across lines).
bool BodyContains(const cStringList& body, const std::string& foldedText);
