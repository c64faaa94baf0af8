#pragma once
// The folder tree as the view sees it: a thin item model over the core
// cFolderTree, one column " Name", each node's caption (a group's with its
// unread count), an icon by kind and bold text while the folder has unread
// articles. The model owns the tree, so the tree lives exactly as long as
// anything that can ask about it.

#include "store/unitInterfaceUtils.h"

#include <QAbstractItemModel>

class cFolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit cFolderTreeModel(QObject* parent = nullptr);

    cFolderTree& Tree() { return Tree_; }
    const cFolderTree& Tree() const { return Tree_; }

    // Builds the tree from the data directory anew, as one reset, with each
    // group's unread count read from its index file.
    void Rebuild();

    // The node's counts changed: redraw it (bold while it has unread).
    void NodeChanged(const cFolderNode* node);
    // Appends a node as the parent's last child (AddFolderNode, no
    // abbreviation until the next start).
    cFolderNode* AddNode(cFolderNode* parent, const std::string& path, eFolderKind kind);
    // Frees a node below the root with all its children.
    void RemoveNode(cFolderNode* node);

    cFolderNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const cFolderNode* node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const std::vector<std::unique_ptr<cFolderNode>>& ChildrenOf(const QModelIndex& parent) const;

    cFolderTree Tree_;
};
