#pragma once
// A small yEnc encoder for tests and benchmarks: every byte + 42, NUL, LF,
// CR and "=" escaped, lines of at most lineLength characters (an escape may
// end one a character over), each ended by CR LF.

#include <string>
#include <string_view>

inline std::string YEncLines(std::string_view data, size_t lineLength = 128)
{
    std::string text;
    text.reserve(data.size() + data.size() / 32 + 8);
    size_t column = 0;
    for (const char c : data) {
        const auto e = static_cast<unsigned char>(static_cast<unsigned char>(c) + 42);
        if (e == 0 || e == '\n' || e == '\r' || e == '=') {
            text += '=';
            text += static_cast<char>(e + 64);
            column += 2;
        } else {
            text += static_cast<char>(e);
            ++column;
        }
        if (column >= lineLength) {
            text += "\r\n";
            column = 0;
        }
    }
    if (column) text += "\r\n";
    return text;
}
