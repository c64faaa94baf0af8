#pragma once
// The headers of one fetch, held as the index records the store will get.
// Each overview record is decoded and encoded on the task thread as it
// arrives, while the rest of the overview is still on its way; storing is
// then a few large appends, and the fetch holds no more than the stored
// bytes of its records (no message record, no string per field).

#include "model/unitArticle.h"
#include "nntp/unitOverviewLine.h"
#include "tasks/unitArticleNumberSet.h"

#include <cstdint>
#include <string>
#include <vector>

class cMailbox;

class cFetchedHeaders {
public:
    // serverName goes into every record; identity is the user's own address
    // on that server ("Name <address>"), which marks the user's articles.
    // first and last are the range asked for; numberBase is the base of the
    // store the records will go to, which every number of the range must fit.
    cFetchedHeaders(const std::string& serverName, std::string identity, int64_t first,
                    int64_t last, int64_t numberBase);

    // Decodes and encodes one record; its texts are used up. A number that
    // came before is skipped.
    void Add(cXOverBlock& record);
    int64_t Count() const { return Records; }
    // The highest article number added; -1 before the first.
    int64_t HighestNumber() const { return Highest; }

    // Appends the records, in the order added, to store, except those whose
    // number is in held (the store's own). stored counts the records
    // written. False when the store refused a write (it reported why; a
    // store of another base is one); what was written before stays.
    bool StoreInto(cMailbox& store, const std::vector<int64_t>& held, int64_t& stored);
    // Puts the records among the store's in article-number order, for
    // articles older than those held (cMailbox::InsertHeaderRecords); the
    // store takes the base the records were made with. stored counts the
    // records put in. False when the store refused (it reported why).
    bool InsertInto(cMailbox& store, int64_t& stored);
    // Lets go of the records and their memory.
    void Clear();

private:
    struct cChunk {
        std::string Bytes;
        int64_t Records = 0;
    };
    std::vector<cChunk> Chunks;
    cMessageRef Msg;
    std::string Identity;
    int64_t First, Last, NumberBase;
    cArticleNumberSet Seen;
    int64_t Records = 0;
    int64_t Highest = -1;
};
