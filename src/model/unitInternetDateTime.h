#pragma once
// Internet date texts ("Fri, 2 Jan 2004 15:04:05 +0100") to the local day
// count. Forgiving about the weekday, comments, a 12-hour clock and a missing
// zone; strict about where the time digits stand. Never fails: a text it
// cannot read gives 0 (30 December 1899, 00:00).

#include <string>
#include <string_view>

// The local date and time of the text; the present time for an empty text.
// Texts of the usual shape take a shortcut (TryParseUsualInternetDate); all
// others go through ParseInternetDateGeneral. Both give the same result.
double ParseInternetDate(std::string_view text);

// The general reading of a date text, every rule applied step by step.
double ParseInternetDateGeneral(std::string_view text);

// The shortcut for the shape nearly every article carries: an optional
// weekday and comma, day (1 or 2 digits), month name, 4-digit year, hh:mm:ss
// or hh:mm, and an optional "+hhmm"/"-hhmm" or zone name, one blank between
// the fields, an optional trailing comment. False, with `date` untouched,
// for any other text; true with the same result ParseInternetDateGeneral
// gives otherwise.
bool TryParseUsualInternetDate(std::string_view text, double& date);

// "+hhmm" or "-hhmm" (the first five characters of the trimmed text) as a
// fraction of a day; 0 for anything else, zone names included. With
// `relative` the local offset now is subtracted.
double ZoneOffset(const std::string& zone, bool relative);
