#pragma once
// Bidirectional control characters (U+202E RIGHT-TO-LEFT OVERRIDE and its
// friends) in file names. A name like "photo\u202Egpj.exe" reads as
// "photoexe.jpg" on screen, so downloaded files are saved without them and
// any that a file already has are shown as visible marks.

#include <string>
#include <string_view>

// True when the UTF-8 text holds one of U+061C, U+200E, U+200F,
// U+202A..U+202E or U+2066..U+2069.
bool HasBidiControls(std::string_view utf8);
// The text without those characters; every other byte is kept.
std::string WithoutBidiControls(std::string_view utf8);
// The text with each of them written as "[U+202E]" (its code point).
std::string WithVisibleBidiControls(std::string_view utf8);
