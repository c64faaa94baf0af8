/*
 * Parses a CAPABILITIES reply into upper-cased word lists, one per non-blank line, with the label
 * first. Queries are upper-cased the same way and compared for exact equality, so case never
 * matters on either side.
 */
#include "nntp/unitCapabilities.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Upper(std::string_view text)
{
    // Each byte goes through unsigned char because toupper is undefined for negative values other
    // than EOF.
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return out;
}

// Blanks and TABs both separate; runs of them count as one.
std::vector<std::string> Words(std::string_view line)
{
    std::vector<std::string> words;
    size_t pos = 0;
    while (pos < line.size()) {
        const size_t start = line.find_first_not_of(" \t", pos);
        if (start == std::string_view::npos) break;
        // The find gives npos after the last word, and min turns that into the line's end;
        // "AUTHINFO \t USER" yields "AUTHINFO", "USER".
        const size_t end = std::min(line.find_first_of(" \t", start), line.size());
        words.push_back(Upper(line.substr(start, end - start)));
        pos = end;
    }
    return words;
}

}  // namespace

void cCapabilities::Assign(const std::vector<std::string>& lines)
{
    Lines.clear();
    for (const auto& line : lines) {
        auto words = Words(line);
        // Blank lines are dropped, so every stored entry has a front word for Has and HasArgument.
        if (!words.empty()) Lines.push_back(std::move(words));
    }
}

bool cCapabilities::Has(std::string_view label) const
{
    const std::string wanted = Upper(label);
    return std::any_of(Lines.begin(), Lines.end(),
                       [&](const auto& words) { return words.front() == wanted; });
}

bool cCapabilities::HasArgument(std::string_view label, std::string_view argument) const
{
    const std::string wantedLabel = Upper(label), wantedArgument = Upper(argument);
    return std::any_of(Lines.begin(), Lines.end(), [&](const auto& words) {
        return words.front() == wantedLabel &&
               std::find(words.begin() + 1, words.end(), wantedArgument) != words.end();
    });
}
