#include "model/unitPartCounter.h"

#include "model/unitUtils.h"

#include <algorithm>
#include <climits>

// The binary view runs DetectPartNumbers on every header of a group of
// millions: it reads the subject once, left to right, and makes no copy of
// it until it has found a counter.

namespace {

constexpr size_t npos = std::string_view::npos;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The bytes of a UTF-8 letter belong to a word too.
bool IsWordByte(char c) { return IsAsciiAlnum(c) || static_cast<unsigned char>(c) >= 0x80; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

size_t SkipBlanks(std::string_view s, size_t i)
{
    while (i < s.size() && IsBlank(s[i])) ++i;
    return i;
}

size_t SkipDigits(std::string_view s, size_t i)
{
    while (i < s.size() && IsDigit(s[i])) ++i;
    return i;
}

// "Re:", "RE:", "Re[2]:", "Re^2:" and the German "AW:".
bool IsReplySubject(std::string_view s)
{
    if (s.size() < 3) return false;
    const char a = Lower(s[0]), b = Lower(s[1]);
    if (!((a == 'r' && b == 'e') || (a == 'a' && b == 'w'))) return false;
    size_t i = 2;
    if (s[i] == '[') {
        i = SkipDigits(s, i + 1);
        if (i >= s.size() || s[i] != ']') return false;
        ++i;
    } else if (s[i] == '^') {
        i = SkipDigits(s, i + 1);
    }
    return i < s.size() && s[i] == ':';
}

// Where a counter stands: [Begin, End) all of it, brackets included; the
// digits of its two numbers end before PartEnd and TotalEnd.
struct cCounter {
    size_t Begin = 0, End = 0;
    size_t PartEnd = 0, TotalEnd = 0;
    bool Bracketed = false;
};

// The two numbers of a counter from the first digit at `i`: "p/q" (when
// `slash`) or "p of q". Gives the position after q, npos when there is no
// such pair.
size_t ReadNumbers(std::string_view s, size_t i, bool slash, cCounter& c)
{
    const size_t partEnd = SkipDigits(s, i);
    if (partEnd == i) return npos;
    size_t k = SkipBlanks(s, partEnd);
    if (slash && k < s.size() && s[k] == '/') {
        ++k;
    } else if (k > partEnd && k + 2 < s.size() && Lower(s[k]) == 'o' && Lower(s[k + 1]) == 'f' &&
               IsBlank(s[k + 2])) {
        k += 2;
    } else {
        return npos;
    }
    const size_t totalStart = SkipBlanks(s, k);
    const size_t totalEnd = SkipDigits(s, totalStart);
    if (totalEnd == totalStart) return npos;
    c.PartEnd = partEnd;
    c.TotalEnd = totalEnd;
    return totalEnd;
}

// "(p/q)", "[p/q]", "(p of q)" or "[p of q]" opening at `i`.
bool ReadBracketed(std::string_view s, size_t i, cCounter& c)
{
    const char close = s[i] == '(' ? ')' : ']';
    const size_t end = ReadNumbers(s, SkipBlanks(s, i + 1), true, c);
    if (end == npos) return false;
    const size_t j = SkipBlanks(s, end);
    if (j >= s.size() || s[j] != close) return false;
    c.Begin = i;
    c.End = j + 1;
    c.Bracketed = true;
    return true;
}

// "p of q" as words of their own, from the digit at `i`.
bool ReadSpelledOut(std::string_view s, size_t i, cCounter& c)
{
    if (i > 0 && IsWordByte(s[i - 1])) return false;
    const size_t end = ReadNumbers(s, i, false, c);
    if (end == npos || (end < s.size() && IsWordByte(s[end]))) return false;
    c.Begin = i;
    c.End = end;
    c.Bracketed = false;
    return true;
}

// The last counter outside quotes. A quoted name is never a counter,
// whatever digits it holds; a quote that is never closed is just a
// character.
bool FindLastCounter(std::string_view s, cCounter& last)
{
    bool found = false;
    for (size_t i = 0; i < s.size();) {
        const char ch = s[i];
        cCounter c;
        if (ch == '"') {
            const size_t close = s.find('"', i + 1);
            i = close == npos ? i + 1 : close + 1;
        } else if (((ch == '(' || ch == '[') && ReadBracketed(s, i, c)) || (IsDigit(ch) && ReadSpelledOut(s, i, c))) {
            last = c;
            found = true;
            i = c.End;
        } else {
            i = IsDigit(ch) ? SkipDigits(s, i) : i + 1;
        }
    }
    return found;
}

// "[1/7] - ..." numbers the files of a set: the parts of each file are
// counted by a counter of their own.
bool IsSetCounter(std::string_view s, const cCounter& c)
{
    if (c.Begin != 0 || !c.Bracketed) return false;
    const size_t next = SkipBlanks(s, c.End);
    return next > c.End && next < s.size() && s[next] == '-';
}

}  // namespace

bool ReplaceTrailingNumber(std::string_view s, std::string& key, int& p, int32_t& number)
{
    if (p < 1 || p > static_cast<int>(s.size())) return false;
    int first = p; // 1-based position of the run's first digit
    while (first >= 1 && IsDigit(s[first - 1])) --first;
    const int runStart = first + 1;
    const int runLength = p - first;
    p = first;
    if (runLength == 0) return false;
    int64_t value = 0;
    for (int i = runStart; i < runStart + runLength; ++i) {
        value = value * 10 + (s[i - 1] - '0');
        if (value > INT32_MAX) return false;
    }
    if (static_cast<size_t>(runStart - 1 + runLength) > key.size()) return false;
    key.replace(runStart - 1, runLength, PartPlaceholder);
    number = static_cast<int32_t>(value);
    return true;
}

bool DetectPartNumbers(std::string_view subject, std::string& key, int32_t& part, int32_t& total)
{
    const std::string_view s = TrimBlanks(subject);
    cCounter counter;
    if (s.empty() || s.size() > INT_MAX || IsReplySubject(s) || !FindLastCounter(s, counter) ||
        IsSetCounter(s, counter))
        return false;
    // Room for both placeholders at once: one allocation at most.
    key.reserve(s.size() + 2 * std::char_traits<char>::length(PartPlaceholder));
    key.assign(s);
    // The total first: its digits stand after the part's, so replacing
    // them leaves the part's positions as they were.
    int p = static_cast<int>(counter.TotalEnd);
    int32_t foundTotal = 0, foundPart = 0;
    if (!ReplaceTrailingNumber(s, key, p, foundTotal)) return false;
    p = static_cast<int>(counter.PartEnd);
    if (!ReplaceTrailingNumber(s, key, p, foundPart)) return false;
    if (foundPart < 1 || foundPart > foundTotal || foundTotal > MaxSeriesParts) return false;
    part = foundPart;
    total = foundTotal;
    return true;
}

// ---- File names

namespace {

// A word without the brackets, quotes and punctuation round it.
std::string_view TrimWord(std::string_view w)
{
    constexpr std::string_view opening = "([{<'\"", closing = ")]}>'\",;:!?";
    while (!w.empty() && opening.find(w.front()) != npos) w.remove_prefix(1);
    while (!w.empty() && closing.find(w.back()) != npos) w.remove_suffix(1);
    return w;
}

// A name, a dot and an extension: "manual.pdf", "archive.7z",
// "set.part01.rar", the pieces of a split file ("movie.001"). A version
// ("v1.0") or a size ("1.5GB") is none.
bool LooksLikeFileName(std::string_view w)
{
    const size_t dot = w.rfind('.');
    if (dot == npos || dot == 0 || dot + 1 == w.size()) return false;
    const std::string_view stem = w.substr(0, dot), extension = w.substr(dot + 1);
    if (extension.size() > 8 || !std::all_of(extension.begin(), extension.end(), IsAsciiAlnum)) return false;
    if (std::all_of(extension.begin(), extension.end(), IsDigit)) return extension.size() == 3;
    const bool numberBefore = stem.find_first_not_of("0123456789.") == npos;
    return !(numberBefore && IsDigit(extension.front()));
}

// The first quoted text that looks like a file name, else the first
// quoted text; `fileName` says which.
std::string_view QuotedName(std::string_view s, bool& fileName)
{
    std::string_view first;
    for (size_t open = s.find('"'); open != npos;) {
        const size_t close = s.find('"', open + 1);
        if (close == npos) break;
        const std::string_view quoted = TrimBlanks(s.substr(open + 1, close - open - 1));
        if ((fileName = LooksLikeFileName(quoted))) return quoted;
        if (first.empty()) first = quoted;
        open = s.find('"', close + 1);
    }
    return first;
}

bool IsNameSeparator(char c) { return c == ' ' || c == '.' || c == '-' || c == '_'; }

// The longest start all names share that ends where each of them ends or
// has a separator, without the separators it ends in.
std::string_view CommonStart(const std::vector<std::string>& names)
{
    std::string_view common = names.front();
    for (const std::string& name : names) {
        size_t k = 0;
        while (k < common.size() && k < name.size() && common[k] == name[k]) ++k;
        common = common.substr(0, k);
    }
    const auto wordEndsAt = [&names](size_t at) {
        return std::all_of(names.begin(), names.end(),
                           [at](const std::string& n) { return at >= n.size() || IsNameSeparator(n[at]); });
    };
    size_t end = common.size();
    while (end > 0 && !wordEndsAt(end)) --end;
    while (end > 0 && IsNameSeparator(common[end - 1])) --end;
    return common.substr(0, end);
}

}  // namespace

std::string SubjectFileName(std::string_view subject)
{
    const std::string_view s = TrimBlanks(subject);
    bool quotedIsFileName = false;
    const std::string_view quoted = QuotedName(s, quotedIsFileName);
    if (quotedIsFileName) return std::string(quoted);
    cCounter counter;
    const size_t counterAt = FindLastCounter(s, counter) ? counter.Begin : s.size();
    std::string_view before, after;
    for (size_t i = SkipBlanks(s, 0); i < s.size(); i = SkipBlanks(s, i)) {
        size_t end = i;
        while (end < s.size() && !IsBlank(s[end])) ++end;
        const std::string_view word = TrimWord(s.substr(i, end - i));
        if (LooksLikeFileName(word)) {
            if (end <= counterAt) before = word;
            else if (after.empty()) after = word;
        }
        i = end;
    }
    if (!before.empty()) return std::string(before);
    return std::string(after.empty() ? quoted : after);
}

std::string SeriesFileName(const std::vector<std::string>& subjects)
{
    std::vector<std::string> names;
    for (const std::string& subject : subjects) {
        std::string name = SubjectFileName(subject);
        names.push_back(name.empty() ? std::string(TrimBlanks(subject)) : std::move(name));
    }
    if (names.empty()) return {};
    const std::string_view common = CommonStart(names);
    const bool named = std::any_of(common.begin(), common.end(), IsWordByte);
    return std::string(named ? common : std::string_view(names.front()));
}
