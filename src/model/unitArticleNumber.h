#pragma once
// Article numbers as servers send them: decimal digits only, no sign, no
// blank, at most 2^63-1. Large providers number past 2^31, so every number
// in memory is 64-bit.

#include <cstdint>
#include <string_view>

enum eArticleNumberParse { anOk, anNotDigits, anTooLarge };

// anOk with value set; anNotDigits for an empty text or any byte that is not
// a digit (a sign included); anTooLarge for digits past 9223372036854775807.
eArticleNumberParse ParseArticleNumber(std::string_view text, int64_t& value);

// A settings value in 64 bits, read as TryStrToInt reads one in 32: leading
// blanks, an optional sign, then digits; false (value untouched) otherwise.
bool TryStrToInt64(std::string_view text, int64_t& value);
