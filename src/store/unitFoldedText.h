#pragma once
// Case-blind matching of UTF-8 texts for the searches of the message list
// and the stored bodies. Each character is folded to its small letter: the
// ASCII letters, Latin-1, Latin Extended-A, Greek and Cyrillic. Other
// characters and bytes that are not UTF-8 stay as they are, so raw 8-bit
// text still finds itself.

#include <string>
#include <string_view>

// Appends the folded form of text to out.
void AppendFolded(std::string_view text, std::string& out);
std::string Folded(std::string_view text);
