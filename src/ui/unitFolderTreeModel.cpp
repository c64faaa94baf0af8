/*
 * Presents the cFolderTree to Qt views as a one-column item model. Each QModelIndex carries its
 * cFolderNode pointer, with the row taken from node->Row. Rebuild resets the model and queues an
 * unread count for each newsgroup on a cUnreadCounter. Each count comes back as a queued call to
 * UnreadCounted, which accepts it only if its stamp is still the group's latest in PendingCounts.
 * NodeChanged and AddUnread drop or restart such pending jobs, so a stale count never overwrites a
 * newer one. AddNode and RemoveNode wrap the tree changes in Qt's insert and remove notifications.
 */
#include "ui/unitFolderTreeModel.h"

#include "store/unitUnreadCount.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitIcons.h"

#include <QFont>
#include <QIcon>

namespace {

int FolderImage(eFolderKind kind)
{
    switch (kind) {
    case fkRoot: return imgRoot;
    case fkLocalFolder: return imgLocalFolder;
    case fkServer: return imgServer;
    case fkNewsgroup: return imgGroup;
    }
    // A kind outside the switch gets -1.
    return -1;
}

}

cFolderTreeModel::cFolderTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

// The counter goes first: a count it hands over later finds no model.
cFolderTreeModel::~cFolderTreeModel() { Counter.reset(); }

void cFolderTreeModel::Rebuild()
{
    beginResetModel();
    BuildFolderTree(Tree_);
    // Clearing the map inside the reset means answers to jobs queued for the old tree find no
    // entry and are dropped.
    PendingCounts.clear();
    Tree_.ForEachNode([this](cFolderNode& node) {
        if (node.Info.Kind == fkNewsgroup) CountUnread(node.Info.Path);
    });
    endResetModel();
}

void cFolderTreeModel::CountUnread(const std::string& path)
{
    // The counter is created on the first count and its callback captures this, which is why the
    // destructor resets it first.
    if (!Counter) {
        // Each count comes back on the user-interface thread.
        Counter = std::make_unique<cUnreadCounter>([this](const std::string& counted, uint64_t stamp,
                                                          int32_t unread) {
            QMetaObject::invokeMethod(
                this, [this, counted, stamp, unread] { UnreadCounted(counted, stamp, unread); },
                Qt::QueuedConnection);
        });
    }
    // Each job gets a fresh stamp. If a group is queued with stamp 4 and then again with 7, the
    // answer carrying 4 is ignored and only 7 is taken.
    PendingCounts[path] = ++LastStamp;
    Counter->Queue(path, LastStamp);
}

// A count is taken only as the answer to the group's latest job: a count the
// window set since (NodeChanged) or records stored since (AddUnread) would be
// lost or taken twice.
void cFolderTreeModel::UnreadCounted(const std::string& path, uint64_t stamp, int32_t unread)
{
    const auto pending = PendingCounts.find(path);
    if (pending == PendingCounts.end() || pending->second != stamp) return;
    // The entry is erased so that a repeated answer with the same stamp is ignored.
    PendingCounts.erase(pending);
    // A group removed since the job was queued has no node, and its count is dropped.
    if (cFolderNode* node = Tree_.FindFolderNode(path)) {
        node->Info.UnreadCount = unread;
        NodeChanged(node);
    }
}

bool cFolderTreeModel::CountPending(const cFolderNode& node) const
{
    return PendingCounts.contains(node.Info.Path);
}

void cFolderTreeModel::NodeChanged(const cFolderNode* node)
{
    // Erasing the entry cancels any count in flight, so the window's value stands and the caption
    // shows its number again.
    if (node) PendingCounts.erase(node->Info.Path);
    const QModelIndex index = IndexOf(node);
    if (index.isValid()) emit dataChanged(index, index);
}

void cFolderTreeModel::AddUnread(cFolderNode* node, int32_t added)
{
    if (!node) return;
    node->Info.UnreadCount += added;
    const bool pending = CountPending(*node);
    const QModelIndex index = IndexOf(node);
    if (index.isValid()) emit dataChanged(index, index);
    // If a count was still pending, it is queued again with a new stamp, so the older job's answer
    // is dropped and the number stays hidden until the new count arrives. Otherwise the added
    // value simply adjusts the known count: 10 plus 3 shows 13.
    if (pending) CountUnread(node->Info.Path);
}

cFolderNode* cFolderTreeModel::AddNode(cFolderNode* parent, const std::string& path, eFolderKind kind)
{
    if (!parent) return nullptr;
    const int row = int(parent->Children.size());
    beginInsertRows(IndexOf(parent), row, row);
    cFolderNode* node = Tree_.AddFolderNode(parent, path, kind, nullptr);
    endInsertRows();
    return node;
}

void cFolderTreeModel::RemoveNode(cFolderNode* node)
{
    cFolderNode* parent = node ? node->Parent : nullptr;
    // A top-level node has no parent node and is left in place.
    if (!parent) return;
    const int row = node->Row;
    beginRemoveRows(IndexOf(parent), row, row);
    auto& siblings = parent->Children;
    siblings.erase(siblings.begin() + row);
    // Indexes take their row from node->Row, so each later sibling is renumbered after the erase;
    // erasing the unique_ptr frees the node's whole subtree.
    for (size_t i = size_t(row); i < siblings.size(); ++i) siblings[i]->Row = int(i);
    endRemoveRows();
}

// A group's unread count follows its name once known: "comp.lang.c (12)".
QString cFolderTreeModel::Caption(const cFolderNode& node) const
{
    const QString caption = DisplayText(node.Caption);
    // The number is shown only for a group with a positive count and no count pending; otherwise
    // the plain name is shown.
    if (node.Info.Kind != fkNewsgroup || node.Info.UnreadCount <= 0 || CountPending(node)) return caption;
    return caption + QStringLiteral(" (%1)").arg(node.Info.UnreadCount);
}

cFolderNode* cFolderTreeModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<cFolderNode*>(index.internalPointer()) : nullptr;
}

QModelIndex cFolderTreeModel::IndexOf(const cFolderNode* node) const
{
    // The row comes from node->Row, so it must match the node's position among its parent's
    // children.
    return node ? createIndex(node->Row, 0, const_cast<cFolderNode*>(node)) : QModelIndex();
}

const std::vector<std::unique_ptr<cFolderNode>>& cFolderTreeModel::ChildrenOf(
    const QModelIndex& parent) const
{
    const cFolderNode* node = NodeOf(parent);
    // An invalid parent stands for the top level of the tree.
    return node ? node->Children : Tree_.TopLevel();
}

QModelIndex cFolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only column 0 exists, and a parent index in any other column has no children.
    if (column != 0 || row < 0 || (parent.isValid() && parent.column() != 0)) return {};
    const auto& children = ChildrenOf(parent);
    if (size_t(row) >= children.size()) return {};
    return createIndex(row, 0, children[size_t(row)].get());
}

QModelIndex cFolderTreeModel::parent(const QModelIndex& child) const
{
    const cFolderNode* node = NodeOf(child);
    return node ? IndexOf(node->Parent) : QModelIndex();
}

int cFolderTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0) return 0;
    return int(ChildrenOf(parent).size());
}

int cFolderTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant cFolderTreeModel::data(const QModelIndex& index, int role) const
{
    const cFolderNode* node = NodeOf(index);
    if (!node) return {};
    switch (role) {
    case Qt::DisplayRole: return Caption(*node);
    case Qt::DecorationRole: return ImageIcon(FolderImage(node->Info.Kind));
    case Qt::FontRole: {
        // Only a positive unread count makes the text bold; otherwise the view's default font is
        // used.
        if (node->Info.UnreadCount <= 0) return {};
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    default: return {};
    }
}

QVariant cFolderTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral(" Name");
    return {};
}

Qt::ItemFlags cFolderTreeModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
