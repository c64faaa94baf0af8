#pragma once
// Text from outside (a server's reply, a subject) shown where there is room
// for one line: a status bar, a label, a message box. The logs keep it whole.

#include <cstddef>
#include <string>
#include <string_view>

// Longer than any status a person reads, short enough for any status bar.
inline constexpr std::size_t OneLineMaxBytes = 200;

// The first line that holds text, its blanks trimmed, cut to maxBytes on a
// UTF-8 character boundary; "..." ends it when anything was left out (a
// further line or the cut tail).
std::string OneLineText(std::string_view text, std::size_t maxBytes = OneLineMaxBytes);
