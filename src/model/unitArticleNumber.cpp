/*
 * Reads unsigned decimal article numbers into 64 bits, catching overflow before it can happen, and
 * builds a signed settings reader on top of that parser.
 */
#include "model/unitArticleNumber.h"

#include <limits>

eArticleNumberParse ParseArticleNumber(std::string_view text, int64_t& value)
{
    if (text.empty()) return anNotDigits;
    constexpr int64_t Max = std::numeric_limits<int64_t>::max();
    int64_t result = 0;
    bool tooLarge = false;
    for (char c : text) {
        if (c < '0' || c > '9') return anNotDigits;
        // The overflow test runs before the multiply: with result 922337203685477580, digit 7
        // still fits and gives the maximum, while digit 8 exceeds (Max - 8) / 10 and sets
        // tooLarge.
        const int digit = c - '0';
        // Every byte is still looked at: "99999999999999999999x" is no number at all.
        if (tooLarge || result > (Max - digit) / 10) tooLarge = true;
        else result = result * 10 + digit;
    }
    if (tooLarge) return anTooLarge;
    // `value` is written only on success.
    value = result;
    return anOk;
}

bool TryStrToInt64(std::string_view text, int64_t& value)
{
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return false;
    text.remove_prefix(start);
    // Safe to read front(): start found a non-blank byte.
    const bool negative = text.front() == '-';
    if (negative || text.front() == '+') text.remove_prefix(1);
    int64_t magnitude = 0;
    if (ParseArticleNumber(text, magnitude) != anOk) return false;
    // A magnitude is at most 2^63-1, so negating never overflows, but "-9223372036854775808" is
    // refused as too large.
    value = negative ? -magnitude : magnitude;
    return true;
}
