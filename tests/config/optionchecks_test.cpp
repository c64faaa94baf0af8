// What the options dialog accepts: prefixes quoted to keep a trailing blank,
// bounded numbers and margins, and the lines of "Headers.txt" with the line
// that is refused named.

#include "config/unitOptionChecks.h"

#include <gtest/gtest.h>

namespace {

// Quotes are added only when the prefix ends in a blank; a prefix already in quotes is left as it
// is, so a second Apply does not double them.
TEST(OptionChecks, OnlyAPrefixEndingInABlankIsQuoted)
{
    EXPECT_EQ(QuotedPrefix("Re: "), "\"Re: \"");
    EXPECT_EQ(QuotedPrefix("Re:"), "Re:");
    EXPECT_EQ(QuotedPrefix(""), "");
    // Already quoted (the edit shows the quotes after the first Apply).
    EXPECT_EQ(QuotedPrefix("\"Re: \""), "\"Re: \"");
}

TEST(OptionChecks, NumbersWithinBoundsEmptyIsTheDefault)
{
    struct Case {
        const char* Text;
        std::optional<int32_t> Wrap;
        std::optional<int32_t> Quoted;
    };
    // Empty or blank text gives the rule's default; the wrap width takes 20 to 998, while the
    // quoted-lines rule takes 19 and 999 but not 0 or negative numbers.
    const Case cases[] = {
        {"", 72, 6},
        {"  ", 72, 6},
        {"80", 80, 80},
        {"abc", std::nullopt, std::nullopt},
        {"12abc", std::nullopt, std::nullopt},
        {"0", std::nullopt, std::nullopt},
        {"-5", std::nullopt, std::nullopt},
        {"19", std::nullopt, 19},
        {"20", 20, 20},
        {"998", 998, 998},
        {"999", std::nullopt, 999},
        {"99999999999", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_EQ(CheckNumber(c.Text, WrapWidthRule, problem), c.Wrap) << c.Text;
        EXPECT_EQ(CheckNumber(c.Text, QuotedLinesRule, problem), c.Quoted) << c.Text;
    }
    // A refused check fills problem with the rule's range and the text given.
    std::string problem;
    CheckNumber("abc", WrapWidthRule, problem);
    EXPECT_EQ(problem, "The wrap width must be a whole number from 20 to 998 (characters per line); "
                       "\"abc\" is not.");
}

TEST(OptionChecks, MarginsAreCentimetresFromZeroToTen)
{
    // The decimal separator is passed in: with ',' both "1.00" and "2,5" pass, while with '.'
    // "2,5" is refused.
    EXPECT_EQ(MarginProblem("1", "top", '.'), "");
    EXPECT_EQ(MarginProblem("1.00", "top", ','), "");
    EXPECT_EQ(MarginProblem("2,5", "top", ','), "");
    EXPECT_EQ(MarginProblem("0", "top", '.'), "");
    EXPECT_EQ(MarginProblem("10", "top", '.'), "");
    // "10.5" is over ten, and "1e400" is beyond the range of a double.
    for (const char* bad : {"", "abc", "-1", "10.5", "1e400", "2,5"})
        EXPECT_NE(MarginProblem(bad, "left", '.'), "") << bad;
    EXPECT_EQ(MarginProblem("abc", "left", '.'),
              "The left margin must be a number of centimetres from 0 to 10; \"abc\" is not.");
}

TEST(OptionChecks, FontSizesAreClamped)
{
    // Sizes are clamped into the range 4 to 96.
    EXPECT_EQ(SaneFontSize(0), 4);
    EXPECT_EQ(SaneFontSize(-3), 4);
    EXPECT_EQ(SaneFontSize(11), 11);
    EXPECT_EQ(SaneFontSize(5000), 96);
}

TEST(OptionChecks, HeaderLinesKeepGoodLinesAndDropBlankOnes)
{
    std::string problem;
    // Empty and blank lines are dropped rather than refused; "Organization:Home" passes with no
    // blank after the colon.
    const auto kept = CheckHeaderLines({"X-Face: abc", "", "  ", "Organization:Home", ""}, problem);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, (cStringList{"X-Face: abc", "Organization:Home"}));
}

TEST(OptionChecks, TheRefusedHeaderLineIsNamed)
{
    struct Case {
        cStringList Lines;
        const char* Problem;
    };
    // Each message gives the line number counted from 1, including blank lines, then the refused
    // line in quotes after a line break.
    const Case cases[] = {
        {{"X-A: 1", "Bad Name: x"},
         "Line 2 of the additional headers is refused: \"Bad Name\" is not a valid header name.\n"
         "\"Bad Name: x\""},
        {{"NoColonHere"},
         "Line 1 of the additional headers is refused: it is not of the form \"Name: value\".\n"
         "\"NoColonHere\""},
        {{"", "X-Empty:  "},
         "Line 2 of the additional headers is refused: the header \"X-Empty\" has no value.\n"
         "\"X-Empty:  \""},
        {{": value"},
         "Line 1 of the additional headers is refused: the header name is missing before the colon.\n"
         "\": value\""},
        {{"from: me@example.org"},
         "Line 1 of the additional headers is refused: the header \"from\" is written by the program "
         "itself.\n\"from: me@example.org\""},
        {{"X-A: 1\rX-B: 2"},
         "Line 1 of the additional headers is refused: it holds a line break or another control "
         "character.\n\"X-A: 1\rX-B: 2\""},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_FALSE(CheckHeaderLines(c.Lines, problem)) << c.Lines.back();
        EXPECT_EQ(problem, c.Problem);
    }
}

TEST(OptionChecks, AHeaderLineMayHold998Characters)
{
    // "X-Long: " is 8 characters, so adding 990 more makes exactly 998.
    const std::string longest = "X-Long: " + std::string(990, 'a');
    std::string problem;
    EXPECT_TRUE(CheckHeaderLines({longest}, problem));
    EXPECT_FALSE(CheckHeaderLines({longest + "a"}, problem));
    EXPECT_NE(problem.find("longer than 998 characters"), std::string::npos);
}

} // namespace
