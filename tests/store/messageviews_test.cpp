// The threaded and binary views: parents, the wider search, placing in
// article order, the unread filter, series with missing and repeated parts,
// purging, and the tree's own bookkeeping.

#include "StoreTestFixture.h"

#include "store/unitMessageViews.h"

#include <malloc.h>

#include <map>
#include <random>
#include <sstream>

namespace {

using namespace storetest;

// An article of a conversation: refs are the ids it answers, oldest first.
cMessageRef Article(int32_t number, const std::string& id, const std::vector<std::string>& refs = {},
                    bool read = true)
{
    auto msg = cMessageRef::Adopt(NewMessage(false));
    msg->ArticleNumber = number;
    msg->MessageID = id;
    for (const auto& r : refs) msg->References += (msg->References.empty() ? "" : " ") + r;
    msg->ThreadDepth = static_cast<int32_t>(refs.size());
    msg->ThreadPath = msg->References.empty() ? id : msg->References + " " + id;
    msg->Subject = "article " + std::to_string(number);
    msg->Read = read ? 1 : 0;
    return msg;
}

cMessageRef Part(int32_t number, const std::string& subject, int32_t size = 100)
{
    auto msg = cMessageRef::Adopt(NewMessage(false));
    msg->ArticleNumber = number;
    msg->Subject = subject;
    msg->Size = size;
    return msg;
}

// The tree as text: each row's article number, its children in brackets.
std::string Shape(const cMessageTree& tree, int32_t parent = -1)
{
    std::string out;
    for (int32_t row = 0; row < tree.ChildCount(parent); ++row) {
        const int32_t node = tree.Child(parent, row);
        out += (row ? " " : "") + std::to_string(tree.ArticleNumber(node));
        if (tree.Node(node).ChildCount > 0) out += "[" + Shape(tree, node) + "]";
    }
    return out;
}

std::string Threaded(cMessageList records, cViewOptions options = {}, cViewCounts* counts = nullptr)
{
    cMessageTree tree;
    cViewCounts c;
    BuildThreadedView(std::move(records), options, tree, c);
    if (counts) *counts = c;
    return Shape(tree);
}

cMessageList List(std::initializer_list<cMessageRef> records) { return cMessageList(records); }

TEST(ThreadedView, EmptyFolder)
{
    cViewCounts counts{7, 7};
    EXPECT_EQ(Threaded({}, {}, &counts), "");
    EXPECT_EQ(counts.MessageCount, 0);
    EXPECT_EQ(counts.UnreadCount, 0);
}

TEST(ThreadedView, CompleteReferencesMakeAChain)
{
    EXPECT_EQ(Threaded(List({Article(1, "<a>"), Article(2, "<b>", {"<a>"}),
                             Article(3, "<c>", {"<a>", "<b>"})})),
              "1[2[3]]");
}

TEST(ThreadedView, ParentSearchCases)
{
    struct cCase {
        const char* Name;
        bool ExtraMile;
        std::vector<cMessageRef> Records;
        std::string Shape;
    };
    const std::vector<std::string> deep = {"<a>", "<b>", "<c>"};
    cCase cases[] = {
        // The reply's References hold only the id of a parent at depth 3.
        {"cut to the parent's id, wider search", true,
         {Article(1, "<a>"), Article(2, "<b>", {"<a>"}), Article(3, "<c>", {"<a>", "<b>"}),
          Article(4, "<d>", deep), Article(5, "<e>", {"<d>"})},
         "1[2[3[4[5]]]]"},
        {"cut to the parent's id, no wider search", false,
         {Article(1, "<a>"), Article(2, "<b>", {"<a>"}), Article(3, "<c>", {"<a>", "<b>"}),
          Article(4, "<d>", deep), Article(5, "<e>", {"<d>"})},
         "1[2[3[4]]] 5"},
        // Cut short at depth 2: the parent at depth 2 is found in the
        // reply's own level.
        {"parent in the reply's own level", false,
         {Article(1, "<a>"), Article(2, "<b>", {"<a>"}), Article(3, "<c>", {"<a>", "<b>"}),
          Article(4, "<d>", {"<c>", "<x>"})},
         "1[2[3[4]]]"},
        // A deeper reply cut short searches two levels up and below.
        {"depth 2 reply to a root, wider search", true,
         {Article(1, "<a>"), Article(2, "<x>", {"<gone>", "<a>"})},
         "1[2]"},
        {"reply before its parent", true,
         {Article(1, "<b>", {"<a>"}), Article(2, "<a>")},
         "1 2"},
        // Two articles with one id: the newer one is the parent.
        {"newest candidate wins", true,
         {Article(1, "<a>"), Article(2, "<a>"), Article(3, "<r>", {"<a>"})},
         "1 2[3]"},
        {"parent never fetched", true,
         {Article(1, "<a>"), Article(2, "<r>", {"<gone>"})},
         "1 2"},
        {"empty ids match nothing", true,
         {Article(1, ""), Article(2, "<r>", {"<q>"})},
         "1 2"},
    };
    for (auto& c : cases) {
        cViewOptions options;
        options.GoTheExtraMile = c.ExtraMile;
        cMessageList records(c.Records.begin(), c.Records.end());
        EXPECT_EQ(Threaded(std::move(records), options), c.Shape) << c.Name;
    }
}

TEST(ThreadedView, RecordsAreTakenInArticleNumberOrder)
{
    // Listed newest first; the sort restores the order the search needs.
    EXPECT_EQ(Threaded(List({Article(3, "<c>", {"<a>", "<b>"}), Article(2, "<b>", {"<a>"}),
                             Article(1, "<a>")})),
              "1[2[3]]");
}

TEST(ThreadedView, OnlyConversationsWithUnread)
{
    auto records = [] {
        return List({Article(1, "<a>"), Article(2, "<b>", {"<a>"}),
                     Article(3, "<c>"), Article(4, "<d>", {"<c>"}, false),
                     Article(5, "<e>", {"<c>", "<d>"}), Article(6, "<f>", {}, false)});
    };
    cViewOptions filter;
    filter.OnlyThreadsWithUnread = true;
    cViewCounts counts;
    // The read conversation 1-2 shows no row but still counts.
    EXPECT_EQ(Threaded(records(), filter, &counts), "3[4[5]] 6");
    EXPECT_EQ(counts.MessageCount, 6);
    EXPECT_EQ(counts.UnreadCount, 2);
    EXPECT_EQ(Threaded(records(), {}, &counts), "1[2] 3[4[5]] 6");
    EXPECT_EQ(counts.MessageCount, 6);
}

TEST(ThreadedView, TreeKnowsParentsRowsAndDepths)
{
    cMessageTree tree;
    cViewCounts counts;
    BuildThreadedView(List({Article(1, "<a>"), Article(2, "<b>", {"<a>"}), Article(3, "<c>"),
                            Article(4, "<d>", {"<a>"}), Article(5, "<e>", {"<a>", "<d>"})}),
                      {}, tree, counts);
    ASSERT_EQ(Shape(tree), "1[2 4[5]] 3");
    std::vector<std::pair<int32_t, int32_t>> order;  // (number, depth)
    tree.ForEachInTreeOrder([&](int32_t node, int32_t depth) {
        const cMessageNode& n = tree.Node(node);
        EXPECT_EQ(tree.Child(n.Parent, n.Row), node);
        EXPECT_EQ(tree.Depth(node), depth);
        order.push_back({tree.ArticleNumber(node), depth});
    });
    EXPECT_EQ(order, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {2, 1}, {4, 1}, {5, 2}, {3, 0}}));
    // The rows keep their records' texts once the list is gone.
    EXPECT_EQ(tree.Headers().MessageID(tree.Node(tree.Child(-1, 0)).Record), "<a>");
    EXPECT_EQ(tree.MakeMessage(tree.Child(0, 1))->References, "<a>");
}

// The last 20 ids of a References value: all the id searches look at.
std::string LastTwentyIds(const std::string& refs)
{
    std::vector<std::string> ids;
    std::istringstream in(refs);
    for (std::string id; in >> id;) ids.push_back(id);
    std::string out;
    for (size_t i = ids.size() > 20 ? ids.size() - 20 : 0; i < ids.size(); ++i) out += ids[i] + " ";
    return out;
}

// The parent search as a plain backwards scan of the levels with substring
// matching, placed in article order: what the indexes must reproduce.
std::vector<int> ScanParents(const std::vector<cMessage*>& sorted, bool extraMile)
{
    std::vector<std::vector<int>> levels;
    auto level = [&](size_t d) -> std::vector<int>& {
        if (levels.size() <= d) levels.resize(d + 1);
        return levels[d];
    };
    auto byId = [&](size_t d, const std::string& refs) {
        auto& l = level(d);
        for (auto e = l.rbegin(); e != l.rend(); ++e)
            if (!sorted[*e]->MessageID.empty() && refs.find(sorted[*e]->MessageID) != std::string::npos)
                return *e;
        return -1;
    };
    std::vector<int> parents;
    for (int i = 0; i < static_cast<int>(sorted.size()); ++i) {
        const size_t d = static_cast<size_t>(sorted[i]->ThreadDepth);
        const std::string& fullRefs = sorted[i]->References;
        const std::string refs = LastTwentyIds(fullRefs);
        int p = -1;
        if (d > 0) {
            auto& up = level(d - 1);
            for (auto e = up.rbegin(); e != up.rend() && p < 0; ++e)
                if (sorted[*e]->ThreadPath == fullRefs) p = *e;
            if (p < 0) p = byId(d, refs);
            if (p < 0 && extraMile) {
                if (d == 1)
                    for (size_t l = levels.size() - 1; l >= 1 && p < 0; --l) p = byId(l, refs);
                else
                    for (int l = static_cast<int>(d) - 2; l >= 0 && p < 0; --l) p = byId(size_t(l), refs);
            }
        }
        level(d).push_back(i);
        parents.push_back(p);
    }
    return parents;
}

TEST(ThreadedView, MatchesAPlainScanOnRandomConversations)
{
    std::mt19937 random(20240611);
    for (bool extraMile : {true, false}) {
        std::vector<cMessageRef> made;
        for (int i = 0; i < 3000; ++i) {
            const std::string id = "<" + std::to_string(random() % 2500) + "@x>";  // some repeat
            std::vector<std::string> refs;
            if (!made.empty() && random() % 10 < 7) {
                // Answer an earlier article (or a later one, by number), with
                // the References cut to their last k ids, or one unknown id.
                const cMessage& to = *made[random() % made.size()];
                std::vector<std::string> path;
                for (size_t at = 0, next; at < to.ThreadPath.size(); at = next + 1) {
                    next = to.ThreadPath.find(' ', at);
                    if (next == std::string::npos) next = to.ThreadPath.size();
                    path.push_back(to.ThreadPath.substr(at, next - at));
                }
                const size_t keep = 1 + random() % path.size();
                refs.assign(path.end() - static_cast<long>(keep), path.end());
                if (random() % 20 == 0) refs.back() = "<unknown" + std::to_string(i) + ">";
            }
            const int32_t number = random() % 8 == 0 ? int32_t(random() % 3000) : i + 3000;
            made.push_back(Article(number, id, refs));
        }
        cMessageList records(made.begin(), made.end());
        SortByArticleNumber(records);
        std::vector<cMessage*> sorted;
        for (auto& r : records) sorted.push_back(r.get());
        const std::vector<int> expected = ScanParents(sorted, extraMile);

        cViewOptions options;
        options.GoTheExtraMile = extraMile;
        cMessageTree tree;
        cViewCounts counts;
        BuildThreadedView(std::move(records), options, tree, counts);
        ASSERT_EQ(tree.NodeCount(), 3000);
        // The table holds the records in the order they were given (sorted):
        // record i is sorted[i]. Each record's parent record, -1 at the top.
        std::vector<int> parentOf(sorted.size(), -2);
        for (int32_t n = 0; n < tree.NodeCount(); ++n) {
            const cMessageNode& node = tree.Node(n);
            parentOf[size_t(node.Record)] = node.Parent < 0 ? -1 : tree.Node(node.Parent).Record;
        }
        ASSERT_EQ(tree.Headers().MessageID(0), sorted[0]->MessageID);
        int mismatches = 0;
        for (size_t i = 0; i < sorted.size(); ++i)
            if (parentOf[i] != expected[i]) ++mismatches;
        EXPECT_EQ(mismatches, 0) << "extra mile " << extraMile;
    }
}

// References of thousands of ids: a chain 3000 deep with complete
// References, then replies whose References were cut or padded with ids
// never fetched. Only the last 20 ids are searched, so a parent named
// earlier than that is not found.
TEST(ThreadedView, ThousandsOfReferencesThreadByTheirLastTwentyIds)
{
    constexpr int Depth = 3000;
    std::vector<cMessageRef> made;
    std::vector<std::string> path;
    for (int i = 0; i < Depth; ++i) {
        const std::string id = "<c" + std::to_string(i) + ">";
        made.push_back(Article(i + 1, id, path));
        path.push_back(id);
    }
    std::vector<std::string> padded;
    for (int i = 0; i < 2500; ++i) padded.push_back("<gone" + std::to_string(i) + ">");
    // Cut to the parent's id (depth 1, parent at depth 2999): the wider search.
    made.push_back(Article(Depth + 1, "<cut>", {"<c2999>"}));
    // Thousands of unknown ids, then a parent at depth 10.
    std::vector<std::string> endsInParent = padded;
    endsInParent.push_back("<c10>");
    made.push_back(Article(Depth + 2, "<tail>", endsInParent));
    // The only known id lies 21 ids from the end.
    std::vector<std::string> tooEarly = {"<c5>"};
    tooEarly.insert(tooEarly.end(), padded.begin(), padded.begin() + 20);
    made.push_back(Article(Depth + 3, "<early>", tooEarly));

    cMessageTree tree;
    cViewCounts counts;
    BuildThreadedView(cMessageList(made.begin(), made.end()), {}, tree, counts);
    ASSERT_EQ(tree.NodeCount(), Depth + 3);
    std::map<int32_t, int32_t> parentOf;  // article number -> its parent's, 0 for a top row
    std::vector<int32_t> depthOf(size_t(Depth + 4), -1);
    tree.ForEachInTreeOrder([&](int32_t node, int32_t depth) {
        const cMessageNode& n = tree.Node(node);
        parentOf[tree.ArticleNumber(node)] = n.Parent < 0 ? 0 : tree.ArticleNumber(n.Parent);
        depthOf[size_t(tree.ArticleNumber(node))] = depth;
    });
    for (int32_t number = 2; number <= Depth; ++number) ASSERT_EQ(parentOf[number], number - 1) << number;
    EXPECT_EQ(depthOf[Depth], Depth - 1);
    EXPECT_EQ(parentOf[Depth + 1], 3000);
    EXPECT_EQ(parentOf[Depth + 2], 11);
    EXPECT_EQ(parentOf[Depth + 3], 0);
    EXPECT_EQ(tree.TopLevelCount(), 2);
}

// ---- Binary view

struct cSeriesRow {
    int64_t Number;  // of the head
    std::string Subject;
    int32_t Size;
    std::vector<int64_t> Parts;
    bool Incomplete;
    bool operator==(const cSeriesRow&) const = default;
};

std::ostream& operator<<(std::ostream& out, const cSeriesRow& r)
{
    out << r.Number << " '" << r.Subject << "' " << r.Size << " [";
    for (int32_t p : r.Parts) out << p << " ";
    return out << "]" << (r.Incomplete ? " incomplete" : "");
}

std::vector<cSeriesRow> SeriesRows(const cMessageTree& tree, const cViewCounts& counts)
{
    EXPECT_EQ(counts.MessageCount, tree.TopLevelCount());
    EXPECT_EQ(counts.UnreadCount, 0);
    EXPECT_EQ(tree.NodeCount(), tree.TopLevelCount());
    std::vector<cSeriesRow> rows;
    for (int32_t row = 0; row < tree.TopLevelCount(); ++row) {
        // The row's full record, as the window makes it when the row is opened.
        const cMessageRef m = tree.MakeMessage(tree.Child(-1, row));
        rows.push_back({m->ArticleNumber, m->Subject, m->Size, m->SeriesParts, m->Incomplete == 1});
    }
    return rows;
}

std::vector<cSeriesRow> Binary(std::vector<cMessageRef> parts, bool showIncomplete)
{
    cViewOptions options;
    options.ShowIncomplete = showIncomplete;
    cMessageTree tree;
    cViewCounts counts;
    BuildBinaryView(cMessageList(parts.begin(), parts.end()), options, tree, counts);
    return SeriesRows(tree, counts);
}

TEST(BinaryView, SeriesCases)
{
    using Rows = std::vector<cSeriesRow>;
    struct cCase {
        const char* Name;
        std::vector<cMessageRef> Parts;
        bool ShowIncomplete;
        Rows Expected;
    };
    cCase cases[] = {
        {"complete", {Part(10, "pic.jpg (1/3)", 100), Part(11, "pic.jpg (2/3)", 200), Part(12, "pic.jpg (3/3)", 300)},
         false, Rows{{10, "pic.jpg (1/3)", 600, {10, 11, 12}, false}}},
        {"part 2 missing", {Part(10, "pic.jpg (1/3)"), Part(12, "pic.jpg (3/3)")}, false, Rows{}},
        {"part 2 missing, shown", {Part(10, "pic.jpg (1/3)"), Part(12, "pic.jpg (3/3)")}, true,
         Rows{{10, "pic.jpg (1/3)", 200, {10, -1, 12}, true}}},
        // The head is the first part met (part 2), the subject part 1's.
        {"parts met 2, 1, 3", {Part(10, "a [2 of 3]"), Part(11, "a [1 of 3]"), Part(12, "a [3 of 3]")},
         false, Rows{{10, "a [1 of 3]", 300, {11, 10, 12}, false}}},
        {"second copy ignored", {Part(10, "b (1/2)"), Part(11, "b (1/2)")}, true,
         Rows{{10, "b (1/2)", 100, {10, -1}, true}}},
        {"second copy after parts out of order",
         {Part(10, "e (2/4)"), Part(11, "e (1/4)"), Part(12, "e (2/4)"), Part(13, "e (4/4)"), Part(14, "e (3/4)")},
         false, Rows{{10, "e (1/4)", 400, {11, 10, 14, 13}, false}}},
        {"same key, two totals", {Part(10, "c (1/2)"), Part(11, "c (1/3)"), Part(12, "c (2/2)")}, true,
         Rows{{10, "c (1/2)", 200, {10, 12}, false}, {11, "c (1/3)", 100, {11, -1, -1}, true}}},
        {"one part", {Part(10, "single (1/1)")}, false, Rows{{10, "single (1/1)", 100, {10}, false}}},
        {"not series", {Part(10, "no counter"), Part(11, "zero (0/2)"), Part(12, "over (3/2)"),
                        Part(13, "absurd (1/999999999)")},
         true, Rows{}},
        // A repost after the first copy completed starts a series of its own.
        {"repost", {Part(10, "d (1/1)"), Part(11, "d (1/1)")}, false,
         Rows{{10, "d (1/1)", 100, {10}, false}, {11, "d (1/1)", 100, {11}, false}}},
    };
    for (auto& c : cases) EXPECT_EQ(Binary(std::move(c.Parts), c.ShowIncomplete), c.Expected) << c.Name;
}

// A part counter announces 20,000 parts, the most believed: only the parts
// present take room. 500 such records once took 40 MB; the rows still read
// as series of 20,000 parts with the one present.
TEST(BinaryView, AnnouncedPartsCostNothingUntilTheyArrive)
{
    std::vector<cMessageRef> parts;
    for (int32_t i = 0; i < 500; ++i) parts.push_back(Part(i + 1, "big" + std::to_string(i) + " (1/20000)"));
    parts.push_back(Part(501, "big0 (7777/20000)"));
    cViewOptions options;
    options.ShowIncomplete = true;
    cMessageTree tree;
    cViewCounts counts;
    const size_t heapBefore = mallinfo2().uordblks;
    BuildBinaryView(cMessageList(parts.begin(), parts.end()), options, tree, counts);
    const size_t heapAfter = mallinfo2().uordblks;
    EXPECT_LT(heapAfter, heapBefore + (size_t(1) << 20));
    ASSERT_EQ(tree.TopLevelCount(), 500);
    const cSeriesParts& first = *tree.Headers().SeriesParts(tree.Node(tree.Child(-1, 0)).Record);
    EXPECT_EQ(first.size(), 20000u);
    EXPECT_EQ(first.PresentCount(), 2u);
    EXPECT_EQ(first[0], 1);
    EXPECT_EQ(first[7776], 501);
    EXPECT_EQ(first[1], -1);
    EXPECT_EQ(first[19999], -1);
}

TEST(BinaryView, CompletedSeriesLeaveThePendingListInPlace)
{
    // Rows come in the order series complete; the incomplete ones follow in
    // pending order, where a completed series' place went to the last one.
    auto rows = Binary({Part(1, "x (1/2)"), Part(2, "y (1/2)"), Part(3, "z (1/2)"), Part(4, "x (2/2)"),
                        Part(5, "w (1/2)")},
                       true);
    std::vector<int32_t> heads;
    for (const auto& r : rows) heads.push_back(r.Number);
    EXPECT_EQ(heads, (std::vector<int32_t>{1, 3, 2, 5}));
}

// ---- Through the store: purge and damage

class ViewStoreTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        fs::create_directories(Root / "Downloads");
        OpenNewStore();
    }
};

// The purge acts on the server's word: records go, the user's downloaded
// files stay.
TEST_F(ViewStoreTest, PurgeErasesOldRecordsButKeepsTheirFiles)
{
    auto old = BodyRecord("old", 99);
    *old->Attachments = {"photo99.jpg", "/elsewhere/keep.jpg"};
    WriteBytes(Root / "Downloads" / "photo99.jpg", "jpeg");
    ASSERT_TRUE(Store->AddMessage(old.get()));
    for (int32_t n : {98, 100, 101}) ASSERT_TRUE(Store->AddMessage(HeaderRecord("s", n).get()));

    cViewOptions options;
    options.Purge = true;
    options.LowestArticleNumber = 100;
    cMessageTree tree;
    cViewCounts counts;
    EXPECT_TRUE(DisplayPostsThreaded(*Store, options, tree, counts));
    EXPECT_EQ(Shape(tree), "100 101");
    EXPECT_EQ(counts.MessageCount, 2);
    EXPECT_EQ(counts.UnreadCount, 2);
    EXPECT_EQ(ReadBytes(Root / "Downloads" / "photo99.jpg"), "jpeg");
    cMessageList left = List();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0]->ArticleNumber, 100);
}

// A group as posting tools fill it: sets of files, each file's parts
// after one another, with the set's counter, a quoted name and the file's
// size around the part counter; a description post numbered 0 and a reply
// quoting a part's subject in between.
TEST_F(ViewStoreTest, PostedSetsGiveOneCompleteRowPerFile)
{
    std::vector<std::string> subjects{"\"intro.nfo\" yEnc (0/5)"};
    const auto file = [&subjects](const std::string& pattern, int32_t total) {
        for (int32_t part = 1; part <= total; ++part) {
            std::string subject = pattern;
            subject.replace(subject.find('#'), 1, std::to_string(part));
            subjects.push_back(subject);
        }
    };
    file("[1/7] - \"manual.pdf\" yEnc (#/4) 250016", 4);
    file("[1/7] - \"noise-c.bin\" yEnc (#/4) 524288", 4);
    file("[3/7] - \"big-random.bin\" yEnc (#/8) 1500000", 8);
    file("[#/3] sources-1.0.zip", 3);
    file("random-45x1000.bin - part # of 4", 4);
    file("holiday-001.png (#/3)", 2);
    subjects.push_back("Re: holiday-001.png (1/3)");
    subjects.push_back("holiday-001.png (3/3)");
    for (size_t i = 0; i < subjects.size(); ++i)
        ASSERT_TRUE(Store->AddMessage(HeaderRecord(subjects[i], int64_t(i) + 1).get()));

    cViewOptions options;
    options.ShowIncomplete = true;
    cMessageTree tree;
    cViewCounts counts;
    ASSERT_TRUE(DisplayPostsBinary(*Store, options, tree, counts));
    // HeaderRecord gives article n the size 1000 + n.
    const auto row = [](int64_t first, int32_t total, const std::string& subject) {
        cSeriesRow r{first, subject, 0, {}, false};
        for (int64_t n = first; n < first + total; ++n) {
            r.Size += int32_t(1000 + n);
            r.Parts.push_back(n);
        }
        return r;
    };
    cSeriesRow holiday = row(25, 3, "holiday-001.png (1/3)");
    holiday.Parts.back() = 28;
    holiday.Size += 1;
    EXPECT_EQ(SeriesRows(tree, counts),
              (std::vector<cSeriesRow>{row(2, 4, "[1/7] - \"manual.pdf\" yEnc (1/4) 250016"),
                                       row(6, 4, "[1/7] - \"noise-c.bin\" yEnc (1/4) 524288"),
                                       row(10, 8, "[3/7] - \"big-random.bin\" yEnc (1/8) 1500000"),
                                       row(18, 3, "[1/3] sources-1.0.zip"),
                                       row(21, 4, "random-45x1000.bin - part 1 of 4"), holiday}));
}

TEST_F(ViewStoreTest, DamagedStoreListsTheRecordsBeforeTheDamage)
{
    for (int32_t n : {1, 2}) ASSERT_TRUE(Store->AddMessage(HeaderRecord("s (1/1)", n).get()));
    Store.reset();
    std::ofstream(Index, std::ios::binary | std::ios::app) << std::string(60, '\x07');
    ReopenStore();
    cMessageTree tree;
    cViewCounts counts;
    EXPECT_FALSE(DisplayPostsBinary(*Store, {}, tree, counts));
    EXPECT_EQ(Shape(tree), "1 2");
    EXPECT_EQ(counts.MessageCount, 2);
    EXPECT_FALSE(Reports().empty());
}

}  // namespace
