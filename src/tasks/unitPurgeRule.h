#pragma once
// When a header fetch may purge stored records on the server's word. The
// GROUP reply's low mark says which articles have expired, but any server
// (or anyone on the path of a plain connection) can send any numbers: a
// reply such as "211 1 2147483647 2147483647" must not empty a group. So a
// purge happens only when the reply is plausible and keeps at least the
// highest article held before this fetch; otherwise nothing is purged and
// the reason is logged. A group whose every held article really expired is
// purged by the next fetch, once the new articles are stored.

#include <cstdint>
#include <string>

// The numbers of a GROUP reply: "211 count low high group".
struct cGroupNumbers {
    int64_t Count = 0;
    int64_t Low = 0;
    int64_t High = 0;
};

// The article number below which stored records may be purged, or 0 for
// no purge. highestHeld is the highest article number in the store before
// the fetch, -1 for none. When a purge is refused, why tells the user why;
// it stays empty when there is simply nothing to purge.
int64_t SafePurgeBelow(const cGroupNumbers& group, int64_t highestHeld, std::string& why);
