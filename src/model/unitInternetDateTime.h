#pragma once
// Internet date texts ("Fri, 2 Jan 2004 15:04:05 +0100") to the local day
// count. Forgiving about the weekday, comments, a 12-hour clock and a missing
// zone; strict about where the time digits stand. Never fails: a text it
// cannot read gives 0 (30 December 1899, 00:00).

#include <string>

// The local date and time of the text; the present time for an empty text.
double ParseInternetDate(const std::string& text);

// "+hhmm" or "-hhmm" (the first five characters of the trimmed text) as a
// fraction of a day; 0 for anything else, zone names included. With
// `relative` the local offset now is subtracted.
double ZoneOffset(const std::string& zone, bool relative);
