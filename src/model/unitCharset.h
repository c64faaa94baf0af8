#pragma once
// Text in a declared character set to UTF-8 (iconv). A missing or unknown
// charset keeps the bytes as they are; the viewer shows text that is not
// valid UTF-8 as Windows-1252.

#include <string>
#include <string_view>

// The text in UTF-8. Text declared UTF-8 is kept as it is. "us-ascii" and
// "iso-8859-1" are read as Windows-1252, as mail and news software writes
// them in practice. A byte that is not valid in the declared charset becomes
// U+FFFD.
std::string ConvertToUtf8(std::string_view text, std::string_view charset);
// True when ConvertToUtf8 would convert from the charset (it is named, well
// formed and known to iconv).
bool IsKnownCharset(std::string_view charset);

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view text);
// How our 8-bit texts are shown: a text that is valid UTF-8 as it is, any
// other read as Windows-1252 (where the five codes that page leaves
// undefined keep their Latin-1 meaning). The result is valid UTF-8.
std::string DisplayUtf8(std::string_view text);
