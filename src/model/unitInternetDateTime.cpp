#include "model/unitInternetDateTime.h"

#include "model/unitDateFormat.h"
#include "model/unitNewsUtils.h"
#include "model/unitUtils.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr char NonBreakingSpace = '\xA0';

// Blanks and control characters off both ends.
std::string Trim(std::string_view s)
{
    size_t first = 0, last = s.size();
    while (first < last && static_cast<unsigned char>(s[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(s[last - 1]) <= ' ') --last;
    return std::string(s.substr(first, last - first));
}

std::string UpperAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Positions count from 1; a range past the end is cut, as with any copy.
std::string Copy(const std::string& s, size_t from, size_t count)
{
    if (from < 1 || from > s.size()) return {};
    return s.substr(from - 1, count);
}

std::vector<std::string> Tokens(const std::string& s)
{
    std::vector<std::string> tokens;
    std::string token;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == NonBreakingSpace) {
            if (!token.empty()) tokens.push_back(std::move(token));
            token.clear();
        } else {
            token += c;
        }
    }
    if (!token.empty()) tokens.push_back(std::move(token));
    return tokens;
}

std::optional<int32_t> Integer(const std::string& s)
{
    int32_t value;
    if (!TryStrToInt(s, value)) return std::nullopt;
    return value;
}

int MonthNumber(const std::string& token)
{
    static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string name = token.substr(0, 3);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
    for (int i = 0; i < 12; ++i)
        if (name == names[i]) return i + 1;
    return 0;
}

// "03:04:05" + "PM" gives "15:04:05"; "AM" keeps the token. False when the
// hour before the first ":" is no number.
bool ApplyTwelveHourClock(std::string& time, const std::string& marker)
{
    if (marker.compare(0, 2, "PM") != 0) return true;
    const size_t colon = time.find(':');
    const auto hour = Integer(time.substr(0, colon == std::string::npos ? 0 : colon));
    if (!hour) return false;
    const int32_t h = *hour < 12 ? *hour + 12 : *hour;
    time = std::to_string(h) + time.substr(colon);
    return true;
}

int32_t CurrentCentury()
{
    const int year = DecodeDateTime(LocalNow()).Year;
    return year / 100 * 100;
}

// Steps on the tokens once the weekday, the comment and the 12-hour clock
// are dealt with: day, month, year, time, zone.
std::optional<double> DateFromTokens(const std::vector<std::string>& t)
{
    cDateTimeParts p;
    const auto day = Integer(t[0]);
    const auto year = Integer(t[2]);
    p.Month = MonthNumber(t[1]);
    if (!day || !year || p.Month == 0) return std::nullopt;
    p.Day = *day;
    p.Year = *year;
    if (static_cast<uint16_t>(p.Year) < 100) p.Year = static_cast<uint16_t>(p.Year) + CurrentCentury();

    std::string time = t[3];
    if (time.size() == 5) time += ":00";
    const auto hour = Integer(Copy(time, 1, 2));
    const auto minute = Integer(Copy(time, 4, 2));
    const auto second = Integer(Copy(time, 7, 2));
    if (!hour || !minute || !second) return std::nullopt;
    p.Hour = *hour;
    p.Minute = *minute;
    p.Second = *second;

    double date;
    if (!TryEncodeDateTime(p, date)) return std::nullopt;
    return date - ZoneOffset(t[4], true);
}

} // namespace

double ZoneOffset(const std::string& zone, bool relative)
{
    double offset = 0;
    const std::string z = Trim(zone).substr(0, 5);
    if (!z.empty() && (z[0] == '+' || z[0] == '-')) {
        const auto hours = Integer(Copy(z, 2, 2));
        const auto minutes = Integer(Copy(z, 4, 2));
        if (hours && minutes && *hours >= 0 && *hours <= 23 && *minutes >= 0 && *minutes <= 59) {
            offset = (*hours * 60 + *minutes) / 1440.0;
            if (z[0] == '-') offset = -offset;
        }
    }
    if (relative) offset -= ZoneOffset(LocalZoneString(), false);
    return offset;
}

double ParseInternetDate(const std::string& text)
{
    if (text.empty()) return LocalNow();
    std::string s = text;
    const size_t comma = s.find(',');
    if (comma != std::string::npos) s.erase(0, comma + 1);
    const size_t paren = s.find('(');
    if (paren != std::string::npos) s.erase(paren);
    std::vector<std::string> tokens = Tokens(UpperAscii(Trim(s)));
    if (tokens.size() < 4) return 0;
    if (tokens.size() > 4 && (tokens[4].compare(0, 2, "AM") == 0 || tokens[4].compare(0, 2, "PM") == 0)) {
        if (!ApplyTwelveHourClock(tokens[3], tokens[4])) return 0;
        tokens.erase(tokens.begin() + 4);
    }
    if (tokens.size() == 4) tokens.push_back(LocalZoneString());
    return DateFromTokens(tokens).value_or(0);
}
