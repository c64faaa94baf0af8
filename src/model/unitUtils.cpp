/*
 * Path, file and text helpers on POSIX calls and the standard library. The only shared state is
 * the mutex and generator inside MakeUniqueFileName, and NewTempFileName reads the temp directory
 * from AppPaths. Existence checks go through stat, so a path stat cannot read counts as absent.
 * Text helpers work on bytes and treat every byte up to space as blank. They number found
 * positions from 1, with 0 for none.
 */
#include "model/unitUtils.h"

#include "model/unitAppPaths.h"
#include "platform/unitPlatform.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

std::string AddBackslash(const std::string& path)
{
    // An empty path stays empty rather than becoming the root.
    if (path.empty() || path.back() == PathDelim) return path;
    return path + PathDelim;
}

std::string RemoveBackslash(const std::string& path)
{
    // Only one trailing separator is removed: "a//" gives "a/".
    if (!path.empty() && path.back() == PathDelim) return path.substr(0, path.size() - 1);
    return path;
}

std::string FileNameWithoutExtension(const std::string& name)
{
    const size_t sep = name.rfind(PathDelim);
    const size_t dot = name.rfind('.');
    std::string result = name;
    // Only a dot after the last separator starts an extension, so "dir.d/file" keeps its dot.
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) result.erase(dot);
    const size_t first = result.find('.');
    // A dot left at the end goes too, but only when it is the name's first dot: "a..b" gives "a."
    // and then "a".
    if (first != std::string::npos && first + 1 == result.size()) result.erase(first);
    return result;
}

std::string DirectoryOf(const std::string& path)
{
    const size_t sep = path.rfind(PathDelim);
    if (sep == std::string::npos) return ".";
    return sep == 0 ? std::string(1, PathDelim) : path.substr(0, sep);
}

bool IsPlainName(const std::string& name)
{
    // Dots alone name no file of their own ("...": hard to see, easy to
    // take for a parent directory).
    if (name.find_first_not_of('.') == std::string::npos) return false;
    // Bytes from 0x80 up pass, so names in UTF-8 are accepted.
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || static_cast<unsigned char>(c) < ' ' || c == 0x7F;
    });
}

bool DirectoryExists(const std::string& path)
{
    struct stat st {};
    // The root "/" is kept whole. Any longer path loses one trailing separator before stat, and an
    // empty path is never a directory.
    const std::string p = path.size() > 1 ? RemoveBackslash(path) : path;
    return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    // Whatever stat finds that is not a directory counts as a file, devices and pipes included.
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int32_t GetFileSize(const std::string& path)
{
    struct stat st {};
    // A missing file and a directory both give 0, so 0 does not tell an empty file from an absent
    // one.
    if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
    return st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
}

std::string MakeUniqueFileName(const std::string& directory, const std::string& prefix,
                               const std::string& extension)
{
    // Function statics are shared by every call. The mutex keeps threads from using the generator
    // at once, and it is reseeded from the steady clock on each call.
    static std::mutex lock;
    static std::mt19937 random;
    std::lock_guard guard(lock);
    random.seed(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    // Random probes find a free name fast; the sweep proves none is left.
    std::uniform_int_distribution<int> pick(0, 9999);
    // Up to 200 random picks; the same number may come up more than once.
    for (int i = 0; i < 200; ++i) {
        std::string name = directory + prefix + std::to_string(pick(random)) + "." + extension;
        if (!FileExists(name) && !DirectoryExists(name)) return name;
    }
    // The sweep checks each number in order, so the exception comes only when all 10000 exist as a
    // file or a directory. The numbers are not zero-padded: prefix + "7", not "0007".
    for (int n = 0; n <= 9999; ++n) {
        std::string name = directory + prefix + std::to_string(n) + "." + extension;
        if (!FileExists(name) && !DirectoryExists(name)) return name;
    }
    throw cNoFreeNameError("All 10000 names " + directory + prefix + "0." + extension + " to " +
                           prefix + "9999." + extension + " are taken.");
}

std::string NewTempFileName()
{
    // 64 random bits from the system, and the name taken with O_EXCL: no
    // second caller, and no file someone placed there, is ever handed out.
    const std::string dir = AppPaths().TempDir;
    // Only EEXIST leads to another draw, at most 100 of them.
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint64_t bits = 0;
        // Anything but a full 8 bytes throws; a name is never built from fewer random bits.
        if (getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits))
            throw std::runtime_error(std::string("No random numbers: ") + std::strerror(errno));
        char digits[17];
        // 16 hex digits and the terminator fill the 17-byte buffer exactly.
        std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(bits));
        const std::string name = dir + "Temp" + digits + ".tmp";
        // O_CREAT with O_EXCL fails with EEXIST on any existing name, a link included, so a name
        // returned was created by this call.
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // Only the name is handed back; the descriptor is closed at once.
            close(fd);
            return name;
        }
        if (errno != EEXIST)
            throw std::runtime_error("Cannot create file \"" + name + "\". " + std::strerror(errno));
    }
    throw cNoFreeNameError("No free temporary name in " + dir);
}

void MoveToRecycleBin(const std::string& path) { Platform().MoveToRecycleBin(path); }

void OpenWithShell(const std::string& target) { Platform().OpenWithShell(target); }

// Removes each listed character rather than replacing it: "a:b" gives "ab". Control bytes stay,
// and the result may be empty.
std::string SanitizeFileName(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (std::string_view("\\/:*?\"<>|").find(c) == std::string_view::npos) out += c;
    return out;
}

namespace {
// Two decimals with the locale's separators: 1,024.00
std::string FormatTwoDecimals(double value)
{
    // A separator goes before each digit that has a multiple of three digits after it: "1234567"
    // gives 1,234,567.
    const cLocaleFormats locale = Platform().Locale();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    std::string digits(buffer);
    const size_t dot = digits.find('.');
    std::string whole = digits.substr(0, dot);
    std::string grouped;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += locale.ThousandSeparator;
        grouped += whole[i];
    }
    return grouped + locale.DecimalSeparator + digits.substr(dot + 1);
}
}

std::string FormatSize(int64_t bytes)
{
    // 1 KB is 1024 bytes: 1536 gives 1.50 KB and 1048576 gives 1.00 MB. There is no larger unit,
    // and negative values print as bytes.
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    if (bytes < 1048576) return FormatTwoDecimals(bytes / 1024.0) + " KB";
    return FormatTwoDecimals(bytes / 1048576.0) + " MB";
}

std::vector<std::string> SplitText(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // Empty pieces between adjacent separators are kept, but a trailing separator adds none:
    // "a,,b," gives "a", "", "b", and empty text gives no pieces.
    for (size_t pos; (pos = text.find(separator, start)) != std::string::npos; start = pos + 1)
        pieces.push_back(text.substr(start, pos - start));
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

int LastIndexOf(char c, const std::string& text)
{
    const size_t pos = text.rfind(c);
    // Counts from 1: '/' in "a/b" gives 2, and an absent character gives 0.
    return pos == std::string::npos ? 0 : static_cast<int>(pos) + 1;
}

std::string ReplaceAll(const std::string& text, const std::string& pattern,
                       const std::string& replacement)
{
    // An empty pattern would match at every position, so the text comes back unchanged.
    if (pattern.empty()) return text;
    std::string out;
    size_t start = 0;
    // Searching resumes after each match, so replaced text is never searched again: replacing "aa"
    // with "a" in "aaaa" gives "aa".
    for (size_t pos; (pos = text.find(pattern, start)) != std::string::npos;
         start = pos + pattern.size()) {
        out.append(text, start, pos - start);
        out += replacement;
    }
    out.append(text, start, std::string::npos);
    return out;
}

std::string_view TrimBlanks(std::string_view text)
{
    size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
    return text.substr(first, last - first);
}

std::string StripEnclosing(const std::string& text, char opening, char closing)
{
    // A closing of 0 means the same character on both ends, as for quotes.
    if (closing == 0) closing = opening;
    std::string result(TrimBlanks(text));
    // Strips one pair only, after trimming, and only when at least two characters remain, so a
    // lone quote stays.
    if (result.size() > 1 && result.front() == opening && result.back() == closing)
        result = result.substr(1, result.size() - 2);
    return result;
}

std::string Unquote(const std::string& text)
{
    // Double quotes are stripped before single ones. Single quotes inside double quotes both go,
    // but double quotes inside single quotes stay.
    return StripEnclosing(StripEnclosing(text, '"'), '\'');
}

bool TryStrToInt(std::string_view text, int32_t& value)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    // Only spaces are skipped, not tabs. Empty text or a lone sign is no number.
    if (i == text.size()) return false;
    int64_t n = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        n = n * 10 + (text[i] - '0');
        // The bound INT32_MAX + 1 lets -2147483648 through before the sign is applied, and stops
        // long digit runs before int64 could overflow.
        if (n > int64_t(INT32_MAX) + 1) return false;
    }
    if (negative) n = -n;
    // A positive 2147483648 fails here.
    if (n > INT32_MAX || n < INT32_MIN) return false;
    value = static_cast<int32_t>(n);
    return true;
}

int32_t StrToIntDefault(const std::string& text, int32_t def)
{
    int32_t value;
    // Any text TryStrToInt refuses gives def, trailing blanks included.
    return TryStrToInt(text, value) ? value : def;
}

namespace {
// The built-in offset of the older password form.
constexpr int BuiltInCharOffset = 17;
}

std::string EncodeCharCodes(const std::string& text, int offset)
{
    // -1 selects the built-in offset, so -1 itself can never serve as an offset.
    if (offset == -1) offset = BuiltInCharOffset;
    std::string out;
    for (unsigned char c : text) {
        if (!out.empty()) out += ',';
        // Each byte is read unsigned, so a code can go negative: with 17, a tab (9) becomes -8.
        out += std::to_string(int(c) - offset);
    }
    return out;
}

std::string DecodeCharCodes(const std::string& text, int offset)
{
    if (offset == -1) offset = BuiltInCharOffset;
    std::string out;
    for (const auto& piece : SplitText(text, ',')) {
        int32_t n;
        // A piece that is no integer, or whose byte would fall outside 0..255, makes the whole
        // result empty; empty input also gives empty text.
        if (!TryStrToInt(piece, n) || n + offset < 0 || n + offset > 255) return {};
        out += static_cast<char>(n + offset);
    }
    return out;
}
