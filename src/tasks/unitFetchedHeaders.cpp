#include "tasks/unitFetchedHeaders.h"

#include "store/unitMailbox.h"
#include "store/unitMailboxRecord.h"
#include "tasks/unitArticleNumberSet.h"
#include "tasks/unitOverviewRecord.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {
// Records are kept in chunks of about this size: no chunk is ever copied to
// grow, and each is one write to the store. Chunks of several megabytes
// get huge pages from the allocator: far fewer page faults.
constexpr size_t ChunkBytes = size_t(8) << 20;

size_t RecordLength(const char* record)
{
    return RecordMinSize + static_cast<size_t>(ReadLE32(record + RecordBlockLengthOffset));
}

// Drops the records whose number is held already and marks the others
// held; how many are left.
int64_t DropHeldRecords(std::string& chunk, int64_t base, cArticleNumberSet& held)
{
    size_t kept = 0;
    int64_t records = 0;
    for (size_t at = 0; at < chunk.size();) {
        const size_t length = RecordLength(chunk.data() + at);
        if (held.Insert(ArticleNumberFromStored(ReadLE32(chunk.data() + at + RecordArticleNumberOffset), base))) {
            if (kept != at) std::memmove(chunk.data() + kept, chunk.data() + at, length);
            kept += length;
            ++records;
        }
        at += length;
    }
    chunk.resize(kept);
    return records;
}
}  // namespace

cFetchedHeaders::cFetchedHeaders(const std::string& serverName, std::string identity,
                                 int64_t first, int64_t last, int64_t numberBase)
    : Msg(cMessageRef::Adopt(NewMessage(false))), Identity(std::move(identity)), First(first),
      Last(last), NumberBase(numberBase), Seen(first, last)
{
    Msg->ServerName = serverName;
}

void cFetchedHeaders::Add(cXOverBlock& record)
{
    if (!Seen.Insert(record.Number)) return;
    const cOverviewExtras extras = PrepareOverviewRecord(record);
    // Fields the overview does not give keep the values of a new record.
    MessageFromPreparedRecord(record, extras, Identity, *Msg);
    if (Chunks.empty() || Chunks.back().Bytes.size() >= ChunkBytes) {
        Chunks.emplace_back();
        Chunks.back().Bytes.reserve(ChunkBytes + ChunkBytes / 8);
    }
    AppendIndexRecord(Chunks.back().Bytes, *Msg, NumberBase);
    ++Chunks.back().Records;
    ++Records;
    Highest = std::max(Highest, Msg->ArticleNumber);
}

// Most fetches follow the numbers the store holds: then no record needs to
// be looked at again before it is written.
bool cFetchedHeaders::StoreInto(cMailbox& store, const std::vector<int64_t>& held,
                                int64_t& stored)
{
    stored = 0;
    const bool overlap = std::any_of(held.begin(), held.end(),
                                     [this](int64_t n) { return n >= First && n <= Last; });
    cArticleNumberSet heldNumbers(overlap ? First : 1, overlap ? Last : 0);
    if (overlap)
        for (int64_t n : held) heldNumbers.Insert(n);
    for (auto& chunk : Chunks) {
        const int64_t records =
            overlap ? DropHeldRecords(chunk.Bytes, NumberBase, heldNumbers) : chunk.Records;
        if (records == 0) continue;
        if (!store.AddHeaderRecords(chunk.Bytes, NumberBase)) return false;
        stored += records;
    }
    return true;
}

bool cFetchedHeaders::InsertInto(cMailbox& store, int64_t& stored)
{
    std::vector<std::string_view> batches;
    for (const auto& chunk : Chunks) batches.push_back(chunk.Bytes);
    return store.InsertHeaderRecords(batches, NumberBase, stored);
}

void cFetchedHeaders::Clear()
{
    Chunks = {};
    Records = 0;
    Highest = -1;
}
