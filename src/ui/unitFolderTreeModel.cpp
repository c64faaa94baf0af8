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
    return -1;
}

// A group's unread count follows its name: "comp.lang.c (12)".
QString Caption(const cFolderNode& node)
{
    const QString caption = DisplayText(node.Caption);
    if (node.Info.Kind != fkNewsgroup || node.Info.UnreadCount <= 0) return caption;
    return caption + QStringLiteral(" (%1)").arg(node.Info.UnreadCount);
}

// Each group starts with the unread count of its index file; from then on
// the window keeps it current. A local folder keeps the mark of "stats.txt".
void CountUnreadOfGroups(const cFolderTree& tree)
{
    tree.ForEachNode([](cFolderNode& node) {
        if (node.Info.Kind == fkNewsgroup) CountUnreadRecords(node.Info.Path, node.Info.UnreadCount);
    });
}

}

cFolderTreeModel::cFolderTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void cFolderTreeModel::Rebuild()
{
    beginResetModel();
    BuildFolderTree(Tree_);
    CountUnreadOfGroups(Tree_);
    endResetModel();
}

void cFolderTreeModel::NodeChanged(const cFolderNode* node)
{
    const QModelIndex index = IndexOf(node);
    if (index.isValid()) emit dataChanged(index, index);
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
    if (!parent) return;
    const int row = node->Row;
    beginRemoveRows(IndexOf(parent), row, row);
    auto& siblings = parent->Children;
    siblings.erase(siblings.begin() + row);
    for (size_t i = size_t(row); i < siblings.size(); ++i) siblings[i]->Row = int(i);
    endRemoveRows();
}

cFolderNode* cFolderTreeModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<cFolderNode*>(index.internalPointer()) : nullptr;
}

QModelIndex cFolderTreeModel::IndexOf(const cFolderNode* node) const
{
    return node ? createIndex(node->Row, 0, const_cast<cFolderNode*>(node)) : QModelIndex();
}

const std::vector<std::unique_ptr<cFolderNode>>& cFolderTreeModel::ChildrenOf(
    const QModelIndex& parent) const
{
    const cFolderNode* node = NodeOf(parent);
    return node ? node->Children : Tree_.TopLevel();
}

QModelIndex cFolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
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
