// The operations both front ends share: unsubscribing in the safe order
// (the store to the trash first, the settings erased after; a refused move
// changes nothing) and compacting every store of the folder tree.

#include "StoreTestFixture.h"

#include "store/unitEditHolds.h"
#include "store/unitFolderOperations.h"

namespace {

using namespace storetest;

// Fixture that gives each test an account "srv" holding an empty store for alt.test and a settings
// file with two sections, alt.test and alt.other, so a test can tell which section an unsubscribe
// erased.
class FolderOperationsTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        fs::create_directories(ServerDir("srv"));
        GroupIndex = GroupStorePath("srv", "alt.test");
        ASSERT_TRUE(cMailbox::CreateEmptyMailbox(GroupIndex));
        auto settings = OpenServerSettings("srv");
        ASSERT_TRUE(settings->SetBinaryView("alt.test", true));
        ASSERT_TRUE(settings->SetLastFetchedHeader("alt.other", 7));
        // The settings are read back after both writes, so each case can restore the file and then
        // compare it byte for byte.
        SettingsBytes = ReadBytes(ServerDir("srv") + "Settings.ini");
    }
    bool SectionExists(const std::string& group) const
    {
        return OpenServerSettings("srv")->Ini().SectionExists(group);
    }

    std::string GroupIndex, SettingsBytes;
};

TEST_F(FolderOperationsTest, UnsubscribeTrashesTheStoreBeforeErasingTheSettings)
{
    // One row per way the trash can answer. Problem is a prefix the result's problem must start
    // with, and an empty Problem means no problem at all.
    struct cCase {
        const char* Name;
        bool TrashWorks;
        bool RefuseBody;
        bool Unsubscribed;
        size_t Moves;       // trash requests made: the index, then the body
        bool SettingsKept;  // the settings file as it was
        const char* Problem;
    } cases[] = {
        {"all moves", true, false, true, 2, false, ""},
        {"index refused", false, false, false, 1, true, "The store of alt.test could not be moved"},
        {"body refused", true, true, true, 2, true, "The body file "},
    };
    // Each case starts from the same point: an empty trash log, the trash behaviour for that row,
    // and the settings file rewritten from the saved bytes. In "index refused" the first request
    // fails, so the body is never asked for and nothing is erased. In "body refused" the index
    // moves, so the group counts as unsubscribed, yet the settings stay and the problem names the
    // body file.
    for (const cCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Platform.Platform.Trashed.clear();
        Platform.Platform.TrashWorks = c.TrashWorks;
        Platform.Platform.TrashRefuses = c.RefuseBody ? std::vector<std::string>{BodyFileName(GroupIndex)}
                                                      : std::vector<std::string>{};
        WriteBytes(ServerDir("srv") + "Settings.ini", SettingsBytes);

        const cUnsubscribeResult result = UnsubscribeGroup("srv", "alt.test");
        EXPECT_EQ(result.Unsubscribed, c.Unsubscribed);
        // rfind(prefix, 0) == 0 checks that the problem starts with the prefix. An empty prefix
        // always passes, so the next line separately requires an empty problem exactly when the
        // row expects none.
        EXPECT_EQ(result.Problem.rfind(c.Problem, 0), 0u) << result.Problem;
        EXPECT_EQ(result.Problem.empty(), std::string(c.Problem).empty());
        const std::vector<std::string> moves{GroupIndex, BodyFileName(GroupIndex)};
        // The trash log must hold the first Moves entries of index-then-body, e.g. only the index
        // when the index was refused.
        EXPECT_EQ(Platform.Platform.Trashed, std::vector<std::string>(moves.begin(), moves.begin() + c.Moves));
        EXPECT_EQ(ReadBytes(ServerDir("srv") + "Settings.ini") == SettingsBytes, c.SettingsKept);
        EXPECT_EQ(SectionExists("alt.test"), c.SettingsKept);
        // The other group's section survives every case.
        EXPECT_TRUE(SectionExists("alt.other"));
    }
}

TEST_F(FolderOperationsTest, UnsubscribeRefusesANameThatLeadsOutOfTheAccount)
{
    // Names that climb out ("../srv/alt.test", ".."), are empty, or hold a slash are each refused
    // with a problem.
    for (const char* group : {"../srv/alt.test", "", "..", "a/b"}) {
        const cUnsubscribeResult result = UnsubscribeGroup("srv", group);
        EXPECT_FALSE(result.Unsubscribed) << group;
        EXPECT_FALSE(result.Problem.empty()) << group;
    }
    // An account named ".." is refused as well. None of these calls asked the trash for anything
    // or changed the settings file.
    EXPECT_FALSE(UnsubscribeGroup("..", "alt.test").Unsubscribed);
    EXPECT_TRUE(Platform.Platform.Trashed.empty());
    EXPECT_EQ(ReadBytes(ServerDir("srv") + "Settings.ini"), SettingsBytes);
}

// Three stores with an erased record each, the middle one damaged: the walk
// compacts the first, stops at the second and names it, leaves the third.
TEST_F(FolderOperationsTest, CompactAllStopsAtTheFirstFailureAndNamesIt)
{
    // Each store is created, loaded, given two records and has one of them erased, so compacting
    // it has space to reclaim.
    std::vector<std::string> paths;
    for (const char* name : {"one", "two", "three"}) {
        paths.push_back((Root / (std::string(name) + ".mdx")).string());
        auto store = std::make_unique<cMailbox>();
        ASSERT_TRUE(cMailbox::CreateEmptyMailbox(paths.back()));
        ASSERT_TRUE(store->LoadFile(paths.back()));
        cMessageRef kept = HeaderRecord("kept", 1), erased = HeaderRecord("erased", 2);
        ASSERT_TRUE(store->AddMessage(kept.get()));
        ASSERT_TRUE(store->AddMessage(erased.get()));
        ASSERT_TRUE(store->EraseMessage(erased.get()));
    }
    // Appending "garbage" damages the second store. The bytes of the first and third are saved to
    // tell which files were rewritten.
    WriteBytes(paths[1], ReadBytes(paths[1]) + "garbage");
    const std::string first = ReadBytes(paths[0]), third = ReadBytes(paths[2]);

    // The damaged store sits under a server node, between two local folders, so the walk has to
    // reach a nested node in order.
    cFolderTree tree;
    cFolderNode* root = tree.AddFolderNode(nullptr, Root.string() + "/", fkRoot, nullptr);
    tree.AddFolderNode(root, paths[0], fkLocalFolder, nullptr);
    cFolderNode* server = tree.AddFolderNode(root, ServerDir("srv"), fkServer, nullptr);
    tree.AddFolderNode(server, paths[1], fkNewsgroup, nullptr);
    tree.AddFolderNode(root, paths[2], fkLocalFolder, nullptr);

    std::vector<std::string> started, compacted;
    cCompactProgress progress;
    progress.Starting = [&](const std::string& path) { started.push_back(path); };
    progress.Compacted = [&](const std::string& path) { compacted.push_back(path); };
    // The walk returns the path it stopped at. Starting was called for the first two stores,
    // Compacted only for the first, and the third file is untouched.
    EXPECT_EQ(CompactAllStores(tree, progress), paths[1]);
    EXPECT_EQ(started, std::vector<std::string>({paths[0], paths[1]}));
    EXPECT_EQ(compacted, std::vector<std::string>{paths[0]});
    EXPECT_LT(ReadBytes(paths[0]).size(), first.size());
    EXPECT_EQ(ReadBytes(paths[2]), third);
    ASSERT_EQ(Reports().size(), 1u);  // the damaged store's own report

    // Cutting the 7 bytes of "garbage" makes the second store whole again. A walk without progress
    // callbacks then returns an empty string and shrinks the third store.
    WriteBytes(paths[1], ReadBytes(paths[1]).substr(0, ReadBytes(paths[1]).size() - 7));
    EXPECT_EQ(CompactAllStores(tree), "");
    EXPECT_LT(ReadBytes(paths[2]).size(), third.size());
}

// A compose window holds "Unsent": Compact all leaves that store alone,
// says so naming the folder, and compacts the others.
TEST_F(FolderOperationsTest, CompactAllLeavesAStoreHeldByAComposeWindow)
{
    std::vector<std::string> paths, before;
    cFolderTree tree;
    cFolderNode* root = tree.AddFolderNode(nullptr, Root.string() + "/", fkRoot, nullptr);
    for (const char* name : {"Draft", "Unsent", "Sent"}) {
        paths.push_back((Root / (std::string(name) + ".mdx")).string());
        cMailbox store;
        ASSERT_TRUE(cMailbox::CreateEmptyMailbox(paths.back()));
        ASSERT_TRUE(store.LoadFile(paths.back()));
        cMessageRef kept = HeaderRecord("kept", 1), erased = HeaderRecord("erased", 2);
        ASSERT_TRUE(store.AddMessage(kept.get()));
        ASSERT_TRUE(store.AddMessage(erased.get()));
        ASSERT_TRUE(store.EraseMessage(erased.get()));
        before.push_back(ReadBytes(paths.back()));
        tree.AddFolderNode(root, paths.back(), fkLocalFolder, nullptr);
    }
    {
        // While this hold on "Unsent" lives, the walk skips that store, reports it once by folder
        // name and still compacts Draft and Sent. The returned path is the held store's.
        cStoreEditHold window(paths[1]);
        std::vector<std::string> compacted;
        cCompactProgress progress;
        progress.Compacted = [&](const std::string& path) { compacted.push_back(path); };
        EXPECT_EQ(CompactAllStores(tree, progress), paths[1]);
        EXPECT_EQ(compacted, (std::vector<std::string>{paths[0], paths[2]}));
        EXPECT_EQ(ReadBytes(paths[1]), before[1]);
        EXPECT_LT(ReadBytes(paths[2]).size(), before[2].size());
        EXPECT_EQ(Reports(), std::vector<std::string>{"In cMailbox.CompactMailbox (): 'The folder \"Unsent\" "
                                                      "is open in a compose window; close the window to "
                                                      "compact it'"});
    }
    // Once the hold ends at the closing brace above, the same walk succeeds and Unsent shrinks.
    EXPECT_EQ(CompactAllStores(tree), "");
    EXPECT_LT(ReadBytes(paths[1]).size(), before[1].size());
}

}  // namespace
