#pragma once
// cTask_Series: what the tasks that download a binary series share. A
// series' parts can come over several connections to the server at once:
// the task's own connection is the first; the others are opened for the
// series while they make it faster, logged in as the first was, and closed
// when it ends. The parts reach the series decoder in their order.

#include "tasks/unitPartsFetcher.h"
#include "tasks/unitTask.h"

#include <functional>
#include <string>
#include <vector>

class cSeriesDecoder;

class cTask_Series : public cTask {
protected:
    struct cPartsAtOnce {
        std::vector<cPartRequest> Requests;  // part 1 first
        int Connections = 2;
        // The group the parts' numbers belong to; empty when every part is
        // asked for by its message id.
        std::string Group;
        // The log line for fetching a part (index from 0).
        std::function<std::string(size_t index)> FetchingText;
        // What a part that was never asked for is: "never seen", ...
        std::string NeverSeenText;
    };
    // Fetches the parts over up to `parts.Connections` connections into the
    // decoder; their faults go into failed. Returns the parts that never
    // came. The task's events are attached again afterwards.
    int FetchPartsAtOnce(const cPartsAtOnce& parts, cSeriesDecoder& decoder, std::vector<std::string>& failed);

    // The account's connections, but no more than there are parts to fetch.
    int SeriesConnections(int64_t partsToFetch) const;

    static std::string Quoted(const std::string& text);
    // "a; b; c"
    static std::string Joined(const std::vector<std::string>& texts);
};
