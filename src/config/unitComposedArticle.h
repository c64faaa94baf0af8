#pragma once
// The article the user wrote, made into the record that is saved in a local
// folder and posted. The compose window and tidora-cli post both fill the
// record here, so both send the same bytes for the same input.

#include "model/unitArticle.h"

#include <string>
#include <vector>

struct cComposedFields {
    std::string Account;      // the server account the article goes to
    std::string From;         // the identity as typed, "Name <address>"
    std::string Subject;
    std::string Newsgroups;   // comma separated
    std::string References;   // the replied article's thread path; empty for a new article
    std::string Body;         // the text as typed, lines separated by '\n'
    std::vector<std::string> Attachments;  // full paths, in the order added
};

// Fills msg (which has its lists) from the fields: identity, groups, date,
// body lines, attachments, the header block and the size. A message id the
// record already has is kept (a draft saved again stays the same article);
// a record without one gets a new one.
void FillComposedMessage(cMessage& msg, const cComposedFields& fields);
// A new record filled from the fields.
cMessageRef ComposeMessage(const cComposedFields& fields);
