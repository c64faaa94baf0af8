// The number field of an overview line: digits only, 1 to 2^63-1; digits
// past that are told apart from other damage, which is only skipped.

#include "nntp/unitOverviewLine.h"

#include <gtest/gtest.h>

TEST(OverviewLine, TheNumberFieldIsDigitsUpTo2To63Minus1)
{
    // TooLarge marks values made only of digits that pass 2^63-1; Value is checked only when
    // Parsed is true.
    struct Case {
        const char* Number;
        bool Parsed;
        int64_t Value;
        bool TooLarge;
    } const cases[] = {
        {"1", true, 1, false},
        {"2147483648", true, 2147483648, false},
        {"100000000000", true, 100000000000, false},
        {"9223372036854775807", true, INT64_MAX, false},
        {"9223372036854775808", false, 0, true},
        {"99999999999999999999999", false, 0, true},
        {"0", false, 0, false},
        {"-5", false, 0, false},
        {"+5", false, 0, false},
        {" 5", false, 0, false},
        {"5x", false, 0, false},
        {"99999999999999999999x", false, 0, false},
        {"", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Number);
        cXOverBlock record;
        // Preset to the opposite of the expected flag, so each case passes only if
        // ParseOverviewLine writes the flag itself, whether to true or to false.
        bool tooLarge = !c.TooLarge;
        // The number is followed by well-formed fields, so only the number field can make a line
        // fail.
        const std::string line = std::string(c.Number) + "\tSubject\tAnn <a@b.c>\tdate\t<id@b.c>\t\t100\t5";
        EXPECT_EQ(ParseOverviewLine(line, record, &tooLarge), c.Parsed);
        // "99999999999999999999x" is too long but also not all digits, so it counts as damage, not
        // as too large.
        EXPECT_EQ(tooLarge, c.TooLarge);
        if (c.Parsed) EXPECT_EQ(record.Number, c.Value);
    }
}
