// The groups list in memory and its quick search: the words of a search
// text, the search against a plain scan of random names, and a list file
// that cannot be read.

#include "StoreTestFixture.h"

#include "store/unitGroupFilter.h"

#include <random>

namespace {

using namespace storetest;

// Copies every name out of cGroupNames by index as std::string, so whole lists can be compared
// with EXPECT_EQ.
std::vector<std::string> Names(const cGroupNames& names)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < names.size(); ++i) out.emplace_back(names[i]);
    return out;
}

// Runs the search for a text and maps the returned indexes back to names, in the order
// FilterGroups gives them.
std::vector<std::string> Found(const cGroupNames& names, const std::string& search)
{
    std::vector<std::string> out;
    for (uint32_t i : FilterGroups(names, SearchWords(search))) out.emplace_back(names[i]);
    return out;
}

// What the search must find, by the plainest scan there is.
std::vector<uint32_t> PlainScan(const std::vector<std::string>& names, const std::vector<std::string>& words)
{
    // A name is found when every word is non-empty and occurs in it as a case-sensitive substring.
    // Any empty word therefore finds nothing, while an empty word list finds every name.
    std::vector<uint32_t> found;
    for (uint32_t i = 0; i < names.size(); ++i) {
        bool all = true;
        for (const std::string& w : words) all = all && !w.empty() && names[i].find(w) != std::string::npos;
        if (all) found.push_back(i);
    }
    return found;
}

TEST(GroupNames, LinesInFileOrderWithoutEmptyOnes)
{
    cGroupNames names;
    // CRLF, a lone CR and a lone LF each end a line, and the empty lines before "misc.misc" are
    // dropped.
    names.SetText("alt.test\r\ncomp.lang.c\rde.talk\n\r\n\nmisc.misc");
    EXPECT_EQ(Names(names), (std::vector<std::string>{"alt.test", "comp.lang.c", "de.talk", "misc.misc"}));
    names.SetText("");
    EXPECT_TRUE(names.empty());
}

TEST(GroupFilter, SearchTextsAndWhatTheyFind)
{
    cGroupNames names;
    names.SetText("alt.binaries.pictures\r\nalt.test\r\nrec.pictures.alt\r\ncomp.Pictures.alt\r\n"
                  "abc\r\ndef\r\n");
    // " alt" splits into "" and "alt", because a leading space yields an empty first word, and
    // that empty word finds nothing. "Pictures" finds only the capitalised name, so case matters.
    const struct {
        const char* Search;
        std::vector<std::string> Words;
        std::vector<std::string> Found;
    } cases[] = {
        {"alt pictures", {"alt", "pictures"}, {"alt.binaries.pictures", "rec.pictures.alt"}},
        {"pictures alt", {"pictures", "alt"}, {"alt.binaries.pictures", "rec.pictures.alt"}},
        {"alt ", {"alt"}, {"alt.binaries.pictures", "alt.test", "rec.pictures.alt", "comp.Pictures.alt"}},
        {" alt", {"", "alt"}, {}},
        {"alt  pictures", {"alt", "", "pictures"}, {}},
        {" ", {""}, {}},
        {"Pictures", {"Pictures"}, {"comp.Pictures.alt"}},
        // Names do not run into each other: "abc" then "def" hold no "cd".
        {"cd", {"cd"}, {}},
        {"test alt.test", {"test", "alt.test"}, {"alt.test"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Search);
        EXPECT_EQ(SearchWords(c.Search), c.Words);
        EXPECT_EQ(Found(names, c.Search), c.Found);
    }
    // No words find every name, and a word holding a line break finds none.
    EXPECT_EQ(FilterGroups(names, {}).size(), names.size());
    EXPECT_TRUE(FilterGroups(names, {"c\nd"}).empty());
}

TEST(GroupFilter, AgreesWithAPlainScanOnRandomNames)
{
    // The fixed seed repeats the same names and words on every run. Four letters including '.'
    // make overlapping matches frequent.
    std::mt19937 random(11);
    const std::string letters = "abc.";
    auto randomText = [&](size_t minLength, size_t maxLength) {
        std::string text(std::uniform_int_distribution<size_t>(minLength, maxLength)(random), ' ');
        for (char& c : text) c = letters[random() % letters.size()];
        return text;
    };
    std::vector<std::string> plain;
    std::string text;
    // 2000 names of 1 to 12 characters, joined with CRLF, must come back from SetText as the same
    // list.
    for (int i = 0; i < 2000; ++i) {
        plain.push_back(randomText(1, 12));
        text += plain.back() + "\r\n";
    }
    cGroupNames names;
    names.SetText(text);
    ASSERT_EQ(names.size(), plain.size());
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> words;
        // Each round tries one to three words of up to 4 characters. In rounds 0, 50, 100 and so
        // on a word may also be empty.
        for (int w = int(random() % 3) + 1; w > 0; --w) words.push_back(randomText(round % 50 ? 1 : 0, 4));
        ASSERT_EQ(FilterGroups(names, words), PlainScan(plain, words)) << ::testing::PrintToString(words);
    }
}

class GroupListFileTest : public StoreFixture {};

TEST_F(GroupListFileTest, AFileThatCannotBeReadIsAnErrorAndLeavesTheList)
{
    cGroupNames names;
    names.SetText("kept.group\r\n");
    std::string error;
    // A missing file and the Temp path both fail with an error message and leave the earlier list
    // as it was.
    for (const fs::path& path : {Root / "missing.txt", Root / "Temp"}) {
        SCOPED_TRACE(path.string());
        error.clear();
        EXPECT_FALSE(LoadGroupNames(path.string(), names, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(Names(names), std::vector<std::string>{"kept.group"});
    }
    // A readable file replaces the list in full.
    WriteBytes(Root / "Groups.txt", "a.b\r\nc.d\r\n");
    EXPECT_TRUE(LoadGroupNames((Root / "Groups.txt").string(), names, error));
    EXPECT_EQ(Names(names), (std::vector<std::string>{"a.b", "c.d"}));
}

}  // namespace
