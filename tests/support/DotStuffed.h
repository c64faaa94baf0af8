#pragma once
// A body as a server sends it: lines that begin with a dot get another.
// The end line (".\r\n") is the caller's.

#include <string>

inline std::string DotStuffed(const std::string& text)
{
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        if (text[at] == '.') out += '.';
        out.append(text, at, end - at);
        at = end;
    }
    return out;
}
