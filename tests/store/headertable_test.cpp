// The compact header table: its records give back every stored field, and
// the views built from a store through it thread as a plain reference does.

#include "StoreTestFixture.h"

#include "store/unitHeaderTable.h"
#include "store/unitMessageViews.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <unordered_map>

namespace {

using namespace storetest;

class HeaderTableTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        OpenNewStore();
    }
    void AddAll(const std::vector<cMessageRef>& records)
    {
        std::vector<cMessage*> batch;
        for (const cMessageRef& m : records) batch.push_back(m.get());
        ASSERT_TRUE(Store->AddMessages(batch));
    }
};

// Every field a listed record carries, as text.
std::string Fields(const cMessage& m)
{
    std::ostringstream out;
    out << m.Subject << '|' << m.From << '|' << m.FromName << '|' << m.FromEmail << '|' << m.CC << '|'
        << m.BCC << '|' << m.ServerName << '|' << m.Newsgroups << '|' << m.MessageID << '|'
        << m.References << '|' << m.ThreadPath << '|' << m.ThreadDepth << '|' << m.ArticleNumber << '|'
        << m.Size << '|' << m.Date << '|' << int(m.Read) << int(m.FromMe) << int(m.HasAttachments)
        << int(m.HasBody) << int(m.IsHTML) << '|' << m.BodyOffset << '|' << m.HeadersLen << '|'
        << m.BodyLen << '|' << m.HtmlLen << '|' << m.AttachmentsLen << '|' << m.IndexOffset;
    return out.str();
}

TEST_F(HeaderTableTest, RecordsGiveBackEveryStoredField)
{
    auto header = [](int32_t number, auto change) {
        cMessageRef m = HeaderRecord("subject " + std::to_string(number), number);
        change(*m);
        return m;
    };
    const std::vector<cMessageRef> records = {
        header(1, [](cMessage&) {}),  // path is the id, From is name <email>
        header(2, [](cMessage& m) {    // a reply: path is References, blank, id
            m.References = "<1@example.org>";
            m.ThreadDepth = 1;
            m.ThreadPath = m.References + " " + m.MessageID;
        }),
        header(3, [](cMessage& m) { m.ThreadPath = "<odd path>"; }),
        header(4, [](cMessage& m) {  // References without the depth the fetch gives
            m.References = "<x> <y>";
            m.ThreadPath = m.MessageID;
        }),
        header(5, [](cMessage& m) { m.From = m.FromEmail; }),
        header(6, [](cMessage& m) { m.From = "\"Ann Smith\" <ann@example.org>"; }),
        header(7, [](cMessage& m) { m.From = "Ann Smith <ann@example.org"; }),
        header(8, [](cMessage& m) { m.From = ""; }),
        header(9, [](cMessage& m) {
            m.CC = "cc@example.org";
            m.BCC = "bcc@example.org";
            m.Newsgroups = "alt.test,alt.other";
            m.ServerName = "other.example.org";
            m.Read = m.FromMe = m.IsHTML = 1;
        }),
        header(10, [](cMessage& m) { m.Subject = std::string(70000, 's') + std::string("\x01 zero \0 end", 12); }),
        header(11, [](cMessage& m) { m.MessageID.clear(); m.ThreadPath.clear(); }),
        BodyRecord("with body", 12),
    };
    AddAll(records);
    ASSERT_TRUE(Store->EraseMessage(records[3].get()));
    const cMessageList listed = List();
    ASSERT_EQ(listed.size(), records.size() - 1);
    cHeaderTable table;
    ASSERT_TRUE(Store->GetHeaderTable(table));
    ASSERT_EQ(table.Count(), int32_t(listed.size()));
    for (int32_t r = 0; r < table.Count(); ++r) {
        EXPECT_EQ(Fields(*table.MakeMessage(r)), Fields(*listed[size_t(r)])) << r;
        EXPECT_EQ(table.ThreadPath(r), listed[size_t(r)]->ThreadPath) << r;
    }
}

// The threaded view's parent search, written plainly with maps over texts:
// in article order, the newest earlier article one level up whose path is
// the References; else the newest in its own level whose id is one of the
// last 20 ids of References; else (with the extra mile) the same in the
// other levels, highest first: for depth 1 from the top level down to 1, for
// deeper ones from two levels up down to 0.
std::vector<int> ReferenceParents(const cMessageList& records, const std::vector<int>& order, bool extraMile)
{
    std::unordered_map<std::string, int> newestPath, newestId;  // key: level '|' text
    int highest = 0;
    auto key = [](int level, const std::string& text) { return std::to_string(level) + "|" + text; };
    auto byId = [&](int level, const std::vector<std::string>& ids) {
        int best = -1;
        for (const auto& id : ids) {
            const auto found = newestId.find(key(level, id));
            if (found != newestId.end()) best = std::max(best, found->second);
        }
        return best;
    };
    std::vector<int> parents(records.size(), -1);
    std::vector<int> positionOf(records.size());
    for (size_t at = 0; at < order.size(); ++at) positionOf[size_t(order[at])] = int(at);
    for (int r : order) {
        const cMessage& m = *records[size_t(r)];
        const int d = std::max(0, m.ThreadDepth);
        int p = -1;
        if (d > 0) {
            const auto exact = newestPath.find(key(d - 1, m.References));
            if (exact != newestPath.end()) p = exact->second;
            std::vector<std::string> ids;
            std::istringstream in(m.References);
            for (std::string id; in >> id;) ids.push_back(id);
            if (ids.size() > 20) ids.erase(ids.begin(), ids.end() - 20);
            if (p < 0) p = byId(d, ids);
            if (p < 0 && extraMile) {
                if (d == 1)
                    for (int l = highest; l >= 1 && p < 0; --l) p = byId(l, ids);
                else
                    for (int l = d - 2; l >= 0 && p < 0; --l) p = byId(l, ids);
            }
        }
        parents[size_t(r)] = p < 0 ? -1 : order[size_t(p)];
        const int at = positionOf[size_t(r)];
        newestPath[key(d, m.ThreadPath)] = at;
        if (!m.MessageID.empty()) newestId[key(d, m.MessageID)] = at;
        highest = std::max(highest, d);
    }
    return parents;
}

// Random conversations: ids that repeat now and then, References cut to
// their last ids or ending in an unknown id, article numbers out of order,
// depths up to 30.
std::vector<cMessageRef> RandomConversations(int count, std::mt19937& random)
{
    std::vector<cMessageRef> made;
    for (int i = 0; i < count; ++i) {
        const std::string id = "<" + std::to_string(random() % (count - count / 20)) + "@x>";
        std::vector<std::string> refs;
        if (!made.empty() && random() % 10 < 7) {
            const cMessage& to = *made[made.size() - 1 - random() % std::min<size_t>(made.size(), 500)];
            std::istringstream in(to.ThreadPath);
            for (std::string part; in >> part;) refs.push_back(part);
            const size_t keep = 1 + random() % refs.size();
            refs.erase(refs.begin(), refs.end() - long(keep));
            if (refs.size() > 30) refs.erase(refs.begin(), refs.end() - 30);
            if (random() % 20 == 0) refs.back() = "<unknown" + std::to_string(i) + ">";
        }
        cMessageRef m = HeaderRecord("s", 0);
        m->ArticleNumber = random() % 8 == 0 ? int32_t(random() % count) : i + count;
        m->MessageID = id;
        for (const auto& r : refs) m->References += (m->References.empty() ? "" : " ") + r;
        m->ThreadDepth = int32_t(refs.size());
        m->ThreadPath = m->References.empty() ? id : m->References + " " + id;
        m->Read = random() % 3 == 0;
        made.push_back(std::move(m));
    }
    return made;
}

TEST_F(HeaderTableTest, ThreadedViewOfAStoreMatchesAPlainReference)
{
    constexpr int Count = 100000;
    std::mt19937 random(16);
    AddAll(RandomConversations(Count, random));
    const cMessageList records = List();
    ASSERT_EQ(records.size(), size_t(Count));
    std::vector<int> order(records.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return records[size_t(a)]->ArticleNumber < records[size_t(b)]->ArticleNumber;
    });
    int32_t unread = 0;
    for (const cMessageRef& m : records) unread += m->Read != 1;
    for (bool extraMile : {true, false}) {
        cViewOptions options;
        options.GoTheExtraMile = extraMile;
        cMessageTree tree;
        cViewCounts counts;
        ASSERT_TRUE(DisplayPostsThreaded(*Store, options, tree, counts));
        EXPECT_EQ(counts.MessageCount, Count);
        EXPECT_EQ(counts.UnreadCount, unread);
        ASSERT_EQ(tree.NodeCount(), Count);
        // Rows name the table's records, which are the store's in file order.
        std::vector<int> parents(records.size(), -2);
        for (int32_t n = 0; n < tree.NodeCount(); ++n) {
            const cMessageNode& node = tree.Node(n);
            parents[size_t(node.Record)] = node.Parent < 0 ? -1 : tree.Node(node.Parent).Record;
            ASSERT_EQ(tree.Record(n).IndexOffset, records[size_t(node.Record)]->IndexOffset);
        }
        const std::vector<int> expected = ReferenceParents(records, order, extraMile);
        int mismatches = 0, replies = 0;
        for (size_t r = 0; r < records.size(); ++r) {
            mismatches += parents[r] != expected[r];
            replies += expected[r] >= 0;
        }
        EXPECT_EQ(mismatches, 0) << "extra mile " << extraMile;
        EXPECT_GT(replies, Count / 2);  // the case is not trivial
    }
}

}  // namespace
