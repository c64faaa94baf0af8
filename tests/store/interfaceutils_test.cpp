#include "model/unitAppPaths.h"
#include "model/unitUtils.h"
#include "store/unitInterfaceUtils.h"
#include "support/RecordingPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <grp.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A fresh data directory per test, set as the process-wide one.
class DataDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tidora_layout_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Root = pattern;
        Data = Root / "data";
        SetAppPaths(Data.string());
        CreateDataDirectories(AppPaths());
    }
    void TearDown() override { fs::remove_all(Root); }

    fs::path News() const { return Data / "News"; }
    // A subscribed group: both halves of its store pair.
    void Subscribe(const std::string& account, const std::string& group)
    {
        WriteFile(News() / account / (group + ".mdx"), "");
        WriteFile(News() / account / (group + ".mwx"), "");
    }
    std::vector<std::string> Captions(const cFolderNode& parent) const
    {
        std::vector<std::string> captions;
        for (const auto& child : parent.Children) captions.push_back(child->Caption);
        return captions;
    }

    cScopedRecordingPlatform Platform;
    fs::path Root, Data;
};

// ---- Data directory

TEST_F(DataDirTest, ProgramDirectoryIsUsedOnlyWhenItHoldsTheData)
{
    const fs::path program = Root / "bin";
    const std::string user = (Root / "user").string();
    struct Case {
        const char* What;
        std::function<void()> Prepare;
        bool UsesProgramDir;
    } cases[] = {
        {"an empty program directory (a build tree)", [] {}, false},
        {"an Options.ini", [&] { WriteFile(program / "Options.ini", ""); }, true},
        {"a News folder", [&] { fs::create_directories(program / "News"); }, true},
        {"a portable marker", [&] { WriteFile(program / "portable", ""); }, true},
        {"a file named News is not the data", [&] { WriteFile(program / "News", ""); }, false},
    };
    for (const Case& c : cases) {
        fs::remove_all(program);
        fs::create_directories(program);
        c.Prepare();
        const std::string expected = c.UsesProgramDir ? program.string() + "/" : user + "/";
        EXPECT_EQ(ChooseDataDir(program.string(), user), expected) << c.What;
        EXPECT_EQ(ChooseDataDir(program.string() + "/", user + "/"), expected) << c.What;
    }
}

// Runs check in a child process without root's right to write anywhere
// (root gives it up for the user nobody) and gives its exit code.
int RunAsOrdinaryUser(const std::function<int()>& check)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(100);
        _exit(check());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(DataDirTest, ReadOnlyProgramDirectoryIsNeverTheDataDirectory)
{
    // The user nobody must reach the directories: the test's own is 0700.
    chmod(Root.c_str(), 0755);
    const fs::path readOnly = Root / "readonly", writable = Root / "writable";
    WriteFile(readOnly / "Options.ini", "");
    WriteFile(writable / "Options.ini", "");
    chmod(readOnly.c_str(), 0555);
    chmod(writable.c_str(), 0777);
    // The writable case shows the child could see the data at all.
    const int result = RunAsOrdinaryUser([&] {
        if (ChooseDataDir(readOnly.string(), "/u") != "/u/") return 1;
        if (ChooseDataDir(writable.string(), "/u") != writable.string() + "/") return 2;
        return 0;
    });
    EXPECT_EQ(result, 0) << "1: a read-only program directory was chosen; 2: a writable one was "
                            "not; 100: root could not give up its rights";
    chmod(readOnly.c_str(), 0755);
}

TEST_F(DataDirTest, TheDataTreeIsPrivateWhateverTheUmask)
{
    const fs::path data = Root / "home" / "Halbrek Tidora";
    fs::create_directories(data / "News");
    chmod((data / "News").c_str(), 0755);  // as an older version left it
    const mode_t old = umask(0);
    SetAppPaths(data.string());
    CreateDataDirectories(AppPaths());
    const std::string temp = NewTempFileName();
    umask(old);
    for (const fs::path& dir : {data, data / "News", data / "Temp", data / "Downloads"}) {
        struct stat st {};
        ASSERT_EQ(stat(dir.c_str(), &st), 0) << dir;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << dir;
    }
    struct stat st {};
    ASSERT_EQ(stat(temp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 0);
}

TEST_F(DataDirTest, TemporaryNamesAreNewFilesThatNeverReplaceOne)
{
    // A file planted under a name the generator could pick stays as it is;
    // every name handed out is a new empty file of its own.
    std::set<std::string> names;
    for (int i = 0; i < 200; ++i) {
        const std::string name = NewTempFileName();
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_EQ(name.rfind(AppPaths().TempDir + "Temp", 0), 0u) << name;
        WriteFile(name, "taken");
    }
    for (const std::string& name : names) EXPECT_EQ(ReadFile(name), "taken");
}

TEST_F(DataDirTest, CreatesTheMissingDataDirectoryAndItsThreeFolders)
{
    const fs::path user = Root / "home" / ".local" / "share" / "Halbrek Tidora";
    SetAppPaths(user.string());
    CreateDataDirectories(AppPaths());
    for (const char* dir : {"News", "Temp", "Downloads"}) EXPECT_TRUE(fs::is_directory(user / dir)) << dir;
}

TEST_F(DataDirTest, AFolderThatCannotBeCreatedDoesNotStopTheOthers)
{
    const fs::path data = Root / "blocked";
    WriteFile(data / "Temp", "a file where the folder should be");
    SetAppPaths(data.string());
    CreateDataDirectories(AppPaths());
    EXPECT_TRUE(fs::is_directory(data / "News"));
    EXPECT_TRUE(fs::is_directory(data / "Downloads"));
    EXPECT_EQ(ReadFile(data / "Temp"), "a file where the folder should be");
}

// ---- Paths and listings

TEST_F(DataDirTest, PathsOfAnAccount)
{
    const std::string news = News().string() + "/";
    EXPECT_EQ(AppPaths().NewsDir, news);
    EXPECT_EQ(ServerDir("My Server"), news + "My Server/");
    EXPECT_EQ(GroupStorePath("My Server", "alt.test"), news + "My Server/alt.test.mdx");
    EXPECT_EQ(GroupsListFile("My Server"), news + "My Server/Groups.txt");

    WriteFile(News() / "acc" / "Settings.ini", "[Server]\r\nPort=563\r\n");
    const auto settings = OpenServerSettings("acc");
    EXPECT_EQ(settings->Port(), 563);
    EXPECT_TRUE(settings->SetLastFetchedHeader("alt.test", 42));
    EXPECT_NE(ReadFile(News() / "acc" / "Settings.ini").find("LastFetchedHeader=42"), std::string::npos);
}

TEST_F(DataDirTest, ListServersGivesAccountDirectoriesInNameOrder)
{
    for (const char* account : {"zeta", "Alpha", "beta", "alpha"}) fs::create_directories(News() / account);
    WriteFile(News() / "Draft.mdx", "");
    WriteFile(News() / "notes.txt", "");
    fs::create_directory_symlink(Root / "nowhere", News() / "broken link");
    EXPECT_EQ(ListServers(), (cStringList{"Alpha", "alpha", "beta", "zeta"}));
}

TEST_F(DataDirTest, ListServersOfAMissingNewsDirectoryIsEmpty)
{
    fs::remove_all(News());
    EXPECT_TRUE(ListServers().empty());
}

TEST_F(DataDirTest, ListGroupsGivesIndexFilesWithoutTheirExtension)
{
    Subscribe("acc", "comp.lang.c");
    Subscribe("acc", "Alt.Test");
    Subscribe("acc", "alt.binaries.pictures.nature.sunsets.hd");
    Subscribe("acc", "alt.");
    WriteFile(News() / "acc" / "only.index.mdx", "");     // its body file is missing
    WriteFile(News() / "acc" / "only.body.mwx", "");      // no index: not subscribed
    WriteFile(News() / "acc" / "Upper.MDX", "");          // not our extension
    WriteFile(News() / "acc" / ".mdx", "");               // no group name at all
    fs::create_directories(News() / "acc" / "folder.mdx");
    fs::create_symlink(Root / "nowhere.mdx", News() / "acc" / "dangling.mdx");
    WriteFile(News() / "acc" / "Settings.ini", "");
    WriteFile(News() / "acc" / "Groups.txt", "alt.test\r\n");

    EXPECT_EQ(ListGroups("acc"), (cStringList{"alt.", "alt.binaries.pictures.nature.sunsets.hd",
                                              "Alt.Test", "comp.lang.c", "only.index"}));
    EXPECT_TRUE(ListGroups("nobody").empty());
}

// ---- Abbreviations

TEST(AbbreviateGroupName, FirstMatchingPatternInOrderIsAppliedOnce)
{
    struct Case {
        const char* Group;
        cAbbreviations Patterns;
        const char* Caption;
    } cases[] = {
        {"alt.binaries.test", {{"alt.binaries.", "a.b."}}, "a.b.test"},
        {"comp.lang.c", {{"comp.", "c."}, {"comp.lang.", "cl."}}, "c.lang.c"},
        {"comp.lang.c", {{"comp.lang.", "cl."}, {"comp.", "c."}}, "cl.c"},
        {"alt.binaries.test", {{"alt.binaries", "a.b"}, {"alt", "a"}}, "a.b.test"},
        {"alt.binaries.test", {{"alt", "a"}, {"alt.binaries", "a.b"}}, "a.binaries.test"},
        {"alt.alt.alt", {{"alt", "A"}}, "A.alt.alt"},
        {"rec.arts.alt", {{"alt", "A"}}, "rec.arts.A"},
        {"ALT.test", {{"alt.", "a."}}, "ALT.test"},
        {"misc.test", {{"alt.", "a."}}, "misc.test"},
        {"alt.test", {{"", "x"}, {"alt.", ""}}, "test"},
        {"alt.test", {}, "alt.test"},
    };
    for (const Case& c : cases) EXPECT_EQ(AbbreviateGroupName(c.Group, c.Patterns), c.Caption) << c.Group;
}

// ---- Folder tree

TEST_F(DataDirTest, EmptyDataDirectoryGivesRootAndTheThreeLocalFolders)
{
    cFolderTree tree;
    BuildFolderTree(tree);

    ASSERT_EQ(tree.TopLevel().size(), 1u);
    const cFolderNode& root = *tree.Root();
    EXPECT_EQ(root.Caption, "Halbrek Tidora");
    EXPECT_EQ(root.Info.Kind, fkRoot);
    EXPECT_EQ(root.Info.Path, AppPaths().NewsDir);
    EXPECT_TRUE(root.Expanded);
    EXPECT_EQ(Captions(root), (std::vector<std::string>{"Draft", "Unsent", "Sent"}));
    for (const auto& folder : root.Children) {
        EXPECT_EQ(folder->Info.Kind, fkLocalFolder);
        EXPECT_EQ(folder->Info.Path, AppPaths().NewsDir + folder->Caption + ".mdx");
        EXPECT_EQ(folder->Info.UnreadCount, 0);
        EXPECT_EQ(folder->Parent, &root);
        for (const char* ext : {".mdx", ".mwx"}) {
            const fs::path file = News() / (folder->Caption + ext);
            EXPECT_TRUE(fs::is_regular_file(file)) << file;
            EXPECT_EQ(fs::file_size(file), 0u) << file;
        }
    }
}

TEST_F(DataDirTest, ExistingLocalFolderStoresAreKeptAndAMissingHalfIsRecreated)
{
    WriteFile(News() / "Sent.mdx", "kept index");
    WriteFile(News() / "Sent.mwx", "kept bodies");
    WriteFile(News() / "Draft.mwx", "orphan body file");
    cFolderTree tree;
    BuildFolderTree(tree);
    EXPECT_EQ(ReadFile(News() / "Sent.mdx"), "kept index");
    EXPECT_EQ(ReadFile(News() / "Sent.mwx"), "kept bodies");
    // A missing index means the store is gone: the pair starts again empty.
    EXPECT_EQ(fs::file_size(News() / "Draft.mdx"), 0u);
    EXPECT_EQ(fs::file_size(News() / "Draft.mwx"), 0u);
}

TEST_F(DataDirTest, AccountsAndTheirGroupsFollowTheLocalFolders)
{
    Subscribe("news.example.com", "comp.lang.c");
    Subscribe("news.example.com", "alt.binaries.pictures.nature");
    Subscribe("news.example.com", "alt.test");
    WriteFile(News() / "news.example.com" / "Settings.ini",
              "[Server]\r\nServer=news.example.com\r\n"
              "[Abbreviations]\r\nalt.binaries.=a.b.\r\ncomp.=c.\r\ncomp.lang.=cl.\r\n");
    fs::create_directories(News() / "Empty Account");
    Subscribe("Another", "misc.test");  // no settings file: no patterns

    cFolderTree tree;
    BuildFolderTree(tree);
    const cFolderNode& root = *tree.Root();
    ASSERT_EQ(Captions(root), (std::vector<std::string>{"Draft", "Unsent", "Sent", "Another",
                                                        "Empty Account", "news.example.com"}));
    const cFolderNode& empty = *root.Children[4];
    EXPECT_EQ(empty.Info.Kind, fkServer);
    EXPECT_EQ(empty.Info.Path, ServerDir("Empty Account"));
    EXPECT_TRUE(empty.Children.empty());

    const cFolderNode& server = *root.Children[5];
    EXPECT_TRUE(server.Expanded);
    EXPECT_EQ(Captions(server), (std::vector<std::string>{"a.b.pictures.nature", "alt.test", "c.lang.c"}));
    const cFolderNode& group = *server.Children[0];
    EXPECT_EQ(group.Info.Kind, fkNewsgroup);
    EXPECT_EQ(group.Info.Name, "alt.binaries.pictures.nature");
    EXPECT_EQ(group.Info.Path, GroupStorePath("news.example.com", "alt.binaries.pictures.nature"));
    EXPECT_EQ(group.Row, 0);
    EXPECT_EQ(server.Children[2]->Row, 2);
    EXPECT_EQ(ServerNameOf(group), "news.example.com");
    EXPECT_EQ(GroupNameOf(group), "alt.binaries.pictures.nature");
    EXPECT_EQ(ServerNameOf(server), "news.example.com");
    EXPECT_EQ(GroupNameOf(server), "");
    EXPECT_EQ(ServerNameOf(*root.Children[0]), "");
    EXPECT_EQ(ServerNameOf(root), "");

    EXPECT_EQ(Captions(*root.Children[3]), (std::vector<std::string>{"misc.test"}));
    EXPECT_EQ(tree.FindFolderNode(GroupStorePath("news.example.com", "alt.test")), server.Children[1].get());
    EXPECT_EQ(tree.FindFolderNode(ServerDir("Another")), root.Children[3].get());
    EXPECT_EQ(tree.FindFolderNode(GroupStorePath("NEWS.example.com", "alt.test")), nullptr);
}

TEST_F(DataDirTest, RebuildingStartsFromAnEmptyTree)
{
    cFolderTree tree;
    BuildFolderTree(tree);
    Subscribe("acc", "alt.test");  // copied in by hand between two starts
    BuildFolderTree(tree);
    ASSERT_EQ(tree.TopLevel().size(), 1u);
    EXPECT_EQ(Captions(*tree.Root()), (std::vector<std::string>{"Draft", "Unsent", "Sent", "acc"}));
    EXPECT_EQ(Captions(*tree.Root()->Children[3]), (std::vector<std::string>{"alt.test"}));
}

// ---- stats.txt

TEST_F(DataDirTest, StatsLinesMarkTheirFoldersWhateverTheLetterCase)
{
    Subscribe("acc", "alt.test");
    Subscribe("acc", "alt.test2");
    Subscribe("other", "alt.test");
    WriteFile(Data / "stats.txt", "ACC/Alt.Test.MDX\r\nsent.mdx\nacc/gone.group.mdx\r\nacc\r\n");

    cFolderTree tree;
    BuildFolderTree(tree);
    std::vector<std::string> bold;
    tree.ForEachNode([&](cFolderNode& node) {
        if (node.Info.UnreadCount > 0) bold.push_back(ServerNameOf(node) + ":" + node.Caption);
    });
    // The line "acc" names a server, which never carries a mark.
    EXPECT_EQ(bold, (std::vector<std::string>{":Sent", "acc:alt.test"}));
}

TEST_F(DataDirTest, SaveWritesMarkedFoldersInTreeOrderAndDropsStaleLines)
{
    Subscribe("acc", "alt.test");
    Subscribe("acc", "comp.lang.c");
    WriteFile(Data / "stats.txt", "acc/vanished.mdx\r\n");
    cFolderTree tree;
    BuildFolderTree(tree);
    tree.FindFolderNode(GroupStorePath("acc", "comp.lang.c"))->Info.UnreadCount = 7;
    tree.FindFolderNode(AppPaths().NewsDir + "Draft.mdx")->Info.UnreadCount = 1;
    tree.Root()->Info.UnreadCount = 3;                         // not a store: never listed
    tree.FindFolderNode(ServerDir("acc"))->Info.UnreadCount = 2;  // neither

    ASSERT_TRUE(SaveUnreadStats(tree));
    EXPECT_EQ(ReadFile(Data / "stats.txt"), "Draft.mdx\r\nacc/comp.lang.c.mdx\r\n");

    cFolderTree again;
    BuildFolderTree(again);
    EXPECT_EQ(again.FindFolderNode(GroupStorePath("acc", "comp.lang.c"))->Info.UnreadCount, 1);
    EXPECT_EQ(again.FindFolderNode(GroupStorePath("acc", "alt.test"))->Info.UnreadCount, 0);

    again.ForEachNode([](cFolderNode& node) { node.Info.UnreadCount = 0; });
    ASSERT_TRUE(SaveUnreadStats(again));
    EXPECT_TRUE(fs::exists(Data / "stats.txt"));
    EXPECT_EQ(ReadFile(Data / "stats.txt"), "");
    EXPECT_TRUE(Platform.Platform.Messages().empty());
}

TEST_F(DataDirTest, StatsFileThatCannotBeWrittenIsReportedAndLeavesNoLitter)
{
    fs::create_directories(Data / "stats.txt");  // a folder stands where the file goes
    cFolderTree tree;
    BuildFolderTree(tree);
    tree.Root()->Children[0]->Info.UnreadCount = 1;

    EXPECT_FALSE(SaveUnreadStats(tree));
    const auto shown = Platform.Platform.Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text.rfind("In SaveUnreadStats (): '", 0), 0u) << shown[0].Text;
    EXPECT_TRUE(fs::is_directory(Data / "stats.txt"));
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(Data)) entries.push_back(entry.path().filename().string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"Downloads", "News", "Temp", "stats.txt"}));
}

}
