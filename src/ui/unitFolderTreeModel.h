#pragma once
// The folder tree as the view sees it: a thin item model over the core
// cFolderTree, one column " Name", each node's caption (a group's with its
// unread count), an icon by kind and bold text while the folder has unread
// articles. The model owns the tree, so the tree lives exactly as long as
// anything that can ask about it.
//
// Group counts are read from the index files on a thread of their own after
// each build; until its count arrives a group shows the mark "stats.txt"
// gave it, without a number. Counts the window sets in the meantime win: a
// count read before such a change is dropped.

#include "store/unitInterfaceUtils.h"

#include <QAbstractItemModel>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class cUnreadCounter;

class cFolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit cFolderTreeModel(QObject* parent = nullptr);
    ~cFolderTreeModel() override;

    cFolderTree& Tree() { return Tree_; }
    const cFolderTree& Tree() const { return Tree_; }

    // Builds the tree from the data directory anew, as one reset, and has
    // each group's unread count read from its index file.
    void Rebuild();

    // The window set the node's counts from what it listed (or changed them
    // by what it marked): redraw it (bold while it has unread).
    void NodeChanged(const cFolderNode* node);
    // New unread articles were stored for a group that is not on screen: a
    // count still to come is read again, as the one under way may miss them.
    void AddUnread(cFolderNode* node, int32_t added);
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
    void CountUnread(const std::string& path);
    void UnreadCounted(const std::string& path, uint64_t stamp, int32_t unread);
    bool CountPending(const cFolderNode& node) const;
    QString Caption(const cFolderNode& node) const;

    cFolderTree Tree_;
    // The groups whose count is still to come, by index path, each with the
    // stamp of its latest count job.
    std::unordered_map<std::string, uint64_t> PendingCounts;
    uint64_t LastStamp = 0;
    std::unique_ptr<cUnreadCounter> Counter;
};
