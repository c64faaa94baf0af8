/*
 * Converts between the day-count date value and calendar parts by counting days from 1 January
 * 1970 with a March-based year, then shifting by the 1899 origin. Milliseconds are rounded and
 * clamped to years 1 to 9999 before decoding, and floor division keeps negative dates correct.
 * Formatting decodes the date once and scans the pattern, trying quoted text, then date and time
 * fields, then an AM/PM mark, and copying any other character.
 */
#include "model/unitDateFormat.h"

#include "platform/unitPlatform.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int64_t MsPerDay = 86400000;
// Day counts of 1 January 0001 and 31 December 9999.
constexpr int64_t FirstDay = -693593;
constexpr int64_t LastDay = 2958465;
// 30 December 1899 counted from 1 January 1970.
constexpr int64_t EpochToUnixDays = -25569;

const char* const DayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                "Thursday", "Friday", "Saturday"};
const char* const MonthNames[] = {"January", "February", "March", "April",
                                  "May", "June", "July", "August",
                                  "September", "October", "November", "December"};

bool IsLeapYear(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int DaysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // `m` must be 1..12; callers check it first.
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// Days since 1 January 1970 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d)
{
    // Counting years from March puts the leap day at the end of the year, so month lengths before
    // it never change.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the March-based year: 1 March gives 0, 1 January (m + 9 = 10) gives (1530 + 2) / 5 =
    // 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1 January 1970: y = 1969, era 4, yoe 369, doe 134685 + 92 - 3 + 306 = 135080, and 584388
    // + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, cDateTimeParts& p)
{
    z += 719468;
    // Subtracting 146096 first makes the division round down for dates before the era origin.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    p.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March (0) to February (11).
    p.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next calendar year.
    p.Year = static_cast<int>(yoe + era * 400 + (p.Month <= 2));
}

// Whole milliseconds since the day count's origin, inside years 1..9999.
int64_t ToMilliseconds(double date)
{
    // NaN and infinities decode as day 0 at midnight.
    if (!std::isfinite(date)) return 0;
    const double ms = std::round(date * MsPerDay);
    // Out-of-range values are clamped to the first millisecond of year 1 or the last of year 9999.
    if (ms < double(FirstDay) * MsPerDay) return FirstDay * MsPerDay;
    if (ms > double(LastDay + 1) * MsPerDay - 1) return (LastDay + 1) * MsPerDay - 1;
    return static_cast<int64_t>(ms);
}

// Rounds toward minus infinity: FloorDiv(-21600000, MsPerDay) is -1, not 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::string Number(int value, int width)
{
    char buffer[16];
    // The field's letter count is the zero-padded width, so "d" writes 5 and "dd" writes 05.
    std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    return buffer;
}

bool PatternHasAmPm(const std::string& pattern)
{
    // The search covers the whole pattern, quoted text included.
    return pattern.find("AP") != std::string::npos || pattern.find("ap") != std::string::npos;
}

// Length of the run of `c` at `i`, at most `most`.
size_t RunLength(const std::string& s, size_t i, char c, size_t most)
{
    size_t n = 0;
    while (i + n < s.size() && s[i + n] == c && n < most) ++n;
    return n;
}

struct cFormatter {
    const cDateTimeParts& P;
    int WeekDay;
    bool TwelveHour;
    std::string Out;

    int Hour12() const { return P.Hour % 12 == 0 ? 12 : P.Hour % 12; }

    // Writes the field the letters at i stand for; returns the letters used.
    size_t Field(const std::string& pat, size_t i)
    {
        const char c = pat[i];
        size_t n;
        switch (c) {
        case 'd':
            n = RunLength(pat, i, 'd', 4);
            if (n <= 2) Out += Number(P.Day, int(n));
            else Out += n == 3 ? std::string(DayNames[WeekDay], 3) : DayNames[WeekDay];
            return n;
        case 'M':
            n = RunLength(pat, i, 'M', 4);
            if (n <= 2) Out += Number(P.Month, int(n));
            else Out += n == 3 ? std::string(MonthNames[P.Month - 1], 3) : MonthNames[P.Month - 1];
            return n;
        case 'y':
            n = RunLength(pat, i, 'y', 4);
            // Only "yy" gives two digits; y, yyy and yyyy all write four.
            Out += n == 2 ? Number(P.Year % 100, 2) : Number(P.Year, 4);
            return n;
        case 'h':
        case 'H':
            n = RunLength(pat, i, c, 2);
            // H is always 24-hour; h turns 12-hour only when the pattern has an AM/PM mark, with
            // hour 0 shown as 12.
            Out += Number(c == 'h' && TwelveHour ? Hour12() : P.Hour, int(n));
            return n;
        case 'm':
            n = RunLength(pat, i, 'm', 2);
            Out += Number(P.Minute, int(n));
            return n;
        case 's':
            n = RunLength(pat, i, 's', 2);
            Out += Number(P.Second, int(n));
            return n;
        default:
            // Zero sends the caller on to AmPm and then to copying the character.
            return 0;
        }
    }

    size_t AmPm(const std::string& pat, size_t i)
    {
        const char c = pat[i];
        if (c != 'A' && c != 'a') return 0;
        const bool upper = c == 'A';
        Out += P.Hour < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
        // A lone "A" or "a" writes the mark and uses one letter; "AP" or "ap" uses two.
        return i + 1 < pat.size() && pat[i + 1] == (upper ? 'P' : 'p') ? 2 : 1;
    }

    size_t Quoted(const std::string& pat, size_t i)
    {
        if (pat[i] != '\'') return 0;
        const size_t end = pat.find('\'', i + 1);
        const size_t stop = end == std::string::npos ? pat.size() : end;
        Out.append(pat, i + 1, stop - i - 1);
        // For "'at' h" the closing quote is at 3, "at" is written and 4 letters are used; an
        // unclosed quote takes the rest of the pattern.
        return stop == pat.size() ? stop - i : stop - i + 1;
    }
};

} // namespace

bool TryEncodeDateTime(const cDateTimeParts& p, double& date)
{
    // The month test comes before DaysInMonth, so that call never sees a month outside 1..12.
    if (p.Year < 1 || p.Year > 9999 || p.Month < 1 || p.Month > 12 || p.Day < 1 ||
        p.Day > DaysInMonth(p.Year, p.Month))
        return false;
    if (p.Hour < 0 || p.Hour > 23 || p.Minute < 0 || p.Minute > 59 || p.Second < 0 ||
        p.Second > 59 || p.Millisecond < 0 || p.Millisecond > 999)
        return false;
    // Subtracting the negative offset adds 25569 days, so 1 January 1970 encodes as 25569.
    const int64_t days = DaysFromCivil(p.Year, p.Month, p.Day) - EpochToUnixDays;
    const int64_t ms = ((int64_t(p.Hour) * 60 + p.Minute) * 60 + p.Second) * 1000 + p.Millisecond;
    date = double(days) + double(ms) / MsPerDay;
    return true;
}

cDateTimeParts DecodeDateTime(double date)
{
    // Rounding to whole milliseconds comes first, so 23:59:59.9996 decodes as midnight of the next
    // day.
    const int64_t total = ToMilliseconds(date);
    const int64_t days = FloorDiv(total, MsPerDay);
    // With floor division ms is never negative: -0.25 gives day -1 and ms 64800000, which is 18:00
    // on 29 December 1899.
    int64_t ms = total - days * MsPerDay;
    cDateTimeParts p;
    CivilFromDays(days + EpochToUnixDays, p);
    p.Millisecond = static_cast<int>(ms % 1000);
    ms /= 1000;
    p.Second = static_cast<int>(ms % 60);
    ms /= 60;
    p.Minute = static_cast<int>(ms % 60);
    p.Hour = static_cast<int>(ms / 60);
    return p;
}

int DayOfWeek(double date)
{
    // Day 0, 30 December 1899, was a Saturday.
    const int64_t days = FloorDiv(ToMilliseconds(date), MsPerDay);
    // Adding 6 makes day 0 Saturday; the second modulo keeps negatives in range, so day -1 gives
    // 5, Friday.
    return static_cast<int>(((days + 6) % 7 + 7) % 7);
}

double LocalNow()
{
    using namespace std::chrono;
    const int64_t utcMs =
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // The platform's offset is applied in milliseconds to UTC before converting to days.
    const int64_t localMs = utcMs + int64_t(Platform().LocalUtcOffsetMinutes()) * 60000;
    return double(localMs) / MsPerDay - double(EpochToUnixDays);
}

std::string FormatDateTime(const std::string& pattern, double date)
{
    const cDateTimeParts parts = DecodeDateTime(date);
    // `f` holds a reference to `parts`, which lives until the loop ends.
    cFormatter f{parts, DayOfWeek(date), PatternHasAmPm(pattern), {}};
    for (size_t i = 0; i < pattern.size();) {
        // Quoted text is tried first, so letters inside quotes are never read as fields.
        size_t used = f.Quoted(pattern, i);
        if (!used) used = f.Field(pattern, i);
        if (!used) used = f.AmPm(pattern, i);
        if (!used) {
            f.Out += pattern[i];
            used = 1;
        }
        i += used;
    }
    return f.Out;
}

std::string FormatShortDateLongTime(double date)
{
    // Both patterns format the same date value, so the date and time parts always agree.
    const cLocaleFormats locale = Platform().Locale();
    return FormatDateTime(locale.ShortDateFormat, date) + " " +
           FormatDateTime(locale.LongTimeFormat, date);
}

std::string FormatShortDateShortTime(double date)
{
    const cLocaleFormats locale = Platform().Locale();
    return FormatDateTime(locale.ShortDateFormat, date) + " " +
           FormatDateTime(locale.ShortTimeFormat, date);
}
