#pragma once
// Turning an overview record into a message record: the header fields the
// message list shows, decoded and normalised once, when the header is
// stored. The decoding can run ahead, on the task thread while the rest of
// the overview still arrives; filling the record is then mere copying.

#include "model/unitArticle.h"
#include "nntp/LiteNNTP2.h"

#include <cstdint>
#include <string>

// What decoding a record derives besides its texts.
struct cOverviewExtras {
    double Date = 0;
    int32_t ThreadDepth = 0;
};

// Decodes the record's texts in place: From and Subject without encoded
// words, MessageID trimmed (once: a reply's References name it without
// blanks, so the thread path must too), References trimmed and normalised.
cOverviewExtras PrepareOverviewRecord(cXOverBlock& record);

// Fills msg from a prepared record, taking its texts over (the record is
// left with texts of no meaning, to be parsed into again). identity is the user's own address on this server ("Name
// <address>"): an author equal to it marks the article as the user's own.
// Fields the record does not give are left as they are.
void MessageFromPreparedRecord(cXOverBlock& record, const cOverviewExtras& extras,
                               const std::string& identity, cMessage& msg);

// Both steps on a copy of the record.
void MessageFromOverview(const cXOverBlock& record, const std::string& identity, cMessage& msg);
