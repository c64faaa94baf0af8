#pragma once
// The date value of the system: a day count since 30 December 1899, local
// time, the time of day being the fraction. Building and taking it apart,
// the present moment, and writing it with the locale's patterns.

#include <string>

struct cDateTimeParts {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

// False when the parts are no valid date (years 1 to 9999) or time of day.
bool TryEncodeDateTime(const cDateTimeParts& parts, double& date);
// The parts of a day count; the millisecond is rounded.
cDateTimeParts DecodeDateTime(double date);
// 0 for Sunday to 6 for Saturday.
int DayOfWeek(double date);
// The local date and time now, local meaning the platform's UTC offset.
double LocalNow();

// Writes the date with a pattern of the letters d dd ddd dddd M MM MMM MMMM
// yy yyyy h hh H HH m mm s ss AP ap (h and hh give a 12-hour clock when the
// pattern holds AP or ap); text in single quotes and every other character
// are copied. Day and month names are English.
std::string FormatDateTime(const std::string& pattern, double date);
// The locale's short date, a blank and its long time.
std::string FormatShortDateLongTime(double date);
// The locale's short date, a blank and its short time.
std::string FormatShortDateShortTime(double date);
