#pragma once
// The order of the fields in a server's overview lines, from its reply to
// LIST OVERVIEW.FMT. Most servers keep the usual order (Subject, From, Date,
// Message-ID, References, Bytes, Lines, then full headers); for one that
// does not, its lines are put into the usual order before they are parsed.

#include <array>
#include <string>
#include <string_view>
#include <vector>

struct cOverviewFormat {
    // Where Subject, From, Date, Message-ID, References and Bytes stand in
    // the server's lines, counted from the article number as field 0.
    std::array<size_t, 6> Positions{1, 2, 3, 4, 5, 6};

    bool IsDefault() const;
    // The six fields in the server's order, e.g. "From, Subject, Date, ...".
    std::string Describe() const;
};

// Reads the lines of a 215 reply (without the status and end lines) into
// format. False, format untouched, when a line is empty, one of the six
// fields is missing, listed twice or sent as a full header.
bool ParseOverviewFormat(const std::vector<std::string>& lines, cOverviewFormat& format);

// The line (without its CR LF) with its fields in the usual order, built in
// scratch. False when the line has too few fields for the format.
bool ToDefaultOrder(std::string_view line, const cOverviewFormat& format, std::string& scratch);
