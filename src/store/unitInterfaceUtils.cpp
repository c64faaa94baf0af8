/*
 * Maps accounts and groups onto files under the data directory, chooses and creates that
 * directory, and builds the folder tree. The tree is a root, the three local folders, and one
 * server node per account directory with a node per group store. Unread marks survive restarts
 * through stats.txt: BuildFolderTree loads its lines as pending stats, and each store node takes
 * its matching line as it is added. SaveUnreadStats then rewrites the file from the nodes still
 * marked. Names from directory listings are sorted case-insensitively.
 */
#include "store/unitInterfaceUtils.h"

#include "config/unitSafeFileWrite.h"
#include "model/unitUtils.h"
#include "platform/unitPlatform.h"
#include "store/unitMailbox.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string IndexExtension = ".mdx";
const char* const LocalFolders[] = {"Draft", "Unsent", "Sent"};

// Only ASCII letters are folded; every other byte, including the bytes of multi-byte UTF-8,
// compares as it is.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameTextIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// Case-insensitive order; names differing only in case keep a fixed order.
bool LessIgnoringCase(const std::string& a, const std::string& b)
{
    const bool less = std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return LowerAscii(x) < LowerAscii(y); });
    if (less || !SameTextIgnoringCase(a, b)) return less;
    // Names equal but for case fall back to byte order, so "ABC" sorts before "abc" and the sort
    // gets a strict order.
    return a < b;
}

void SortIgnoringCase(cStringList& names) { std::sort(names.begin(), names.end(), LessIgnoringCase); }

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The file name of path without its directory and without ".mdx".
std::string GroupNameFromStorePath(const std::string& path)
{
    // With no delimiter, rfind gives npos and npos + 1 is 0, so a bare file name works too. A path
    // ending in "srv/comp.lang.c.mdx" gives "comp.lang.c".
    std::string name = path.substr(path.rfind(PathDelim) + 1);
    if (EndsWith(name, IndexExtension)) name.resize(name.size() - IndexExtension.size());
    return name;
}

// A folder's path as "stats.txt" holds it: relative to the "News" directory.
std::string StatsLineOf(const std::string& path)
{
    const std::string news = AppPaths().NewsDir;
    // A path outside NewsDir is kept whole. With NewsDir "/d/News/", the path "/d/News/Sent.mdx"
    // gives "Sent.mdx".
    return path.compare(0, news.size(), news) == 0 ? path.substr(news.size()) : path;
}

std::string CaptionOf(const cFolderNode& node, const cAbbreviations* patterns)
{
    const std::string& path = node.Info.Path;
    switch (node.Info.Kind) {
    case fkRoot: return "Halbrek Tidora";
    case fkLocalFolder: return GroupNameFromStorePath(path);
    case fkServer: {
        const std::string dir = RemoveBackslash(path);
        return dir.substr(dir.rfind(PathDelim) + 1);
    }
    case fkNewsgroup: return patterns ? AbbreviateGroupName(node.Info.Name, *patterns) : node.Info.Name;
    }
    return {};
}

void VisitSubtree(cFolderNode& node, const std::function<void(cFolderNode&)>& visit)
{
    visit(node);
    for (auto& child : node.Children) VisitSubtree(*child, visit);
}

void AddAccount(cFolderTree& tree, cFolderNode* root, const std::string& account)
{
    // patterns lives only for this call; AddFolderNode uses it at once to make each group's
    // caption.
    const cAbbreviations patterns = OpenServerSettings(account)->Abbreviations();
    cFolderNode* server = tree.AddFolderNode(root, ServerDir(account), fkServer, nullptr);
    for (const std::string& group : ListGroups(account))
        tree.AddFolderNode(server, GroupStorePath(account, group), fkNewsgroup, &patterns);
    server->Expanded = true;
}

}

// ---- Data directory

std::string ChooseDataDir(const std::string& programDir, const std::string& userDataDir)
{
    const std::string own = AddBackslash(programDir);
    const bool holdsData = FileExists(own + "Options.ini") || DirectoryExists(own + "News") ||
                           FileExists(own + "portable");
    // The program directory is used only when it already holds data or the portable marker and can
    // be written to; otherwise the per-user directory is used.
    if (!own.empty() && holdsData && access(own.c_str(), W_OK) == 0) return own;
    return AddBackslash(userDataDir);
}

namespace {
// Mode 0700 whatever the umask, also for a directory an older version made
// readable by others; one that is not ours is left alone.
void MakePrivateDirectory(const std::string& path)
{
    const std::string dir = RemoveBackslash(path);
    // The result is not checked, since the directory may already exist; lstat below shows what the
    // path is.
    mkdir(dir.c_str(), S_IRWXU);
    struct stat st {};
    // lstat does not follow links, so a link is not a directory here and is never chmodded. The
    // mask 07777 also covers the setuid, setgid and sticky bits.
    if (lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_mode & 07777) != S_IRWXU)
        chmod(dir.c_str(), S_IRWXU);
}
}  // namespace

void CreateDataDirectories(const cAppPaths& paths)
{
    std::error_code ignored;
    // The parents of the data directory are the user's; only the data
    // directory and what it holds are made private.
    fs::create_directories(fs::path(RemoveBackslash(paths.DataDir)).parent_path(), ignored);
    // mkdir makes one level only, so DataDir is made before the other directories in the list.
    for (const std::string& dir : {paths.DataDir, paths.NewsDir, paths.TempDir, paths.DownloadsDir})
        MakePrivateDirectory(dir);
}

// ---- Paths

std::string ServerDir(const std::string& account) { return AppPaths().NewsDir + account + PathDelim; }

std::string GroupStorePath(const std::string& account, const std::string& group)
{
    return ServerDir(account) + group + IndexExtension;
}

std::string GroupsListFile(const std::string& account) { return ServerDir(account) + "Groups.txt"; }

std::unique_ptr<cAccountSettings> OpenServerSettings(const std::string& account)
{
    return std::make_unique<cAccountSettings>(AccountSettingsFile(account));
}

cStringList ListServers()
{
    cStringList names;
    std::error_code error, ignored;
    for (fs::directory_iterator it(AppPaths().NewsDir, error), end; !error && it != end;
         it.increment(error)) {
        // A failed type check counts as not a directory, and an iteration error ends the listing
        // with the names found so far.
        if (it->is_directory(ignored)) names.push_back(it->path().filename().string());
    }
    SortIgnoringCase(names);
    return names;
}

cStringList ListGroups(const std::string& account)
{
    cStringList names;
    std::error_code error, ignored;
    for (fs::directory_iterator it(ServerDir(account), error), end; !error && it != end;
         it.increment(error)) {
        const std::string file = it->path().filename().string();
        // A bare ".mdx" would be a group without a name, which nothing can
        // tell apart from the account itself.
        if (file.size() > IndexExtension.size() && EndsWith(file, IndexExtension) && it->is_regular_file(ignored))
            names.push_back(GroupNameFromStorePath(file));
    }
    SortIgnoringCase(names);
    return names;
}

// ---- Abbreviations

std::string AbbreviateGroupName(const std::string& group, const cAbbreviations& patterns)
{
    // The first pattern in list order that occurs wins, and only its first occurrence is replaced.
    // Pattern "comp.lang" with short form "c.l" turns "comp.lang.c" into "c.l.c". An empty pattern
    // would match at position 0, so it is skipped.
    for (const cAbbreviation& a : patterns) {
        if (a.Pattern.empty()) continue;
        const size_t at = group.find(a.Pattern);
        if (at != std::string::npos)
            return group.substr(0, at) + a.ShortForm + group.substr(at + a.Pattern.size());
    }
    return group;
}

// ---- Folder tree

std::string ServerNameOf(const cFolderNode& node)
{
    if (node.Info.Kind == fkServer) return node.Caption;
    // The server name is the server node's caption, which is the account directory's name.
    if (node.Info.Kind == fkNewsgroup && node.Parent) return node.Parent->Caption;
    return {};
}

std::string GroupNameOf(const cFolderNode& node)
{
    return node.Info.Kind == fkNewsgroup ? node.Info.Name : std::string();
}

void cFolderTree::Clear() { TopLevel_.clear(); }

cFolderNode* cFolderTree::AddFolderNode(cFolderNode* parent, const std::string& path,
                                        eFolderKind kind, const cAbbreviations* patterns)
{
    auto& siblings = parent ? parent->Children : TopLevel_;
    auto node = std::make_unique<cFolderNode>();
    node->Parent = parent;
    node->Row = static_cast<int>(siblings.size());
    node->Info.Path = path;
    node->Info.Kind = kind;
    if (kind == fkNewsgroup) node->Info.Name = GroupNameFromStorePath(path);
    node->Caption = CaptionOf(*node, patterns);
    // UnreadCount 1 is only a mark taken from stats.txt, not a count.
    if ((kind == fkLocalFolder || kind == fkNewsgroup) && TakeStatsLine(path))
        node->Info.UnreadCount = 1;
    siblings.push_back(std::move(node));
    // Nodes are heap-allocated, so the returned pointer stays valid as the sibling vector grows.
    return siblings.back().get();
}

bool cFolderTree::TakeStatsLine(const std::string& path)
{
    const std::string line = StatsLineOf(path);
    const auto it = std::find_if(PendingStats.begin(), PendingStats.end(),
                                 [&](const std::string& s) { return SameTextIgnoringCase(s, line); });
    if (it == PendingStats.end()) return false;
    // Erasing the line lets each stats line mark at most one node: the first added node that
    // matches it case-insensitively.
    PendingStats.erase(it);
    return true;
}

cFolderNode* cFolderTree::FindFolderNode(const std::string& path) const
{
    cFolderNode* found = nullptr;
    // The walk does not stop early; found keeps the first node in preorder whose path matches
    // exactly, case included.
    ForEachNode([&](cFolderNode& node) {
        if (!found && node.Info.Path == path) found = &node;
    });
    return found;
}

void cFolderTree::ForEachNode(const std::function<void(cFolderNode&)>& visit) const
{
    for (auto& node : TopLevel_) VisitSubtree(*node, visit);
}

void BuildFolderTree(cFolderTree& tree)
{
    const std::string news = AppPaths().NewsDir;
    tree.Clear();
    // Loaded before the local folders, so that their marks survive a
    // restart as well as the newsgroups' do.
    tree.SetPendingStats(LoadUnreadStats());
    cFolderNode* root = tree.AddFolderNode(nullptr, news, fkRoot, nullptr);
    for (const char* name : LocalFolders) {
        const std::string path = news + name + IndexExtension;
        tree.AddFolderNode(root, path, fkLocalFolder, nullptr);
        // The node is added before the empty store is made, so it takes its stats line either way.
        if (!FileExists(path)) cMailbox::CreateEmptyMailbox(path);
    }
    root->Expanded = true;
    for (const std::string& account : ListServers()) AddAccount(tree, root, account);
    // This is called after every store node has been added and has taken its line.
    tree.DropPendingStats();
}

// ---- stats.txt

cStringList LoadUnreadStats()
{
    // A stats file that is missing or cannot be read marks nothing.
    const std::string path = AppPaths().StatsFile;
    if (!FileExists(path)) return {};
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return ListFromText(text.str());
}

bool SaveUnreadStats(const cFolderTree& tree)
{
    cStringList lines;
    tree.ForEachNode([&](cFolderNode& node) {
        const bool store = node.Info.Kind == fkLocalFolder || node.Info.Kind == fkNewsgroup;
        if (store && node.Info.UnreadCount > 0) lines.push_back(StatsLineOf(node.Info.Path));
    });
    std::string error;
    // The whole file is rewritten, so a store no longer marked drops out of it.
    if (WriteFileReplacing(AppPaths().StatsFile, ListText(lines), error)) return true;
    ShowFailure("SaveUnreadStats", error);
    return false;
}
