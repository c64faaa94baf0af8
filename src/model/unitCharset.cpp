#include "model/unitCharset.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace {

constexpr size_t MaxCharsetNameLength = 40;
constexpr const char* ReplacementCharacter = "\xEF\xBF\xBD";

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The iconv name for a declared charset; empty when the name is unusable.
// Names are limited to the characters charset names are made of, so nothing
// reaches iconv that it would read as options ("//TRANSLIT" and the like).
// A language suffix ("utf-8*en") is dropped.
std::string IconvName(std::string_view charset)
{
    std::string name = Lower(charset.substr(0, charset.find('*')));
    while (!name.empty() && (name.back() == ' ' || name.back() == '"')) name.pop_back();
    while (!name.empty() && (name.front() == ' ' || name.front() == '"')) name.erase(0, 1);
    if (name.empty() || name.size() > MaxCharsetNameLength) return {};
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.' || c == ':' || c == '+';
        if (!ok) return {};
    }
    if (name == "us-ascii" || name == "ascii" || name == "iso-8859-1" || name == "iso8859-1" ||
        name == "latin1" || name == "l1")
        return "WINDOWS-1252";
    return name;
}

bool IsUtf8Name(const std::string& name) { return name == "utf-8" || name == "utf8"; }

// Charsets whose 7-bit text is not ASCII (escape sequences, shifted or wide
// forms): their pure-ASCII bytes still need converting.
bool IsAsciiCompatible(const std::string& name)
{
    for (const char* prefix : {"iso-2022", "utf-7", "utf7", "hz", "utf-16", "utf16", "utf-32",
                               "utf32", "ucs", "unicode"})
        if (name.rfind(prefix, 0) == 0) return false;
    return true;
}

bool IsAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// One conversion descriptor per thread, kept for the last charset used: a
// body's lines and a header's words mostly share one charset.
class cConverter {
public:
    ~cConverter() { Close(); }

    iconv_t For(const std::string& name)
    {
        if (name != Name) {
            Close();
            Name = name;
            Handle = iconv_open("UTF-8", name.c_str());
        }
        if (Handle != Invalid()) iconv(Handle, nullptr, nullptr, nullptr, nullptr);
        return Handle;
    }

    static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }

private:
    void Close()
    {
        if (Handle != Invalid()) iconv_close(Handle);
        Handle = Invalid();
    }

    std::string Name;
    iconv_t Handle = Invalid();
};

thread_local cConverter ThreadConverter;

std::string Convert(iconv_t cd, std::string_view text)
{
    std::string out;
    out.resize(text.size() * 2 + 16);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    size_t used = 0;
    while (inLeft > 0) {
        char* outPtr = out.data() + used;
        size_t outLeft = out.size() - used;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        used = out.size() - outLeft;
        if (rc != size_t(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else {
            // EILSEQ, or EINVAL for a sequence cut off at the end.
            out.replace(used, 3, ReplacementCharacter);
            used += 3;
            ++in;
            --inLeft;
            if (out.size() - used < 16) out.resize(out.size() * 2);
        }
    }
    out.resize(used);
    return out;
}

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; its five unused
// codes keep their Latin-1 control meaning.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendUtf8(std::string& out, char16_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The length of the UTF-8 sequence at s[i], 0 when it is not a valid one.
size_t Utf8SequenceLength(std::string_view s, size_t i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t code, min;
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) n = 2, code = b & 0x1F, min = 0x80;
    else if ((b & 0xF0) == 0xE0) n = 3, code = b & 0x0F, min = 0x800;
    else if ((b & 0xF8) == 0xF0) n = 4, code = b & 0x07, min = 0x10000;
    else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        code = code << 6 | (c & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return n;
}

} // namespace

bool IsValidUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8SequenceLength(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string DisplayUtf8(std::string_view text)
{
    if (IsValidUtf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char16_t(b));
    }
    return out;
}

bool IsKnownCharset(std::string_view charset)
{
    const std::string name = IconvName(charset);
    return !name.empty() && ThreadConverter.For(name) != cConverter::Invalid();
}

std::string ConvertToUtf8(std::string_view text, std::string_view charset)
{
    const std::string name = IconvName(charset);
    // UTF-8 stays as it is, valid or not: the viewer reads invalid UTF-8 as
    // Windows-1252, which is what such text mostly is.
    if (text.empty() || name.empty() || IsUtf8Name(name)) return std::string(text);
    if (IsAsciiCompatible(name) && IsAscii(text)) return std::string(text);
    const iconv_t cd = ThreadConverter.For(name);
    if (cd == cConverter::Invalid()) return std::string(text);
    return Convert(cd, text);
}
