#pragma once
// The extra header lines the user keeps in "Headers.txt": each goes into the
// header block of every outgoing article, so each must be one well-formed
// "Name: value" line that cannot end the block, start a second header or
// repeat one the program writes itself.

#include <string>
#include <string_view>

// Why the line cannot be an extra header line; empty when it can.
std::string ExtraHeaderLineProblem(std::string_view line);
