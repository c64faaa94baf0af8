#pragma once
// One line of an XOVER reply: seven TAB-separated fields (number, subject,
// author, date, message id, references, byte count; anything after the
// seventh is ignored). Lines come from the server as they are, so every
// field is checked before a record is made from it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One overview record.
struct cXOverBlock {
    int64_t Number = 0;
    int32_t Bytes = 0;
    std::string From;
    std::string Subject;
    std::string MessageID;
    std::string References;
    std::string Date;
};
using cXOverBlocks = std::vector<cXOverBlock>;

// Fills record from line (without its CR LF); false, with record in no
// particular state, when the line has fewer than seven fields, its number
// is not an article number (digits only, 1 to 9223372036854775807) or its
// byte count is not an integer of at least 0. numberTooLarge, when given,
// tells whether the number field was digits past that maximum.
bool ParseOverviewLine(std::string_view line, cXOverBlock& record, bool* numberTooLarge = nullptr);
