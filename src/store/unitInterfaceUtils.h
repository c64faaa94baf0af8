#pragma once
// The data directory and its layout, and the folder tree of the main window
// as core data: one root, the three local folders, one node per server
// account and one per subscribed newsgroup. The window shows this tree; it
// never reads the directories itself.
//
// On disk, under the data directory: "News/" holds Draft, Unsent and Sent
// (store pairs) and one directory per account; an account directory holds
// "Settings.ini", "Groups.txt" and one store pair per subscribed group.
// A group is subscribed exactly when its ".mdx" file exists.

#include "config/unitAccountSettings.h"
#include "model/unitAppPaths.h"
#include "model/unitStringList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// ---- Data directory

// The directory the program keeps its data in. The program's own directory
// when it is writable and holds the data already ("Options.ini" or "News")
// or a file named "portable"; otherwise the per-user data directory, so a
// program run from a build tree never leaves data where a clean build would
// delete it. Both arguments and the result end with '/'.
std::string ChooseDataDir(const std::string& programDir, const std::string& userDataDir);

// Creates the data directory itself when missing, then "News", "Temp" and
// "Downloads" in it. Failures are ignored: later operations on these
// directories report their own.
void CreateDataDirectories(const cAppPaths& paths);

// ---- Paths of an account and its groups (all under AppPaths().NewsDir)

std::string ServerDir(const std::string& account);
std::string GroupStorePath(const std::string& account, const std::string& group);
std::string GroupsListFile(const std::string& account);
// The account's "Settings.ini", open for reading and writing.
std::unique_ptr<cAccountSettings> OpenServerSettings(const std::string& account);

// The account directories under "News", sorted by name without regard to
// letter case, so the tree keeps one order from start to start.
cStringList ListServers();
// The subscribed groups of an account: its ".mdx" files without the
// extension, sorted without regard to letter case.
cStringList ListGroups(const std::string& account);

// ---- Group name abbreviations

// The first pattern (in list order) that occurs in the group name has its
// first occurrence replaced by its short form; only one pattern is ever applied.
std::string AbbreviateGroupName(const std::string& group, const cAbbreviations& patterns);

// ---- Folder tree

enum eFolderKind : uint8_t {
    fkRoot = 0,
    fkLocalFolder = 1,
    fkServer = 2,
    fkNewsgroup = 3,
};

struct cFolderNodeInfo {
    // Root: the "News" directory; local folder and newsgroup: its ".mdx"
    // file; server: the account directory.
    std::string Path;
    // Newsgroup nodes: the group name, not abbreviated; empty otherwise.
    std::string Name;
    int32_t MessageCount = 0;
    // Above 0 draws the node in bold.
    int32_t UnreadCount = 0;
    eFolderKind Kind = fkRoot;
};

// A node knows its parent and its row among its siblings, so a view can
// find both at once.
struct cFolderNode {
    cFolderNodeInfo Info;
    std::string Caption;
    bool Expanded = false;
    cFolderNode* Parent = nullptr;
    int Row = 0;
    std::vector<std::unique_ptr<cFolderNode>> Children;
};

// Tasks and commands name a folder by its server and its group: a server
// node's caption (a newsgroup's parent's), and a newsgroup's Name.
std::string ServerNameOf(const cFolderNode& node);
std::string GroupNameOf(const cFolderNode& node);

class cFolderTree {
public:
    const std::vector<std::unique_ptr<cFolderNode>>& TopLevel() const { return TopLevel_; }
    cFolderNode* Root() const { return TopLevel_.empty() ? nullptr : TopLevel_.front().get(); }

    void Clear();
    // Appends a node as the parent's last child (top level without a parent)
    // with both counts 0. A newsgroup node takes the group name from the
    // file name of path and its caption abbreviated by patterns. While a
    // build has "stats.txt" loaded, a local folder or newsgroup listed there
    // comes up with UnreadCount 1.
    cFolderNode* AddFolderNode(cFolderNode* parent, const std::string& path, eFolderKind kind,
                               const cAbbreviations* patterns);
    // The first node in tree order whose Path equals path exactly.
    cFolderNode* FindFolderNode(const std::string& path) const;
    // Depth first, parent before children.
    void ForEachNode(const std::function<void(cFolderNode&)>& visit) const;

    // The stats lines consulted by AddFolderNode while the tree is built.
    void SetPendingStats(cStringList lines) { PendingStats = std::move(lines); }
    void DropPendingStats() { PendingStats.clear(); }

private:
    bool TakeStatsLine(const std::string& path);

    std::vector<std::unique_ptr<cFolderNode>> TopLevel_;
    cStringList PendingStats;
};

// Builds the whole tree from the data directory: the root, the local
// folders (an empty pair is created for a missing one), every account with
// its groups. The root and the accounts come up expanded.
void BuildFolderTree(cFolderTree& tree);

// The lines of "stats.txt" (none when it does not exist): folders, relative
// to "News/", that had unread articles at the last close.
cStringList LoadUnreadStats();
// Rewrites "stats.txt" with every local folder and newsgroup whose
// UnreadCount is above 0, in tree order; reports a failure and returns false.
bool SaveUnreadStats(const cFolderTree& tree);
