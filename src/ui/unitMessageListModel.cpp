/*
 * Serves message headers to a Qt tree view. Tree holds the listed thread tree, whose nodes point
 * at header records; SortedSlots lists each parent's children in display order from
 * SlotBase(parent), and ViewRow maps each node back to its row among its siblings. Model indexes
 * carry the node number as internal id, so sorting or appending only rebuilds these two arrays and
 * remaps persistent indexes. Opened caches messages made for rows; data() prefers their fields,
 * and SyncOpened copies their flags back into the records. Filter keeps the rows given to SetRows
 * and Apply builds Tree from them with FilterText.
 */
#include "ui/unitMessageListModel.h"

#include "model/unitDateFormat.h"
#include "model/unitUtils.h"
#include "store/unitDownloadedSeries.h"
#include "store/unitMessageListOrder.h"
#include "store/unitMessageListSort.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitIcons.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace {

// One caption per column, indexed by column number, each with a leading space.
const char* const ColumnCaptions[] = {" Subject", " Author", " DateTime", " Size"};

// The state image of a row: incomplete before attachment before from me.
template <class tRecord>
int StateImage(const tRecord& msg)
{
    // E.g. an incomplete message with attachments shows imgIncomplete; -1 means no state image.
    if (msg.Incomplete) return imgIncomplete;
    if (msg.HasAttachments) return imgAttachment;
    if (msg.FromMe) return imgFromMe;
    return -1;
}

// A binary series whose files were downloaded.
constexpr int DownloadedState = -2;

// In the binary view a downloaded series shows how it came: damaged
// whatever else it is, downloaded when it was complete.
int SeriesImage(const std::string& messageId, bool incomplete, int own)
{
    // Damaged wins; a downloaded series that is still incomplete keeps its own state; all other
    // states keep their own image.
    switch (SeriesState(messageId)) {
    case eSeriesState::Damaged: return imgDamaged;
    case eSeriesState::Downloaded: return incomplete ? own : DownloadedState;
    default: return own;
    }
}

// The row's read image with its state image beside it, drawn once per
// combination.
QPixmap RowImages(bool read, int state)
{
    // Read or unread times six state slots; slot 0 serves state -1. Static, so built once and
    // shared by every model.
    static QPixmap cache[2][6];
    const int slot = state == imgIncomplete ? 1 : state == imgAttachment ? 2 : state == imgFromMe ? 3
                   : state == DownloadedState ? 4 : state == imgDamaged ? 5 : 0;
    QPixmap& pixmap = cache[read ? 1 : 0][slot];
    if (pixmap.isNull()) {
        const int side = cMessageListModel::ImageSide;
        // Two icons with a 2-pixel gap, e.g. side 16 gives a 34 by 16 pixmap.
        pixmap = QPixmap(2 * side + 2, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.drawPixmap(0, 0, ImageIcon(read ? imgRead : imgUnread).pixmap(side, side));
        const QIcon stateIcon = state == DownloadedState ? CommandIcon(ciDownloadsBrowser) : ImageIcon(state);
        // State -1 leaves only the read image.
        if (state != -1) painter.drawPixmap(side + 2, 0, stateIcon.pixmap(side, side));
    }
    return pixmap;
}

}

cMessageListModel::cMessageListModel(QObject* parent) : QAbstractItemModel(parent) {}

int cMessageListModel::CompareRows(const cMessage& a, const cMessage& b, int column)
{
    return CompareMessages(a, b, column);
}

void cMessageListModel::SetRows(cMessageTree&& tree, bool binaryView)
{
    beginResetModel();
    // Cached messages belong to the old records and are dropped with them.
    Opened.clear();
    Filter.SetRows(std::move(tree));
    // The current quick-filter text carries over to the new rows.
    Filter.Apply(FilterText, Tree);
    Binary = binaryView;
    ArrangeRows();
    endResetModel();
}

void cMessageListModel::SetQuickFilter(const std::string& text)
{
    // The same text changes nothing and costs no reset.
    if (text == FilterText) return;
    beginResetModel();
    FilterText = text;
    Filter.Apply(FilterText, Tree);
    ArrangeRows();
    endResetModel();
}

bool cMessageListModel::AppendStored(cMailbox& store, int64_t purgeBelow, cViewCounts& counts)
{
    // Only the unfiltered list has the same nodes as the whole one.
    if (Binary || !FilterText.empty()) return false;
    // Nodes numbered from here on are the appended ones.
    const int32_t oldNodeCount = Tree.NodeCount();
    std::vector<cMessageNode> added;
    if (!AppendStoredThreaded(store, purgeBelow, Filter.RowsToExtend(), added, counts)) return false;
    // True with nothing added means the list stays as it was.
    if (added.empty()) return true;
    // A layout change, unlike a reset, keeps the view's selection and expanded rows.
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    Tree.AppendRows(added);
    ArrangeAppendedRows(oldNodeCount, added);
    QModelIndexList after;
    after.reserve(before.size());
    // Node numbers survive the append, so each persistent index maps to its node's new row.
    for (const QModelIndex& i : before) after << IndexOfNode(NodeOf(i), i.column());
    changePersistentIndexList(before, after);
    emit layoutChanged();
    return true;
}

void cMessageListModel::ArrangeAppendedRows(int32_t oldNodeCount, const std::vector<cMessageNode>& added)
{
    // Old rows keep their sorted row in the new layout; new ones follow
    // their old siblings, as the tree placed them.
    SortedSlots.assign(Tree.ChildSlots().size(), 0);
    // One slot per node, so the slot count is also the node count.
    ViewRow.resize(SortedSlots.size());
    for (int32_t n = 0; n < Tree.NodeCount(); ++n) {
        // E.g. old node 3 sorted to row 0 stays at row 0; a new node takes the row the tree gave
        // it, after its old siblings.
        const int32_t row = n < oldNodeCount ? ViewRow[size_t(n)] : Tree.Node(n).Row;
        SortedSlots[size_t(SlotBase(Tree.Node(n).Parent) + row)] = n;
    }
    std::vector<int32_t> parents;
    for (const cMessageNode& node : added) parents.push_back(node.Parent);
    std::sort(parents.begin(), parents.end());
    // Each parent that gained children is merged once.
    parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
    cSiblingSorter sorter(Tree, SortCol, Order == Qt::DescendingOrder, false);
    for (const int32_t parent : parents) {
        int32_t* first = SortedSlots.data() + SlotBase(parent);
        const int32_t count = Tree.ChildCount(parent);
        int32_t* middle = first;
        while (middle != first + count && *middle < oldNodeCount) ++middle;
        sorter.Merge(first, middle, first + count);
        // Renumbers the merged block so ViewRow stays the inverse of SortedSlots.
        for (int32_t row = 0; row < count; ++row) ViewRow[size_t(first[row])] = row;
    }
}

void cMessageListModel::Clear()
{
    beginResetModel();
    Opened.clear();
    Filter.Clear();
    Tree.Clear();
    SortedSlots.clear();
    ViewRow.clear();
    endResetModel();
}

int32_t cMessageListModel::SlotBase(int32_t parentNode) const
{
    // Top-level rows start at slot 0; the children of node n start at its FirstChild slot.
    return parentNode < 0 ? 0 : Tree.Node(parentNode).FirstChild;
}

void cMessageListModel::ArrangeRows()
{
    // Starts from tree order, not from any earlier sort.
    SortedSlots = Tree.ChildSlots();
    ViewRow.assign(SortedSlots.size(), 0);
    SortSiblings();
}

// Sorting starts from the current order, so rows that tie under the new
// column keep the order of the previous one.
void cMessageListModel::SortSiblings()
{
    SortChildSlots(Tree, SortedSlots, SortCol, Order == Qt::DescendingOrder);
    auto numberBlock = [&](int32_t parentNode) {
        const int32_t* first = SortedSlots.data() + SlotBase(parentNode);
        // ViewRow becomes the inverse of each block: the node at slot first + row gets that row.
        for (int32_t row = 0; row < Tree.ChildCount(parentNode); ++row) ViewRow[size_t(first[row])] = row;
    };
    numberBlock(-1);
    // Leaves are skipped; they head no block.
    for (int32_t n = 0; n < Tree.NodeCount(); ++n)
        if (Tree.Node(n).ChildCount > 0) numberBlock(n);
}

void cMessageListModel::sort(int column, Qt::SortOrder order)
{
    // An out-of-range column leaves the order as it is.
    if (column < 0 || column >= ColumnCount) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int32_t> nodes;
    nodes.reserve(size_t(before.size()));
    // The node numbers are taken before sorting, since the rows are about to change.
    for (const QModelIndex& i : before) nodes.push_back(NodeOf(i));
    SortCol = column;
    Order = order;
    SortSiblings();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after << IndexOfNode(nodes[size_t(i)], before[i].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int32_t cMessageListModel::NodeOf(const QModelIndex& index) const
{
    // An invalid index stands for the invisible root, -1, which ChildCount and SlotBase treat as
    // the top level.
    return index.isValid() ? static_cast<int32_t>(index.internalId()) : -1;
}

QModelIndex cMessageListModel::IndexOfNode(int32_t node, int column) const
{
    if (node < 0) return {};
    // Reads ViewRow, so it must be called after any rearrangement.
    return createIndex(ViewRow[size_t(node)], column, quintptr(node));
}

cMessage* cMessageListModel::RowMessage(const QModelIndex& index) const
{
    const int32_t node = NodeOf(index);
    if (node < 0) return nullptr;
    const int32_t record = Tree.Node(node).Record;
    // Inserts an empty entry on first use and fills it; the message stays cached until the next
    // reset or Clear.
    cMessageRef& msg = Opened[record];
    if (!msg) msg = Tree.MakeMessage(node);
    return msg.get();
}

void cMessageListModel::VisitRowMessage(const QModelIndex& index,
                                        const std::function<void(cMessage&)>& visit) const
{
    const int32_t node = NodeOf(index);
    if (node < 0) return;
    const int32_t record = Tree.Node(node).Record;
    // An already opened message is visited as it is, so its unsynced changes count.
    if (cMessage* opened = OpenedMessage(record)) return visit(*opened);
    cMessageRef made = Tree.MakeMessage(node);
    visit(*made);
    // A use count above 1 means the visit kept a reference; the message is then cached so its
    // later changes reach the record through SyncRecord. Otherwise it is freed here.
    if (made->RefCount.load() > 1) Opened[record] = std::move(made);
}

cMessage* cMessageListModel::OpenedMessage(int32_t record) const
{
    const auto found = Opened.find(record);
    return found == Opened.end() ? nullptr : found->second.get();
}

void cMessageListModel::SyncOpened() const
{
    // Copies every opened message's flags into its record.
    for (const auto& [record, msg] : Opened) SyncRecord(record, *msg);
}

void cMessageListModel::SyncRecord(int32_t record, const cMessage& msg) const
{
    cHeaderRecord& row = Tree.MutableHeaders()->Record(record);
    row.Read = msg.Read;
    row.FromMe = msg.FromMe;
    row.HasAttachments = msg.HasAttachments;
    row.HasBody = msg.HasBody;
    row.IsHTML = msg.IsHTML;
    row.IndexOffset = msg.IndexOffset;  // an edited record moves
}

int32_t cMessageListModel::RecordOf(const QModelIndex& index) const
{
    const int32_t node = NodeOf(index);
    return node < 0 ? -1 : Tree.Node(node).Record;
}

const cHeaderRecord* cMessageListModel::RowHeader(const QModelIndex& index) const
{
    const int32_t record = RecordOf(index);
    if (record < 0) return nullptr;
    // Synced first so the returned record matches an opened message.
    if (const cMessage* msg = OpenedMessage(record)) SyncRecord(record, *msg);
    return &Tree.Headers().Record(record);
}

const cHeaderRecord& cMessageListModel::RowRecord(int32_t node) const { return Tree.Record(node); }

void cMessageListModel::SetRecordRead(int32_t record, uint8_t read)
{
    // Both are set: setting only the record would let the next SyncOpened copy the message's old
    // value back.
    Tree.MutableHeaders()->Record(record).Read = read;
    if (cMessage* msg = OpenedMessage(record)) msg->Read = read;
}

QModelIndex cMessageListModel::FindMessageRow(const cMessage* msg) const
{
    // Only a record made for a row can be one of the rows.
    int32_t record = -1;
    // A linear pass over Opened.
    for (const auto& [r, opened] : Opened)
        if (opened.get() == msg) record = r;
    if (record < 0) return {};
    // Each record has one row in either view: a straight pass over the
    // nodes finds it.
    for (int32_t node = 0; node < Tree.NodeCount(); ++node)
        if (Tree.Node(node).Record == record) return IndexOfNode(node, 0);
    return {};
}

QModelIndex cMessageListModel::FindMessageRow(const std::string& messageId) const
{
    const cHeaderTable& table = Tree.Headers();
    // A linear pass; the first node with that ID wins.
    for (int32_t node = 0; node < Tree.NodeCount(); ++node)
        if (table.MessageID(Tree.Node(node).Record) == messageId) return IndexOfNode(node, 0);
    return {};
}

void cMessageListModel::FillMessageRow(const QModelIndex& index)
{
    const int32_t node = NodeOf(index);
    if (node < 0) return;
    // Records are brought up to date before the view repaints the row.
    SyncOpened();
    emit dataChanged(IndexOfNode(node, 0), IndexOfNode(node, ColumnCount - 1));
}

void cMessageListModel::MessageRowsChanged()
{
    SyncOpened();
    // An empty list sends no signal; index(-1, ...) would be invalid.
    if (TopLevelCount() == 0) return;
    // A range wider than one cell makes the view repaint all it shows,
    // children included.
    emit dataChanged(index(0, 0), index(TopLevelCount() - 1, ColumnCount - 1),
                     {Qt::FontRole, Qt::DecorationRole});
}

int32_t cMessageListModel::NextNode(int32_t node) const
{
    const cMessageNode& own = Tree.Node(node);
    // Tree order visits a node's first displayed child next.
    if (own.ChildCount > 0) return SortedSlots[size_t(own.FirstChild)];
    for (;;) {
        const int32_t parentNode = Tree.Node(node).Parent;
        // The next sibling if there is one, otherwise the parent's next sibling, climbing up; past
        // the last top-level row the answer is -1.
        const int32_t row = ViewRow[size_t(node)] + 1;
        if (row < Tree.ChildCount(parentNode)) return SortedSlots[size_t(SlotBase(parentNode) + row)];
        if (parentNode < 0) return -1;
        node = parentNode;
    }
}

int32_t cMessageListModel::PreviousNode(int32_t node) const
{
    const int32_t parentNode = Tree.Node(node).Parent;
    const int32_t row = ViewRow[size_t(node)];
    // A first child goes to its parent; the first top-level row gives -1.
    if (row == 0) return parentNode;
    // The last row in tree order below the previous sibling.
    node = SortedSlots[size_t(SlotBase(parentNode) + row - 1)];
    for (const cMessageNode* n = &Tree.Node(node); n->ChildCount > 0; n = &Tree.Node(node))
        node = SortedSlots[size_t(n->FirstChild + n->ChildCount - 1)];
    return node;
}

QModelIndex cMessageListModel::NextInTreeOrder(const QModelIndex& index) const
{
    const int32_t node = NodeOf(index);
    return node < 0 ? QModelIndex() : IndexOfNode(NextNode(node), 0);
}

QModelIndex cMessageListModel::PreviousInTreeOrder(const QModelIndex& index) const
{
    const int32_t node = NodeOf(index);
    return node < 0 ? QModelIndex() : IndexOfNode(PreviousNode(node), 0);
}

QModelIndex cMessageListModel::FindInTreeOrder(const QModelIndex& from, bool forwards,
                                              const tJudge& judge) const
{
    SyncOpened();
    // An invalid starting index finds nothing.
    int32_t node = NodeOf(from);
    while (node >= 0) {
        node = forwards ? NextNode(node) : PreviousNode(node);
        if (node < 0) break;
        // The judge gets the record and whether the row is top-level.
        switch (judge(RowRecord(node), Tree.Node(node).Parent < 0)) {
        case eVerdict::Take: return IndexOfNode(node, 0);
        case eVerdict::Stop: return {};
        case eVerdict::Skip: break;
        }
    }
    return {};
}

QModelIndex cMessageListModel::ThreadRoot(const QModelIndex& index) const
{
    int32_t node = NodeOf(index);
    if (node < 0) return {};
    while (Tree.Node(node).Parent >= 0) node = Tree.Node(node).Parent;
    return IndexOfNode(node, 0);
}

void cMessageListModel::ForEachRecord(
    const std::function<void(int32_t record, const cHeaderRecord& row)>& visit) const
{
    SyncOpened();
    // Visits the whole list, rows hidden by the quick filter included.
    const cMessageTree& all = Filter.AllRows();
    for (int32_t n = 0; n < all.NodeCount(); ++n) visit(all.Node(n).Record, all.Record(n));
}

QModelIndex cMessageListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount) return {};
    if (parent.isValid() && parent.column() != 0) return {};
    const int32_t parentNode = NodeOf(parent);
    // A row past the parent's child count gives an invalid index.
    if (row >= Tree.ChildCount(parentNode)) return {};
    const int32_t node = SortedSlots[size_t(SlotBase(parentNode) + row)];
    return createIndex(row, column, quintptr(node));
}

QModelIndex cMessageListModel::parent(const QModelIndex& child) const
{
    const int32_t node = NodeOf(child);
    // A top-level row's parent -1 gives the invalid root index.
    return node < 0 ? QModelIndex() : IndexOfNode(Tree.Node(node).Parent, 0);
}

int cMessageListModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 carries children.
    if (parent.isValid() && parent.column() != 0) return 0;
    return Tree.ChildCount(NodeOf(parent));
}

int cMessageListModel::columnCount(const QModelIndex&) const { return ColumnCount; }

QVariant cMessageListModel::data(const QModelIndex& index, int role) const
{
    const int32_t node = NodeOf(index);
    if (node < 0) return {};
    const int32_t record = Tree.Node(node).Record;
    const cMessage* opened = OpenedMessage(record);
    const cHeaderTable& table = Tree.Headers();
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        // An opened message's fields come first, so its changes show before they are synced.
        case clnSubject: return DisplayText(opened ? opened->Subject : std::string(table.Subject(record)));
        case clnAuthor: return DisplayText(opened ? opened->FromName : std::string(table.FromName(record)));
        case clnDateTime:
            return QString::fromStdString(FormatShortDateLongTime(opened ? opened->Date : table.Record(record).Date));
        case clnSize: return QString::fromStdString(FormatSize(opened ? opened->Size : table.Record(record).Size));
        default: return {};
        }
    }
    const cHeaderRecord& row = table.Record(record);
    // Only read == 1 counts as read; any other value shows as unread.
    const uint8_t read = opened ? opened->Read : row.Read;
    if (role == Qt::DecorationRole && index.column() == clnSubject) {
        const int state = opened ? StateImage(*opened) : StateImage(row);
        // In the binary view the series' download state can replace the row's own image.
        return RowImages(read == 1, Binary ? SeriesImage(std::string(table.MessageID(record)), row.Incomplete, state)
                                           : state);
    }
    if (role == Qt::ToolTipRole && index.column() == clnSubject && Binary) {
        const std::string id(table.MessageID(record));
        // Only damaged series get a tooltip, listing their faults.
        if (SeriesState(id) == eSeriesState::Damaged) return DisplayText("Damaged download: " + SeriesFaults(id));
    }
    // Unread rows are bold only outside the binary view.
    if (role == Qt::FontRole && !Binary && read != 1) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role == Qt::TextAlignmentRole && index.column() == clnSize)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant cMessageListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= ColumnCount) return {};
    return QString::fromLatin1(ColumnCaptions[section]);
}

Qt::ItemFlags cMessageListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
