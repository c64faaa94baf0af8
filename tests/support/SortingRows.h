#pragma once
// The records the list-sorting tests sort: three conversations, the first
// with two replies, whose texts differ in letter case only where a sort must
// fold it.

#include "model/unitArticle.h"

#include <string>
#include <vector>

inline cMessageRef SortingRow(int32_t number, const std::string& subject, const std::string& author,
                              double day, int32_t size, const std::string& parent = {})
{
    auto msg = cMessageRef::Adopt(NewMessage(false));
    msg->ArticleNumber = number;
    msg->MessageID = "<" + std::to_string(number) + "@x>";
    msg->References = parent;
    msg->ThreadDepth = parent.empty() ? 0 : 1;
    msg->ThreadPath = parent.empty() ? msg->MessageID : parent + " " + msg->MessageID;
    msg->Subject = subject;
    msg->FromName = author;
    msg->Date = 45000 + day;
    msg->Size = size;
    return msg;
}

inline std::vector<cMessageRef> SortingConversations()
{
    return {SortingRow(1, "Beta", "carol", 3, 300), SortingRow(2, "alpha", "Bob", 1, 100),
            SortingRow(3, "re: beta z", "alice", 5, 50, "<1@x>"),
            SortingRow(4, "Re: Beta a", "Zed", 4, 500, "<1@x>"), SortingRow(5, "gamma", "alice", 2, 200)};
}
