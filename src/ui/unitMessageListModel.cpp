#include "ui/unitMessageListModel.h"

#include "model/unitDateFormat.h"
#include "model/unitUtils.h"
#include "ui/unitDisplayText.h"
#include "ui/unitIcons.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace {

const char* const ColumnCaptions[] = {" Subject", " Author", " DateTime", " Size"};

// Byte by byte with ASCII letters folded to upper case; a text that is the
// start of the other comes first.
int CompareFolded(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The state image of a row: incomplete before attachment before from me.
int StateImage(const cMessage& msg)
{
    if (msg.Incomplete) return imgIncomplete;
    if (msg.HasAttachments) return imgAttachment;
    if (msg.FromMe) return imgFromMe;
    return -1;
}

// The row's read image with its state image beside it, drawn once per
// combination.
QPixmap RowImages(bool read, int state)
{
    static QPixmap cache[2][4];
    const int slot = state == imgIncomplete ? 1 : state == imgAttachment ? 2 : state == imgFromMe ? 3 : 0;
    QPixmap& pixmap = cache[read ? 1 : 0][slot];
    if (pixmap.isNull()) {
        const int side = cMessageListModel::ImageSide;
        pixmap = QPixmap(2 * side + 2, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.drawPixmap(0, 0, ImageIcon(read ? imgRead : imgUnread).pixmap(side, side));
        if (state >= 0) painter.drawPixmap(side + 2, 0, ImageIcon(state).pixmap(side, side));
    }
    return pixmap;
}

}

cMessageListModel::cMessageListModel(QObject* parent) : QAbstractItemModel(parent) {}

int cMessageListModel::CompareRows(const cMessage& a, const cMessage& b, int column)
{
    switch (column) {
    case clnSubject: return CompareFolded(a.Subject, b.Subject);
    case clnAuthor: return CompareFolded(a.FromName, b.FromName);
    case clnDateTime: return a.Date > b.Date ? 1 : (a.Date < b.Date ? -1 : 0);
    case clnSize: return a.Size > b.Size ? 1 : (a.Size < b.Size ? -1 : 0);
    default: return 0;
    }
}

void cMessageListModel::SetRows(cMessageTree&& tree, bool binaryView)
{
    beginResetModel();
    Tree = std::move(tree);
    tree.Clear();
    Binary = binaryView;
    ArrangeRows();
    endResetModel();
}

void cMessageListModel::Clear()
{
    beginResetModel();
    Tree.Clear();
    SortedSlots.clear();
    ViewRow.clear();
    endResetModel();
}

int32_t cMessageListModel::SlotBase(int32_t parentNode) const
{
    return parentNode < 0 ? 0 : Tree.Node(parentNode).FirstChild;
}

void cMessageListModel::ArrangeRows()
{
    const auto nodes = static_cast<size_t>(Tree.NodeCount());
    SortedSlots.assign(nodes, 0);
    ViewRow.assign(nodes, 0);
    // Every node sits in exactly one slot: the top block, then each node's
    // children block.
    for (int32_t r = 0; r < Tree.TopLevelCount(); ++r) SortedSlots[size_t(r)] = Tree.Child(-1, r);
    for (int32_t n = 0; n < Tree.NodeCount(); ++n) {
        const cMessageNode& node = Tree.Node(n);
        for (int32_t r = 0; r < node.ChildCount; ++r)
            SortedSlots[size_t(node.FirstChild + r)] = Tree.Child(n, r);
    }
    SortSiblings();
}

void cMessageListModel::SortSiblings()
{
    const bool down = Order == Qt::DescendingOrder;
    auto less = [&](int32_t x, int32_t y) {
        const int c = CompareRows(*Tree.Node(x).Msg, *Tree.Node(y).Msg, SortCol);
        return down ? c > 0 : c < 0;
    };
    auto sortBlock = [&](int32_t parentNode) {
        auto first = SortedSlots.begin() + SlotBase(parentNode);
        auto last = first + Tree.ChildCount(parentNode);
        std::stable_sort(first, last, less);
        for (auto it = first; it != last; ++it) ViewRow[size_t(*it)] = int32_t(it - first);
    };
    sortBlock(-1);
    for (int32_t n = 0; n < Tree.NodeCount(); ++n)
        if (Tree.Node(n).ChildCount > 0) sortBlock(n);
}

void cMessageListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int32_t> nodes;
    nodes.reserve(size_t(before.size()));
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
    return index.isValid() ? static_cast<int32_t>(index.internalId()) : -1;
}

QModelIndex cMessageListModel::IndexOfNode(int32_t node, int column) const
{
    if (node < 0) return {};
    return createIndex(ViewRow[size_t(node)], column, quintptr(node));
}

cMessage* cMessageListModel::RowMessage(const QModelIndex& index) const
{
    const int32_t node = NodeOf(index);
    return node < 0 ? nullptr : Tree.Node(node).Msg.get();
}

QModelIndex cMessageListModel::FindMessageRow(const cMessage* msg) const
{
    // Tree order: a row before its children, siblings in the shown order.
    std::vector<std::pair<int32_t, int32_t>> stack{{-1, 0}};
    while (!stack.empty()) {
        auto& [parentNode, row] = stack.back();
        if (row == Tree.ChildCount(parentNode)) {
            stack.pop_back();
            continue;
        }
        const int32_t node = SortedSlots[size_t(SlotBase(parentNode) + row++)];
        if (Tree.Node(node).Msg.get() == msg) return IndexOfNode(node, 0);
        if (Tree.Node(node).ChildCount > 0) stack.push_back({node, 0});
    }
    return {};
}

void cMessageListModel::FillMessageRow(const QModelIndex& index)
{
    const int32_t node = NodeOf(index);
    if (node < 0) return;
    emit dataChanged(IndexOfNode(node, 0), IndexOfNode(node, ColumnCount - 1));
}

QModelIndex cMessageListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount) return {};
    if (parent.isValid() && parent.column() != 0) return {};
    const int32_t parentNode = NodeOf(parent);
    if (row >= Tree.ChildCount(parentNode)) return {};
    const int32_t node = SortedSlots[size_t(SlotBase(parentNode) + row)];
    return createIndex(row, column, quintptr(node));
}

QModelIndex cMessageListModel::parent(const QModelIndex& child) const
{
    const int32_t node = NodeOf(child);
    return node < 0 ? QModelIndex() : IndexOfNode(Tree.Node(node).Parent, 0);
}

int cMessageListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0) return 0;
    return Tree.ChildCount(NodeOf(parent));
}

int cMessageListModel::columnCount(const QModelIndex&) const { return ColumnCount; }

QVariant cMessageListModel::data(const QModelIndex& index, int role) const
{
    const cMessage* msg = RowMessage(index);
    if (!msg) return {};
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case clnSubject: return DisplayText(msg->Subject);
        case clnAuthor: return DisplayText(msg->FromName);
        case clnDateTime: return QString::fromStdString(FormatShortDateLongTime(msg->Date));
        case clnSize: return QString::fromStdString(FormatSize(msg->Size));
        default: return {};
        }
    }
    if (role == Qt::DecorationRole && index.column() == clnSubject)
        return RowImages(msg->Read == 1, StateImage(*msg));
    if (role == Qt::FontRole && !Binary && msg->Read != 1) {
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
