#pragma once
// What a server says it can do, from its reply to CAPABILITIES: one line per
// capability, a label and its arguments separated by blanks. Labels and
// arguments are compared without regard to case. A server that refused
// CAPABILITIES has an empty list and is treated as it always was.

#include <string>
#include <string_view>
#include <vector>

class cCapabilities {
public:
    // Takes the lines of a 101 reply (the status line and the end line left out).
    void Assign(const std::vector<std::string>& lines);
    void Clear() { Lines.clear(); }
    bool Known() const { return !Lines.empty(); }
    bool Has(std::string_view label) const;
    // True when the capability is listed with this argument ("LIST" with
    // "OVERVIEW.FMT", "COMPRESS" with "DEFLATE").
    bool HasArgument(std::string_view label, std::string_view argument) const;

private:
    // Each capability's label and arguments, upper-cased.
    std::vector<std::vector<std::string>> Lines;
};
