#pragma once
// The two views of a folder's message list, built from its store: the
// threaded view (conversations from the References data) and the binary view
// (one row per multi-part binary series). Built here once, without any
// display formatting, so that the main window's list model and tidora-cli
// show the same rows.
//
// The result is a cMessageTree: a compact tree over the folder's header
// table (unitHeaderTable) whose nodes know their record, their parent and
// their row among their siblings, with each node's children side by side in
// one array, so a list model answers index() and parent() at once even for
// a million rows.

#include "store/unitHeaderTable.h"
#include "store/unitMailbox.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// What the threaded view keeps to thread rows appended later: its indexes
// of paths and ids, about 60-90 bytes per row.
class cThreadIndex {
public:
    virtual ~cThreadIndex() = default;
};

// One row: its record in the tree's header table, its parent node (-1 at
// the top level), its row among its siblings and where its children lie.
struct cMessageNode {
    int32_t Record = -1;
    int32_t Parent = -1;
    int32_t Row = 0;
    int32_t FirstChild = 0;  // index into the tree's child slots
    int32_t ChildCount = 0;
};

class cMessageTree {
public:
    int32_t NodeCount() const { return static_cast<int32_t>(Nodes.size()); }
    const cMessageNode& Node(int32_t node) const { return Nodes[static_cast<size_t>(node)]; }
    // The records the rows stand for; a filtered copy of the rows shares them.
    const cHeaderTable& Headers() const { return Table ? *Table : EmptyTable(); }
    cHeaderTable* MutableHeaders() const { return Table.get(); }
    const std::shared_ptr<cHeaderTable>& SharedHeaders() const { return Table; }
    const cHeaderRecord& Record(int32_t node) const { return Headers().Record(Node(node).Record); }
    int64_t ArticleNumber(int32_t node) const { return Headers().ArticleNumber(Node(node).Record); }
    // A full record of the row (the one opened, edited or posted).
    cMessageRef MakeMessage(int32_t node) const { return Headers().MakeMessage(Node(node).Record); }
    int32_t TopLevelCount() const { return TopCount; }
    // The node of the row-th child of parent (-1: the row-th top-level row).
    int32_t Child(int32_t parent, int32_t row) const;
    int32_t ChildCount(int32_t parent) const
    {
        return parent < 0 ? TopCount : Node(parent).ChildCount;
    }
    // 0 for a top-level row.
    int32_t Depth(int32_t node) const;
    // Every row in tree order: depth first, a row before its children.
    void ForEachInTreeOrder(const std::function<void(int32_t node, int32_t depth)>& visit) const;
    // The child slots: the top-level rows, then each node's children at
    // its FirstChild. A copy sorted block by block gives another order of
    // the same rows (unitMessageListOrder).
    const std::vector<int32_t>& ChildSlots() const { return Slots; }
    // ForEachInTreeOrder with the rows in the order of such slots.
    void ForEachInSlotOrder(const std::vector<int32_t>& slots,
                            const std::function<void(int32_t node, int32_t depth)>& visit) const;
    // Drops every row and the records.
    void Clear();

    // Adds rows after the existing ones (their Parent and Record set; a
    // parent is an earlier node or -1), each the last child of its parent,
    // and lays out the child slots again: O(rows).
    void AppendRows(const std::vector<cMessageNode>& added);
    // The threading of a threaded build, kept for appending; null for a
    // copy, a binary build or one with the unread-only filter.
    cThreadIndex* Threading() const { return Threads.get(); }

private:
    friend class cMessageTreeBuilder;
    static const cHeaderTable& EmptyTable();
    void LayOutSlots();
    std::shared_ptr<cHeaderTable> Table;
    std::shared_ptr<cThreadIndex> Threads;
    std::vector<cMessageNode> Nodes;
    // Top-level rows first (TopCount of them), then each node's children.
    std::vector<int32_t> Slots;
    int32_t TopCount = 0;
};

// Adds rows one by one, each as the last child of an earlier row or at the
// top level, and lays them out in a cMessageTree at the end.
class cMessageTreeBuilder {
public:
    // Rows of a table of their own, or of the given one.
    cMessageTreeBuilder() : Table(std::make_shared<cHeaderTable>()) {}
    explicit cMessageTreeBuilder(std::shared_ptr<cHeaderTable> table) : Table(std::move(table)) {}
    void Reserve(size_t rows) { Nodes.reserve(rows); }
    // A row for a record of the table; returns its node.
    int32_t AddRow(int32_t parent, int32_t record);
    // Appends the record to the table, then adds its row.
    int32_t AddRow(int32_t parent, const cMessage& msg);
    int32_t RowCount() const { return static_cast<int32_t>(Nodes.size()); }
    const cHeaderTable& Headers() const { return *Table; }
    cHeaderTable& Headers() { return *Table; }
    // The tree made by Finish keeps this threading.
    void KeepThreading(std::shared_ptr<cThreadIndex> threads) { Threads = std::move(threads); }
    // Moves the rows and the table into tree (whose old rows go).
    void Finish(cMessageTree& tree);

private:
    std::shared_ptr<cHeaderTable> Table;
    std::shared_ptr<cThreadIndex> Threads;
    std::vector<cMessageNode> Nodes;
};

struct cViewOptions {
    // Erase the articles numbered below LowestArticleNumber (the server no
    // longer holds them). Their attachment files stay: see DeleteExpiredMessage.
    bool Purge = false;
    int64_t LowestArticleNumber = 0;
    // Threaded view: search every level for a parent when References were
    // cut short ("Options"/"GoTheExtraMile").
    bool GoTheExtraMile = true;
    // Threaded view: only conversations that hold an unread article. The
    // caller sets it only for newsgroups, never for local folders.
    bool OnlyThreadsWithUnread = false;
    // Binary view: list incomplete series too, marked Incomplete.
    bool ShowIncomplete = false;
};

// The folder node's counts after a build. Threaded: every record read and
// not purged, shown or not, and the unread ones among them. Binary: the
// number of series rows, and 0 unread.
struct cViewCounts {
    int32_t MessageCount = 0;
    int32_t UnreadCount = 0;
};

// Reads every live record of the store into a header table, purges when
// asked, and builds the
// view into tree. A failure while building is shown ("In DisplayPostsThreaded
// (): ..." and "In DisplayPostsBinary (): ...") and the rows made before it
// stay. False when the build failed or the store could list only the records
// before a damage (which it reported itself; those records are shown).
bool DisplayPostsThreaded(cMailbox& store, const cViewOptions& options, cMessageTree& tree,
                          cViewCounts& counts);
bool DisplayPostsBinary(cMailbox& store, const cViewOptions& options, cMessageTree& tree,
                        cViewCounts& counts);

// The views of records already read, in any order (they are sorted by
// article number first). No purge: that needs the store.
void BuildThreadedView(const cMessageList& records, const cViewOptions& options, cMessageTree& tree,
                       cViewCounts& counts);
void BuildBinaryView(const cMessageList& records, const cViewOptions& options, cMessageTree& tree,
                     cViewCounts& counts);
void BuildThreadedView(std::shared_ptr<cHeaderTable> table, const cViewOptions& options,
                       cMessageTree& tree, cViewCounts& counts);
void BuildBinaryView(std::shared_ptr<cHeaderTable> table, const cViewOptions& options,
                     cMessageTree& tree, cViewCounts& counts);

// The threaded view after more records were stored: reads them
// (cMailbox::AppendNewHeaders) and adds their rows to tree where a build of
// the whole store would put them, each the last child of its parent; added
// gets the new nodes (numbered after the old ones) and counts grows by what
// they add. Refused (false: build again) unless every new
// article is numbered above every old one, no old article lies below
// purgeBelow, and tree is a threaded build that kept its threading.
bool AppendStoredThreaded(cMailbox& store, int64_t purgeBelow, cMessageTree& tree,
                          std::vector<cMessageNode>& added, cViewCounts& counts);

// Sorts by ArticleNumber, ascending; equal numbers (every article of a local
// folder has 0) keep their order in the store.
void SortByArticleNumber(cMessageList& records);

// Erases an expired record from the store. The files of its attachments in
// the downloads folder are the user's and stay.
void DeleteExpiredMessage(cMailbox& store, cMessage* msg);
