#pragma once
// What the options dialog accepts for the values it writes, kept apart from
// the window so the rules can be read and tested on their own: the numbers
// and margins within sane bounds, prefixes that keep their trailing blank,
// and the lines of "Headers.txt".

#include "model/unitStringList.h"

#include <cstdint>
#include <optional>
#include <string>

// A prefix that ends in a blank is written in double quotes, so the options
// file keeps the blank; any other text is written as typed.
std::string QuotedPrefix(const std::string& text);

// A whole-number option: an empty edit stands for the default; anything
// else must be a whole number within [Low, High].
struct cNumberRule {
    const char* What;  // "The wrap width"
    const char* Unit;  // "characters per line"
    int32_t Low;
    int32_t High;
    int32_t Default;
};
inline constexpr cNumberRule WrapWidthRule{"The wrap width", "characters per line", 20, 998, 72};
inline constexpr cNumberRule QuotedLinesRule{"The quoted lines limit", "lines", 1, 9999, 6};
// The value, or nullopt with the message that says what is accepted.
std::optional<int32_t> CheckNumber(const std::string& text, const cNumberRule& rule,
                                   std::string& problem);

// A margin in centimetres as printing reads it: a decimal number written
// with the locale's separator or a dot, not negative.
std::optional<double> ParseCentimetres(const std::string& text, char decimalSeparator);
inline constexpr double MaxMarginCentimetres = 10;
// Empty when the text is a margin from 0 to 10 cm; else the message, which
// names the margin ("top").
std::string MarginProblem(const std::string& text, const std::string& margin,
                          char decimalSeparator);

// Font sizes in points that the options file may hold.
inline constexpr int32_t MinFontSize = 4;
inline constexpr int32_t MaxFontSize = 96;
int32_t SaneFontSize(int32_t size);

// The lines of the "Headers.txt" memo to write: blank lines are left out.
// Nullopt when a line cannot be a header line; problem then says which line
// (counted from 1 in the memo) and why.
std::optional<cStringList> CheckHeaderLines(const cStringList& lines, std::string& problem);
