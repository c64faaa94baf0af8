// "Body text contains" over the stored bodies of a store: what it finds
// (blind to the case of letters, accented ones too), what it never looks
// at, stopping on request, and a damaged body file.

#include "StoreTestFixture.h"

#include "store/unitBodySearch.h"
#include "store/unitFoldedText.h"

#include <atomic>

namespace {

using namespace storetest;

class BodySearchTest : public StoreFixture {
protected:
    // Stores a header-only record and one with the given body lines.
    void AddArticle(int32_t number, const cStringList& body)
    {
        cMessageRef msg = body.empty() ? HeaderRecord("subject", number) : BodyRecord("subject", number);
        if (!body.empty()) *msg->Body = body;
        ASSERT_TRUE(Store->AddMessage(msg.get()));
    }
    std::vector<std::string> FoundIds(const std::string& text)
    {
        std::atomic<bool> stop{false};
        cBodySearchResult result;
        EXPECT_TRUE(SearchStoredBodies(*Store, text, stop, nullptr, result)) << result.Error;
        std::vector<std::string> ids;
        for (const cBodyMatch& m : result.Matches) ids.push_back(m.MessageID);
        return ids;
    }
};

TEST_F(BodySearchTest, FindsTheTextInStoredBodiesWhateverTheCaseOfItsLetters)
{
    OpenNewStore();
    AddArticle(1, {"Der Kühlschrank ist LEER", "zweite Zeile"});
    AddArticle(2, {"nothing here", "a zebra in the middle"});
    AddArticle(3, {});  // no stored body: never looked at
    AddArticle(4, {"ЗДРАВСТВУЙ, мир", "Œuvre complète"});

    using Ids = std::vector<std::string>;
    EXPECT_EQ(FoundIds("kühlschrank ist leer"), Ids{"<1@example.org>"});
    EXPECT_EQ(FoundIds("KÜHL"), Ids{"<1@example.org>"});
    EXPECT_EQ(FoundIds("ZEBRA"), Ids{"<2@example.org>"});
    EXPECT_EQ(FoundIds("здравствуй"), Ids{"<4@example.org>"});
    EXPECT_EQ(FoundIds("œuvre COMPLÈTE"), Ids{"<4@example.org>"});
    // The header-only record's subject is not its body; a text across two
    // lines is not in either; an empty text finds nothing.
    EXPECT_EQ(FoundIds("subject"), Ids{});
    EXPECT_EQ(FoundIds("leer zweite"), Ids{});
    EXPECT_EQ(FoundIds(""), Ids{});
    // "e" is not "é": only the case of a letter is ignored.
    EXPECT_EQ(FoundIds("complete"), Ids{});
    EXPECT_TRUE(Reports().empty());
}

TEST_F(BodySearchTest, AMatchNamesItsRecordAndOnlyStoredBodiesCount)
{
    OpenNewStore();
    AddArticle(1, {});
    AddArticle(2, {"needle"});
    cMessageList list = List();
    std::atomic<bool> stop{false};
    cBodySearchResult result;
    ASSERT_TRUE(SearchStoredBodies(*Store, "Needle", stop, nullptr, result));
    ASSERT_EQ(result.Matches.size(), 1u);
    EXPECT_EQ(result.Matches[0].IndexOffset, list[1]->IndexOffset);
    EXPECT_EQ(result.BodiesTotal, 1);
    EXPECT_EQ(result.BodiesSearched, 1);
}

TEST_F(BodySearchTest, AStopRequestEndsTheSearchBeforeTheNextBody)
{
    OpenNewStore();
    for (int32_t n = 1; n <= 50; ++n) AddArticle(n, {"line with the word needle"});
    std::atomic<bool> stop{true};  // asked before the first body is read
    cBodySearchResult result;
    std::vector<std::pair<int32_t, int32_t>> told;
    auto progress = [&](int32_t searched, int32_t total) { told.emplace_back(searched, total); };
    EXPECT_TRUE(SearchStoredBodies(*Store, "needle", stop, progress, result));
    EXPECT_TRUE(result.Stopped);
    EXPECT_EQ(result.BodiesSearched, 0);
    EXPECT_EQ(result.BodiesTotal, 50);
    EXPECT_TRUE(result.Matches.empty());
    // The last report says where it stopped.
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), std::make_pair(0, 50));
}

TEST_F(BodySearchTest, AnUnreadableBodyIsNamedAndTheOthersAreStillSearched)
{
    OpenNewStore();
    AddArticle(1, {"needle one"});
    AddArticle(2, {"needle two"});
    cMessageList list = List();
    // Cut the body file inside the second body block.
    fs::resize_file(Body, static_cast<uintmax_t>(list[1]->BodyOffset + 2));
    ReopenStore();
    std::atomic<bool> stop{false};
    cBodySearchResult result;
    EXPECT_FALSE(SearchStoredBodies(*Store, "NEEDLE", stop, nullptr, result));
    EXPECT_NE(result.Error.find("runs past the end of the body file"), std::string::npos) << result.Error;
    ASSERT_EQ(result.Matches.size(), 1u);
    EXPECT_EQ(result.Matches[0].MessageID, "<1@example.org>");
    EXPECT_TRUE(Reports().empty());  // a worker never shows a message box
}

TEST(FoldedText, FoldsCapitalsOfTheCommonScriptsAndKeepsEverythingElse)
{
    const std::pair<std::string, std::string> cases[] = {
        {"ABC xyz 123", "abc xyz 123"},
        {"ÀÉÎÕÜ Þ ×", "àéîõü þ ×"},        // the multiplication sign stays
        {"ŁÓDŹ ŽŠČ Ÿ", "łódź žšč ÿ"},      // Latin Extended-A, both parities
        {"ΑΒΓΔ ΣΩ", "αβγδ σω"},
        {"ЁЖИК Ў", "ёжик ў"},
        {"\xC3" "A \xFF", "\xC3" "a \xFF"},  // bytes that are not UTF-8 stay
        {"日本 €", "日本 €"},
    };
    for (const auto& [text, folded] : cases) EXPECT_EQ(Folded(text), folded) << text;
}

}  // namespace
