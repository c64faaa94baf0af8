#include "model/unitOneLine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OneLineText, KeepsTheFirstLineAndSaysWhenMoreWasLeftOut)
{
    struct cCase {
        std::string Text;
        std::string Shown;
    } const cases[] = {
        {"411 No such group", "411 No such group"},
        {"  500 what?\r\n", "500 what?"},
        // A late overview read as a reply: one line of it, marked as cut.
        {"3000\tsubject\tfrom\tdate\t<id>\t\t100\t2\r\n3001\tnext\r\n", "3000\tsubject\tfrom\tdate\t<id>\t\t100\t2..."},
        {"\r\n\r\n  first\nsecond", "first..."},
        {"", ""},
        {"\r\n \r\n", ""},
    };
    for (const cCase& c : cases) EXPECT_EQ(OneLineText(c.Text), c.Shown) << c.Text;
}

TEST(OneLineText, CutsLongLinesOnACharacterBoundary)
{
    EXPECT_EQ(OneLineText(std::string(500, 'x')), std::string(197, 'x') + "...");
    EXPECT_EQ(OneLineText(std::string(10, 'x'), 10), std::string(10, 'x'));
    // "é" is two bytes: a cut inside it takes the whole character back.
    std::string accents;
    for (int i = 0; i < 10; ++i) accents += "\xC3\xA9";
    EXPECT_EQ(OneLineText(accents, 8), "\xC3\xA9\xC3\xA9...");
    EXPECT_EQ(OneLineText(accents, 9), "\xC3\xA9\xC3\xA9\xC3\xA9...");
    EXPECT_EQ(OneLineText(accents, 20), accents);
}

}  // namespace
