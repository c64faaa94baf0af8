#include "model/unitDateFormat.h"
#include "model/unitInternetDateTime.h"
#include "support/RecordingPlatform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

std::string Text(double date) { return FormatDateTime("yyyy-MM-dd HH:mm:ss", date); }

double Date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    double date = 0;
    EXPECT_TRUE(TryEncodeDateTime({y, mo, d, h, mi, s, 0}, date));
    return date;
}

// Local time one hour ahead of UTC.
class InternetDate : public ::testing::Test {
protected:
    void SetUp() override { Scope.Platform.UtcOffsetMinutes = 60; }
    cScopedRecordingPlatform Scope;
};

TEST_F(InternetDate, ReadsDatesIntoLocalTime)
{
    struct Case {
        const char* Text;
        const char* Local;
    };
    const Case cases[] = {
        {"Fri, 2 Jan 2004 15:04:05 +0100", "2004-01-02 15:04:05"},
        {"Fri, 2 Jan 2004 15:04:05 -0500", "2004-01-02 21:04:05"},
        {"2 Jan 2004 15:04:05 +0530", "2004-01-02 10:34:05"},
        {"2 Jan 2004 00:30:00 +0200", "2004-01-01 23:30:00"},
        // Zone names count as offset 0.
        {"2 Jan 2004 15:04:05 GMT", "2004-01-02 16:04:05"},
        {"2 Jan 2004 15:04:05 EST", "2004-01-02 16:04:05"},
        // No zone: local time. No seconds: ":00".
        {"2 Jan 2004 15:04", "2004-01-02 15:04:00"},
        {"2 january 2004 15:04:05", "2004-01-02 15:04:05"},
        {"Fri, 2 Jan 2004 15:04:05 +0100 (CET)", "2004-01-02 15:04:05"},
        {"  2   Jan\xA0" "2004 15:04:05  +0100  ", "2004-01-02 15:04:05"},
        // The 12-hour clock.
        {"2 Jan 2004 03:04:05 PM +0100", "2004-01-02 15:04:05"},
        {"2 Jan 2004 12:30:00 PM +0100", "2004-01-02 12:30:00"},
        {"2 Jan 2004 09:05:00 AM +0100", "2004-01-02 09:05:00"},
        {"2 Jan 2004 9:05:00 PM +0100", "2004-01-02 21:05:00"},
        {"2 Jan 2004 03:04:05 pm", "2004-01-02 15:04:05"},
        // A bad zone text gives offset 0.
        {"2 Jan 2004 15:04:05 +2500", "2004-01-02 16:04:05"},
        {"2 Jan 2004 15:04:05 +01", "2004-01-02 16:04:05"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(ParseInternetDate(c.Text)), c.Local) << c.Text;
}

TEST_F(InternetDate, TwoDigitYearsTakeTheCurrentCentury)
{
    const int century = DecodeDateTime(LocalNow()).Year / 100 * 100;
    EXPECT_EQ(DecodeDateTime(ParseInternetDate("2 Jan 04 15:04:05 +0100")).Year, century + 4);
    EXPECT_EQ(DecodeDateTime(ParseInternetDate("2 Jan 99 15:04:05 +0100")).Year, century + 99);
    EXPECT_EQ(DecodeDateTime(ParseInternetDate("2 Jan 0 15:04:05 +0100")).Year, century);
}

TEST_F(InternetDate, UnreadableTextsGiveZero)
{
    for (const char* text : {
             "2004-01-02T15:04:05Z", "   ", "2 Jan 2004", "garbage in here x",
             "2 Jan 2004 9:05:00 AM +0100",   // a one-digit hour does not parse
             "32 Jan 2004 15:04:05 +0100", "29 Feb 2003 15:04:05 +0100",
             "2 Foo 2004 15:04:05 +0100", "x Jan 2004 15:04:05 +0100",
             "2 Jan 20x4 15:04:05 +0100", "2 Jan 2004 24:00:00 +0100",
             "2 Jan 2004 15:60:00 +0100", "2 Jan 2004 15:04:5x +0100",
             "2 Jan 10000 15:04:05 +0100", "2 Jan -5 15:04:05 +0100",
             "2 Jan 2004 xx:04:05 PM", "2 Jan 2004 1504 PM",
             "2 Jan 99999999999 15:04:05", "Fri,", "(2 Jan 2004 15:04:05)"})
        EXPECT_EQ(ParseInternetDate(text), 0) << text;
}

TEST_F(InternetDate, EmptyTextGivesNow)
{
    EXPECT_NEAR(ParseInternetDate(""), LocalNow(), 5.0 / 86400);
}

TEST_F(InternetDate, ZoneOffset)
{
    EXPECT_DOUBLE_EQ(ZoneOffset("+0130", false), 1.5 / 24);
    EXPECT_DOUBLE_EQ(ZoneOffset(" -0500 extra", false), -5.0 / 24);
    EXPECT_DOUBLE_EQ(ZoneOffset("+2359", false), (23 * 60 + 59) / 1440.0);
    for (const char* zero : {"GMT", "EST", "+2400", "+0060", "+01", "", "0100", "+ab00", "--100"})
        EXPECT_EQ(ZoneOffset(zero, false), 0) << zero;
    // Relative: minus the local offset now.
    EXPECT_DOUBLE_EQ(ZoneOffset("+0100", true), 0);
    EXPECT_DOUBLE_EQ(ZoneOffset("GMT", true), -1.0 / 24);
    Scope.Platform.UtcOffsetMinutes = -300;
    EXPECT_DOUBLE_EQ(ZoneOffset("+0100", true), 6.0 / 24);
}

// The shortcut for the usual date shape must read every text exactly as the
// general reading does, or leave it alone.
class UsualDateShortcut : public InternetDate {
protected:
    // Same bits, not merely near: the stored dates must not change.
    static void ExpectSameAsGeneral(const std::string& text, bool shortcutExpected)
    {
        double shortcut = -1;
        const bool taken = TryParseUsualInternetDate(text, shortcut);
        const double general = ParseInternetDateGeneral(text);
        if (taken) {
            EXPECT_EQ(shortcut, general) << "\"" << text << "\"";
        }
        if (shortcutExpected) {
            EXPECT_TRUE(taken) << "\"" << text << "\"";
        }
        EXPECT_EQ(ParseInternetDate(text), general) << "\"" << text << "\"";
    }
};

TEST_F(UsualDateShortcut, TakesTheUsualShapesWithTheGeneralResult)
{
    for (const char* text : {
             "Wed, 16 Dec 2026 16:11:25 +0000", "Wed, 16 Dec 2026 16:11:25 -0500",
             "16 Dec 2026 16:11:25 +0130", "Fri, 2 Jan 2004 15:04:05 +0100 (CET)",
             "Fri,2 Jan 2004 15:04:05 +0100", "2 jan 2004 15:04:05 gmt", "2 JAN 2004 15:04 EST",
             "2 Jan 2004 15:04", "2 Jan 2004 15:04:05", "  2 Jan 2004 15:04:05 +0100\r\n",
             "2 Jan 2004 15:04:05 Z", "2 Jan 2004 15:04:05 +2500", "2 Jan 2004 15:04:05 -2359",
             "29 Feb 2004 23:59:59 +0000", "1 Jan 0100 00:00:00 +0000", "31 Dec 9999 23:59:59 -1200",
             // Read by the shortcut as unreadable: 0.
             "29 Feb 2003 15:04:05 +0100", "32 Jan 2004 15:04:05 +0100", "0 Jan 2004 15:04:05 +0100",
             "2 Jan 2004 24:00:00 +0100", "2 Jan 2004 15:60:00 +0100", "2 Jan 2004 15:04:60 +0100"})
        ExpectSameAsGeneral(text, true);
}

TEST_F(UsualDateShortcut, LeavesOtherShapesToTheGeneralReading)
{
    for (const char* text : {
             "   ", "Wed,", "garbage", "2004-01-02T15:04:05Z", "2 Jan 2004",
             // Odd spacing and separators.
             "2  Jan 2004 15:04:05 +0100", "2\tJan 2004 15:04:05 +0100", "2 Jan\xA0" "2004 15:04:05 +0100",
             "2 Jan 2004 15:04:05  +0100", "2 Jan 2004 15:04:05 +0100 extra",
             // Two-digit and short years take the current century.
             "2 Jan 04 15:04:05 +0100", "2 Jan 0004 15:04:05 +0100", "2 Jan 99 15:04:05 +0100",
             "2 Jan 20045 15:04:05 +0100", "2 Jan 65536 15:04:05 +0100",
             // Day, month and time shapes the general rules read their own way.
             "2 Foo 2004 15:04:05 +0100", "002 Jan 2004 15:04:05 +0100", "+2 Jan 2004 15:04:05 +0100", "2 January 2004 15:04:05 +0100",
             "2 Janx 2004 15:04:05 +0100", "2 Jan 2004 9:05:00 +0100", "2 Jan 2004 15:04:055 +0100",
             "2 Jan 2004 15.04.05 +0100", "2 Jan 2004 15:04:05x +0100", "2 Jan 2004 15:04:",
             // Zones: long, short, signed oddly, markers.
             "2 Jan 2004 15:04:05 +01", "2 Jan 2004 15:04:05 +010000", "2 Jan 2004 15:04:05 ++100",
             "2 Jan 2004 15:04:05 +01a0", "2 Jan 2004 15:04:05 EST5EDT", "2 Jan 2004 15:04:05 Europe/Paris",
             "2 Jan 2004 03:04:05 PM +0100", "2 Jan 2004 03:04:05 am", "2 Jan 2004 03:04:05 AMT",
             "2 Jan 2004 12:30:00 PM", "2 Jan 2004 xx:04:05 PM",
             // Comments and commas in odd places.
             "(Wed) 2 Jan 2004 15:04:05", "2 Jan 2004 15:04:05 (+0100", "Wed, 2 Jan, 2004 15:04:05 +0100",
             "Wed 2 Jan 2004 15:04:05 +0100"})
        ExpectSameAsGeneral(text, false);
}

TEST_F(UsualDateShortcut, AgreesWithTheGeneralReadingOnAlteredDates)
{
    // Every local zone text form, including the unusual ones.
    for (const int offset : {60, 0, -300, 345, -1439, 1440, 6000}) {
        Scope.Platform.UtcOffsetMinutes = offset;
        std::mt19937 random(offset + 7);
        const std::string seeds[] = {"Wed, 16 Dec 2026 16:11:25 +0000", "2 Jan 2004 15:04 -0830",
                                     "Sun, 31 Dec 1899 23:59:59 GMT (UTC)"};
        const char alphabet[] = " \t,:()+-0123456789AaMmPpJanDecGT\xA0";
        for (int i = 0; i < 4000; ++i) {
            std::string text = seeds[random() % std::size(seeds)];
            for (int edits = 1 + random() % 3; edits > 0; --edits) {
                const size_t at = random() % (text.size() + 1);
                const char c = alphabet[random() % (sizeof alphabet - 1)];
                switch (random() % 3) {
                case 0: text.insert(at, 1, c); break;
                case 1: if (at < text.size()) text.erase(at, 1); break;
                default: if (at < text.size()) text[at] = c; break;
                }
            }
            ExpectSameAsGeneral(text, false);
        }
    }
}

TEST(DateValue, EncodeDecodeAndWeekdays)
{
    EXPECT_EQ(Text(0), "1899-12-30 00:00:00");
    EXPECT_EQ(Date(1900, 1, 1), 2);
    EXPECT_EQ(Date(2004, 1, 2, 12), 37988.5);
    EXPECT_EQ(DayOfWeek(0), 6);                    // a Saturday
    EXPECT_EQ(DayOfWeek(Date(2004, 1, 2)), 5);     // a Friday
    EXPECT_EQ(DayOfWeek(Date(1850, 6, 9, 18)), 0); // a Sunday
    EXPECT_EQ(Text(Date(1850, 6, 9, 18, 30)), "1850-06-09 18:30:00");
    EXPECT_EQ(Text(Date(1, 1, 1)), "0001-01-01 00:00:00");
    EXPECT_EQ(Text(Date(9999, 12, 31, 23, 59, 59)), "9999-12-31 23:59:59");

    double d;
    for (const cDateTimeParts bad : {cDateTimeParts{2003, 2, 29}, cDateTimeParts{2004, 13, 1},
                                     cDateTimeParts{0, 1, 1}, cDateTimeParts{2004, 1, 0},
                                     cDateTimeParts{2004, 1, 1, 24}, cDateTimeParts{2004, 1, 1, 0, 60},
                                     cDateTimeParts{2004, 1, 1, 0, 0, 60}})
        EXPECT_FALSE(TryEncodeDateTime(bad, d)) << bad.Year << "-" << bad.Month << "-" << bad.Day;
    EXPECT_TRUE(TryEncodeDateTime({2000, 2, 29}, d));

    // Round trips, and values no date can have.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> any(-600000, 2900000);
    for (int i = 0; i < 1000; ++i) {
        const double value = std::round(any(random) * 86400) / 86400;
        const cDateTimeParts p = DecodeDateTime(value);
        ASSERT_TRUE(TryEncodeDateTime(p, d));
        ASSERT_NEAR(d, value, 1e-6);
    }
    EXPECT_EQ(Text(std::nan("")), "1899-12-30 00:00:00");
    EXPECT_EQ(Text(1e300), "9999-12-31 23:59:59");
}

TEST(DateValue, FormatsWithLocalePatterns)
{
    cScopedRecordingPlatform scope;
    const double date = Date(2004, 1, 2, 15, 4, 5);
    EXPECT_EQ(FormatDateTime("M/d/yyyy h:mm:ss AP", date), "1/2/2004 3:04:05 PM");
    EXPECT_EQ(FormatDateTime("dd.MM.yy HH:mm", date), "02.01.04 15:04");
    EXPECT_EQ(FormatDateTime("dddd, MMMM d, yyyy", date), "Friday, January 2, 2004");
    EXPECT_EQ(FormatDateTime("ddd d MMM", date), "Fri 2 Jan");
    EXPECT_EQ(FormatDateTime("'at' h ap", date), "at 3 pm");
    EXPECT_EQ(FormatDateTime("hh:mm", date), "15:04");
    EXPECT_EQ(FormatDateTime("h:mm AP", Date(2004, 1, 2)), "12:00 AM");
    EXPECT_EQ(FormatDateTime("h:mm AP", Date(2004, 1, 2, 12)), "12:00 PM");
    EXPECT_EQ(FormatDateTime("'unclosed", date), "unclosed");

    EXPECT_EQ(FormatShortDateLongTime(date), "1/2/2004 3:04:05 PM");
    EXPECT_EQ(FormatShortDateShortTime(date), "1/2/2004 3:04 PM");
    scope.Platform.LocaleFormats.ShortDateFormat = "dd.MM.yyyy";
    scope.Platform.LocaleFormats.LongTimeFormat = "HH:mm:ss";
    EXPECT_EQ(FormatShortDateLongTime(date), "02.01.2004 15:04:05");
}

} // namespace
