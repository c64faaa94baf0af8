#include "model/unitInternetDateTime.h"

#include "model/unitDateFormat.h"
#include "model/unitNewsUtils.h"
#include "model/unitUtils.h"
#include "platform/unitPlatform.h"

#include <array>
#include <cstdint>
#include <optional>

namespace {

constexpr char NonBreakingSpace = '\xA0';
constexpr size_t npos = std::string_view::npos;

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == NonBreakingSpace; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string UpperAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out) c = Upper(c);
    return out;
}

// Positions count from 1; a range past the end is cut, as with any copy.
std::string_view Copy(std::string_view s, size_t from, size_t count)
{
    if (from < 1 || from > s.size()) return {};
    return s.substr(from - 1, count);
}

// The weekday (up to the first comma) and a trailing comment (from the
// first parenthesis) dropped, blanks off both ends.
std::string_view DateCore(std::string_view text)
{
    const size_t comma = text.find(',');
    if (comma != npos) text.remove_prefix(comma + 1);
    const size_t paren = text.find('(');
    if (paren != npos) text = text.substr(0, paren);
    return TrimBlanks(text);
}

// The first six tokens and how many there are: the date needs five, and a
// sixth moves up when an AM/PM marker is taken out.
struct cTokens {
    std::array<std::string_view, 6> Items;
    size_t Count = 0;

    void RemoveFifth()
    {
        for (size_t i = 4; i + 1 < Items.size(); ++i) Items[i] = Items[i + 1];
        Items.back() = {};
        --Count;
    }
};

cTokens Tokens(std::string_view s)
{
    cTokens tokens;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsSeparator(s[i])) ++i;
        const size_t start = i;
        while (i < s.size() && !IsSeparator(s[i])) ++i;
        if (i > start) {
            if (tokens.Count < tokens.Items.size()) tokens.Items[tokens.Count] = s.substr(start, i - start);
            ++tokens.Count;
        }
    }
    return tokens;
}

std::optional<int32_t> Integer(std::string_view s)
{
    int32_t value;
    if (!TryStrToInt(s, value)) return std::nullopt;
    return value;
}

// 1 to 12 for a month name in any letter case, 0 otherwise; only the first
// three characters count ("January" is "Jan").
int MonthNumber(std::string_view token)
{
    static const char* const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    if (token.size() < 3) return 0;
    const char name[3] = {Lower(token[0]), Lower(token[1]), Lower(token[2])};
    for (int i = 0; i < 12; ++i)
        if (name[0] == names[i][0] && name[1] == names[i][1] && name[2] == names[i][2]) return i + 1;
    return 0;
}

bool StartsWithMarker(std::string_view token, char first)
{
    return token.size() >= 2 && Upper(token[0]) == first && Upper(token[1]) == 'M';
}

// "03:04:05" + "PM" gives "15:04:05"; "AM" keeps the token. False when the
// hour before the first ":" is no number.
bool ApplyTwelveHourClock(std::string& time, std::string_view marker)
{
    if (!StartsWithMarker(marker, 'P')) return true;
    const size_t colon = time.find(':');
    const auto hour = Integer(std::string_view(time).substr(0, colon == npos ? 0 : colon));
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

// "+hhmm"/"-hhmm" as a fraction of a day, 0 for anything else.
double AbsoluteZoneOffset(std::string_view zone)
{
    const std::string_view z = TrimBlanks(zone).substr(0, 5);
    if (z.empty() || (z[0] != '+' && z[0] != '-')) return 0;
    const auto hours = Integer(Copy(z, 2, 2));
    const auto minutes = Integer(Copy(z, 4, 2));
    if (!hours || !minutes || *hours < 0 || *hours > 23 || *minutes < 0 || *minutes > 59) return 0;
    const double offset = (*hours * 60 + *minutes) / 1440.0;
    return z[0] == '-' ? -offset : offset;
}

// The offset of the local zone text now, without making the text: it is
// "GMT" or "+hhmm"/"-hhmm" with the offset's own hours and minutes. Only an
// offset of 100 hours or more, whose text has three hour digits, needs the
// text itself.
double LocalOffset()
{
    const int minutes = Platform().LocalUtcOffsetMinutes();
    const int64_t magnitude = minutes < 0 ? -int64_t(minutes) : int64_t(minutes);
    if (magnitude >= 100 * 60) return AbsoluteZoneOffset(LocalZoneString());
    if (magnitude >= 24 * 60) return 0;
    const double offset = static_cast<int>(magnitude) / 1440.0;
    return minutes < 0 ? -offset : offset;
}

// Day, month, year, time and zone tokens to the local date; nothing when
// any of them does not read.
std::optional<double> DateFromTokens(std::string_view dayText, std::string_view monthText,
                                     std::string_view yearText, std::string time,
                                     std::string_view zone)
{
    cDateTimeParts p;
    const auto day = Integer(dayText);
    const auto year = Integer(yearText);
    p.Month = MonthNumber(monthText);
    if (!day || !year || p.Month == 0) return std::nullopt;
    p.Day = *day;
    p.Year = *year;
    if (static_cast<uint16_t>(p.Year) < 100) p.Year = static_cast<uint16_t>(p.Year) + CurrentCentury();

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
    double offset = AbsoluteZoneOffset(zone);
    offset -= LocalOffset();
    return date - offset;
}

// Reads the usual shape left to right; every step either takes exactly
// what it expects or gives up.
class cUsualDateReader {
public:
    explicit cUsualDateReader(std::string_view text) : Text(text) {}

    bool AtEnd() const { return Pos == Text.size(); }

    bool Blank()
    {
        if (Pos >= Text.size() || Text[Pos] != ' ') return false;
        ++Pos;
        return true;
    }

    bool Char(char c)
    {
        if (Pos >= Text.size() || Text[Pos] != c) return false;
        ++Pos;
        return true;
    }

    // Between `least` and `most` digits.
    bool Number(size_t least, size_t most, int& value)
    {
        value = 0;
        size_t n = 0;
        while (n < most && Pos < Text.size() && IsDigit(Text[Pos])) {
            value = value * 10 + (Text[Pos++] - '0');
            ++n;
        }
        return n >= least && (Pos >= Text.size() || !IsDigit(Text[Pos]));
    }

    // A three-letter month name followed by a blank (not yet taken).
    bool Month(int& month)
    {
        if (Pos + 3 > Text.size()) return false;
        const std::string_view name = Text.substr(Pos, 3);
        if (!IsLetter(name[0]) || !IsLetter(name[1]) || !IsLetter(name[2])) return false;
        month = MonthNumber(name);
        Pos += 3;
        return month != 0;
    }

    std::string_view Rest() const { return Text.substr(Pos); }

private:
    std::string_view Text;
    size_t Pos = 0;
};

// The zone token of the usual shape: "+hhmm"/"-hhmm" or a zone name of
// letters that is not an AM/PM marker. False for anything else.
bool UsualZoneOffset(std::string_view zone, double& offset)
{
    if (zone.size() == 5 && (zone[0] == '+' || zone[0] == '-')) {
        for (size_t i = 1; i < 5; ++i)
            if (!IsDigit(zone[i])) return false;
        offset = AbsoluteZoneOffset(zone);
        return true;
    }
    if (zone.empty() || zone.size() > 5 || StartsWithMarker(zone, 'A') || StartsWithMarker(zone, 'P'))
        return false;
    for (char c : zone)
        if (!IsLetter(c)) return false;
    offset = 0;
    return true;
}

} // namespace

double ZoneOffset(const std::string& zone, bool relative)
{
    double offset = AbsoluteZoneOffset(zone);
    if (relative) offset -= LocalOffset();
    return offset;
}

bool TryParseUsualInternetDate(std::string_view text, double& date)
{
    cUsualDateReader r(DateCore(text));
    cDateTimeParts p;
    // Years below 100 take the current century: left to the general reading.
    if (!r.Number(1, 2, p.Day) || !r.Blank() || !r.Month(p.Month) || !r.Blank() ||
        !r.Number(4, 4, p.Year) || p.Year < 100 || !r.Blank())
        return false;
    if (!r.Number(2, 2, p.Hour) || !r.Char(':') || !r.Number(2, 2, p.Minute)) return false;
    p.Second = 0;
    if (!r.AtEnd() && r.Rest()[0] == ':' && (!r.Char(':') || !r.Number(2, 2, p.Second)))
        return false;

    bool localZone = r.AtEnd();
    double offset = 0;
    if (!localZone && (!r.Blank() || !UsualZoneOffset(r.Rest(), offset))) return false;

    double value;
    if (!TryEncodeDateTime(p, value)) {
        date = 0;
        return true;
    }
    const double local = LocalOffset();
    if (localZone) offset = local;
    offset -= local;
    date = value - offset;
    return true;
}

double ParseInternetDateGeneral(std::string_view text)
{
    if (text.empty()) return LocalNow();
    const std::string upper = UpperAscii(DateCore(text));
    cTokens t = Tokens(upper);
    if (t.Count < 4) return 0;
    std::string time(t.Items[3]);
    if (t.Count > 4 && (StartsWithMarker(t.Items[4], 'A') || StartsWithMarker(t.Items[4], 'P'))) {
        if (!ApplyTwelveHourClock(time, t.Items[4])) return 0;
        t.RemoveFifth();
    }
    std::string localZone;
    std::string_view zone = t.Items[4];
    if (t.Count == 4) zone = localZone = LocalZoneString();
    return DateFromTokens(t.Items[0], t.Items[1], t.Items[2], std::move(time), zone).value_or(0);
}

double ParseInternetDate(std::string_view text)
{
    double date;
    if (TryParseUsualInternetDate(text, date)) return date;
    return ParseInternetDateGeneral(text);
}
