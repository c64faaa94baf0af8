/*
 * Checks and normalizes what the options dialog is about to store. It quotes prefixes that end in
 * a blank, range-checks whole numbers and margins, clamps font sizes, and filters header lines
 * through ExtraHeaderLineProblem. Each check returns the accepted value, or gives a message for
 * the user that quotes the text as entered.
 */
#include "config/unitOptionChecks.h"

#include "model/unitHeaderLines.h"
#include "model/unitUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>

std::string QuotedPrefix(const std::string& text)
{
    // Only a trailing space leads to quoting: "Re: " becomes "\"Re: \"", which reads back as "Re:
    // ".
    if (text.empty() || text.back() != ' ') return text;
    return "\"" + text + "\"";
}

std::optional<int32_t> CheckNumber(const std::string& text, const cNumberRule& rule,
                                   std::string& problem)
{
    const std::string_view trimmed = TrimBlanks(text);
    // Blank input gives the rule's default, for example 72 for the wrap width, without testing it
    // against Low and High.
    if (trimmed.empty()) return rule.Default;
    int32_t value = 0;
    if (TryStrToInt(trimmed, value) && value >= rule.Low && value <= rule.High) return value;
    problem = std::string(rule.What) + " must be a whole number from " + std::to_string(rule.Low) +
              " to " + std::to_string(rule.High) + " (" + rule.Unit + "); \"" + text +
              "\" is not.";
    return std::nullopt;
}

std::optional<double> ParseCentimetres(const std::string& text, char decimalSeparator)
{
    std::string number(TrimBlanks(text));
    for (char& c : number)
        if (c == decimalSeparator) c = '.';
    double value = 0;
    const char* end = number.data() + number.size();
    // from_chars must consume the whole trimmed text. With ',' as the separator, "1,5" becomes
    // "1.5" and passes, while "1.5cm", "inf", "nan" and "-1" fail.
    const auto [stop, error] = std::from_chars(number.data(), end, value);
    if (number.empty() || error != std::errc() || stop != end || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

std::string MarginProblem(const std::string& text, const std::string& margin,
                          char decimalSeparator)
{
    const std::optional<double> value = ParseCentimetres(text, decimalSeparator);
    if (value && *value <= MaxMarginCentimetres) return {};
    return "The " + margin + " margin must be a number of centimetres from 0 to 10; \"" + text +
           "\" is not.";
}

int32_t SaneFontSize(int32_t size) { return std::clamp(size, MinFontSize, MaxFontSize); }

std::optional<cStringList> CheckHeaderLines(const cStringList& lines, std::string& problem)
{
    cStringList kept;
    for (size_t i = 0; i < lines.size(); ++i) {
        // A blank line is skipped only when it holds no CR or LF, so a break in a line is always
        // checked rather than dropped.
        if (TrimBlanks(lines[i]).empty() && lines[i].find_first_of("\r\n") == std::string::npos)
            continue;
        const std::string why = ExtraHeaderLineProblem(lines[i]);
        if (!why.empty()) {
            // The line number is i + 1 of the input, so skipped blank lines are counted too.
            problem = "Line " + std::to_string(i + 1) + " of the additional headers is refused: " +
                      why + ".\n\"" + lines[i] + "\"";
            return std::nullopt;
        }
        kept.push_back(lines[i]);
    }
    return kept;
}
