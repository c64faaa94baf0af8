#pragma once
// Slow uudecoding written from the rules, which the fast decoders are held
// against: the bit packing, the lines, and the series decoder's rules.

#include "model/unitUtils.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Byte i of the bit string that six-bit values make, most significant first.
inline uint8_t BitByte(const std::vector<int>& values, size_t i)
{
    uint8_t byte = 0;
    for (size_t bit = 8 * i; bit < 8 * i + 8; ++bit) {
        const size_t v = bit / 6;
        const int b = v < values.size() ? (values[v] >> (5 - bit % 6)) & 1 : 0;
        byte = static_cast<uint8_t>(byte << 1 | b);
    }
    return byte;
}

inline std::vector<std::string> SplitLines(std::string_view text, std::string_view breaks)
{
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (breaks.find(c) != std::string_view::npos) lines.emplace_back();
        else lines.back() += c;
    }
    return lines;
}

// The rules of the series decoder, written slowly: lines end at CR or LF;
// the first line holding "begin " names the file; after it a line is data
// when its length character is in the alphabet (grave accent, blank, "!" to
// "_") but not a blank and worth n, at most 45, the characters after it
// number between the bits n bytes need and whole groups plus one, and the
// characters that carry those bits are in the alphabet (the group padding
// and a check character after them are only counted).
inline std::string ReferenceSeriesDecode(std::string_view text, std::string& name)
{
    std::string data;
    bool begun = false;
    for (const std::string& line : SplitLines(text, "\r\n")) {
        if (line.empty()) continue;
        if (!begun) {
            if (line.substr(0, 1024).find("begin ") == std::string::npos) continue;
            std::string rest = line.substr(0, 1024).substr(std::min<size_t>(6, line.size()));
            rest = rest.find(' ') == std::string::npos ? "" : rest.substr(rest.find(' ') + 1);
            name = SanitizeFileName(Unquote(rest));
            begun = !name.empty();
            continue;
        }
        if (line == "end" || line == "`") break;
        auto value = [](char c) { return c == '`' || c == ' ' ? 0 : c >= '!' && c <= '_' ? c - 32 : -1; };
        if (line[0] == ' ' || value(line[0]) < 0) continue;
        const size_t n = static_cast<size_t>(value(line[0]));
        const size_t characters = line.size() - 1;
        if (n > 45 || characters * 6 < n * 8 || characters > 4 * ((n + 2) / 3) + 1) continue;
        std::vector<int> values;
        for (size_t i = 1; i <= (n * 8 + 5) / 6; ++i) values.push_back(value(line[i]));
        if (std::find(values.begin(), values.end(), -1) != values.end()) continue;
        for (size_t i = 0; i < n; ++i) data += static_cast<char>(BitByte(values, i));
    }
    return data;
}
