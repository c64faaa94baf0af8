// A group's keys never share a section with the account's own keys: groups
// named like an account section ("auth", "Server", ...) keep theirs under
// "Group/", every other group keeps the section of its name, and an older
// file with a colliding group's keys in the account section still reads and
// unsubscribes without losing the login.

#include "ConfigTestDir.h"

#include "config/unitAccountSettings.h"

#include <gtest/gtest.h>

namespace {

class GroupSectionsTest : public ::testing::Test {
protected:
    cConfigTestDir Dir;
    std::string Path = Dir.File("Settings.ini");
};

TEST(GroupSection, OnlyNamesThatMeetAnAccountSectionMove)
{
    const struct {
        const char* Group;
        const char* Section;
    } cases[] = {
        {"alt.test", "alt.test"},
        {"comp.lang.c++", "comp.lang.c++"},
        {"auth", "Group/auth"},
        {"SERVER", "Group/SERVER"},
        {"Personal", "Group/Personal"},
        {"abbreviations", "Group/abbreviations"},
        {"auth.misc", "auth.misc"},
        {"server2", "server2"},
        {"Group", "Group"},
        // Never a subscribed group, but kept apart from the moved ones all the same.
        {"Group/auth", "Group/Group/auth"},
    };
    for (const auto& c : cases) EXPECT_EQ(GroupSection(c.Group), c.Section) << c.Group;
}

TEST_F(GroupSectionsTest, UnsubscribingAGroupNamedLikeASectionKeepsTheAccount)
{
    cAccountSettings s(Path);
    ASSERT_TRUE(s.SetServer("news.example.com") && s.SetAuthNeeded(true) && s.SetUserName("joe"));
    ASSERT_TRUE(s.WriteAbbreviations({{"alt", "a"}}));
    for (const char* group : {"auth", "Server", "abbreviations", "alt.test"})
        ASSERT_TRUE(s.SetLastFetchedHeader(group, 7) && s.SetBinaryView(group, true)) << group;
    EXPECT_EQ(s.LastFetchedHeader("auth"), 7);
    EXPECT_TRUE(s.BinaryView("server"));

    for (const char* group : {"auth", "Server", "abbreviations"}) ASSERT_TRUE(s.EraseGroup(group));
    EXPECT_EQ(s.Ini().Text(),
              "[Server]\r\nServer=news.example.com\r\n\r\n"
              "[Auth]\r\nNeeded=1\r\nUserName=joe\r\n\r\n"
              "[Abbreviations]\r\nalt=a\r\n\r\n"
              "[alt.test]\r\nLastFetchedHeader=7\r\nBinaryView=1\r\n");
    EXPECT_EQ(s.LastFetchedHeader("auth"), -1);
}

TEST_F(GroupSectionsTest, AnOlderFileWithTheGroupInTheAccountSectionReadsAndErases)
{
    WriteBytes(Path,
               "[Auth]\r\nNeeded=1\r\nUserName=joe\r\nLastFetchedHeader=42\r\nBinaryView=1\r\n"
               "[alt.test]\r\nLastFetchedHeader=3\r\n");
    cAccountSettings s(Path);
    EXPECT_EQ(s.LastFetchedHeader("auth"), 42);
    EXPECT_TRUE(s.BinaryView("AUTH"));

    // A new value goes to the group's own section and wins from then on.
    ASSERT_TRUE(s.SetLastFetchedHeader("auth", 50));
    EXPECT_EQ(s.LastFetchedHeader("auth"), 50);
    EXPECT_EQ(s.Ini().ReadInteger("Group/auth", "LastFetchedHeader", 0), 50);

    // The blank line that set the group's own section apart stays.
    ASSERT_TRUE(s.EraseGroup("auth"));
    EXPECT_EQ(ReadBytes(Path),
              "[Auth]\r\nNeeded=1\r\nUserName=joe\r\n[alt.test]\r\nLastFetchedHeader=3\r\n\r\n");
}

TEST(AbbreviationProblem, RefusesWhatTheSectionCannotHold)
{
    const cAbbreviations list = {{"alt.binaries", "a.b"}};
    const struct {
        cAbbreviation Candidate;
        const char* Problem;
    } cases[] = {
        {{"alt", "a"}, ""},
        {{"comp.lang", " c.l "}, ""},  // the value is quoted, its blanks survive
        {{"", "x"}, "Type the pattern to shorten."},
        {{"=", "x"}, "A pattern cannot hold \"=\"."},
        {{"a=b", "x"}, "A pattern cannot hold \"=\"."},
        {{" alt", "a"}, "A pattern cannot begin or end with a blank."},
        {{"alt ", "a"}, "A pattern cannot begin or end with a blank."},
        {{"[alt", "a"}, "A pattern cannot begin with \"[\", \";\" or \"#\", nor hold a line break."},
        {{";alt", "a"}, "A pattern cannot begin with \"[\", \";\" or \"#\", nor hold a line break."},
        {{"al\nt", "a"}, "A pattern cannot begin with \"[\", \";\" or \"#\", nor hold a line break."},
        {{"alt", "a\r\n"}, "The shortened form cannot hold a line break."},
        {{"alt.binaries", "x"}, "The pattern \"alt.binaries\" is in the list already."},
        {{"ALT.Binaries", "x"}, "The pattern \"alt.binaries\" is in the list already."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AbbreviationProblem(c.Candidate, list), c.Problem) << c.Candidate.Pattern;
}

TEST_F(GroupSectionsTest, EveryAcceptedAbbreviationIsStoredAsItWasTyped)
{
    cAbbreviations list;
    for (const cAbbreviation& a : cAbbreviations{{"alt.binaries", "a.b"}, {"alt", " a "},
                                                 {"comp#", "c"}, {"x;y", "z=1"}}) {
        ASSERT_EQ(AbbreviationProblem(a, list), "");
        list.push_back(a);
    }
    ASSERT_TRUE(cAccountSettings(Path).WriteAbbreviations(list));
    EXPECT_EQ(cAccountSettings(Path).Abbreviations(), list);
}

}  // namespace
