#pragma once
// Articles for the tests of reading in the main window: one writer to a
// store with an optional body each, all top-level, and the records of a
// store as the program sees them.

#include "StoreWriter.h"
#include "model/unitArticle.h"
#include "store/unitMailboxFactory.h"
#include "support/StoredRecords.h"

#include <string>
#include <vector>

namespace mainwindowtest {

struct cArticle {
    int32_t Number;
    std::string Subject;
    bool Read = true;
    std::string Body = {};  // stored with the header when not empty
};

// Writes the articles into a new store pair; newer articles (higher numbers)
// get later dates, so they come first in the list's design sort.
inline cMessageRef RecordOf(const cArticle& a)
{
    const bool withBody = !a.Body.empty();
    cMessageRef msg = cMessageRef::Adopt(NewMessage(withBody));
    msg->ArticleNumber = a.Number;
    msg->MessageID = "<" + std::to_string(a.Number) + "@example.org>";
    msg->ThreadPath = msg->MessageID;
    msg->Subject = a.Subject;
    msg->From = "Ann Archer <ann@example.org>";
    msg->FromName = "Ann Archer";
    msg->FromEmail = "ann@example.org";
    msg->Date = 46000 + a.Number * 0.013;
    msg->Read = a.Read ? 1 : 0;
    msg->Size = 1000;
    if (withBody) {
        msg->HasBody = 1;
        *msg->Headers = {"Subject: " + a.Subject, "From: " + msg->From};
        *msg->Body = ListFromText(a.Body);
    }
    return msg;
}

inline void Store(const std::string& path, const std::vector<cArticle>& articles)
{
    WriteStore(path, articles, RecordOf);
}

}  // namespace mainwindowtest
