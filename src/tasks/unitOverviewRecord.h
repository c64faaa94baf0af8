#pragma once
// Turning an overview record into a message record: the header fields the
// message list shows, decoded and normalised once, when the header is
// stored.

#include "model/unitArticle.h"
#include "nntp/LiteNNTP2.h"

#include <string>

// Fills msg from the record. identity is the user's own address on this
// server ("Name <address>"): an author equal to it marks the article as the
// user's own. Fields the record does not give are left as they are.
void MessageFromOverview(const cXOverBlock& record, const std::string& identity, cMessage& msg);
