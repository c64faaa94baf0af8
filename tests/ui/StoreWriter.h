#pragma once
// Writes a new store pair from a table of articles, one record each: how
// the window tests put groups and folders on disk before the window starts.

#include "model/unitArticle.h"
#include "store/unitMailbox.h"

#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

// record(article) makes the record of one article of the table.
template <typename tArticle, typename tRecord>
void WriteStore(const std::string& path, const std::vector<tArticle>& articles, const tRecord& record)
{
    QVERIFY(cMailbox::CreateEmptyMailbox(path));
    cMailbox store;
    QVERIFY(store.LoadFile(path));
    for (const tArticle& article : articles) QVERIFY(store.AddMessage(record(article).get()));
}

// A reply's depth below the start of its conversation: one per entry of
// its blank-separated references.
inline int32_t ThreadDepthOf(const std::string& references)
{
    return references.empty() ? 0 : int32_t(std::count(references.begin(), references.end(), ' ') + 1);
}
