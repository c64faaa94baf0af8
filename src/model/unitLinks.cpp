#include "model/unitLinks.h"

#include "model/unitNewsUtils.h"
#include "model/unitUtils.h"

#include <algorithm>
#include <cctype>

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    // Only the text is lowered, so the prefix must be written in lower case: a prefix "MAILTO:"
    // would never match.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char lower, char c) { return std::tolower((unsigned char)c) == lower; });
}

bool HasBlankOrControl(std::string_view text)
{
    // The cast makes 8-bit bytes count as above the blank, so they are not refused here.
    return std::any_of(text.begin(), text.end(), [](char c) { return (unsigned char)c <= ' ' || c == 0x7F; });
}

// local@domain with the characters a mail address may hold unquoted.
bool IsPlainAddress(std::string_view address)
{
    const size_t at = address.find('@');
    // The single '@' needs text on both sides: "@b.c" and "a@" both fail.
    if (at == 0 || at == std::string_view::npos || at + 1 == address.size()) return false;
    if (address.find('@', at + 1) != std::string_view::npos) return false;
    return std::all_of(address.begin(), address.end(), [](char c) {
        return std::isalnum((unsigned char)c) || std::string_view(".-_+@!#$'*/=^`{|}~").find(c) != std::string_view::npos;
    });
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    c = char(std::tolower((unsigned char)c));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// "%40" and the like as their bytes; a "%" without two hex digits stays.
std::string PercentDecoded(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The test i + 2 < size makes sure both digits exist, so "%4" at the end stays as it is.
        // "%40" gives high 4 and low 0, which is byte 64, '@'.
        const int high = i + 2 < text.size() && text[i] == '%' ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low >= 0) {
            out += char(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

std::string MailtoLink(std::string_view address)
{
    const std::string email = AddressEmail(std::string(TrimBlanks(address)));
    return IsPlainAddress(email) ? "mailto:" + email : std::string();
}

std::string SafeLinkTarget(std::string_view link)
{
    link = TrimBlanks(link);
    if (link.empty() || HasBlankOrControl(link)) return {};
    if (StartsWithNoCase(link, "mailto:")) {
        std::string_view address = link.substr(7);
        address = address.substr(0, address.find('?'));
        return MailtoLink(PercentDecoded(address));
    }
    for (std::string_view scheme : {"http://", "https://", "ftp://", "news:"})
        if (StartsWithNoCase(link, scheme)) return std::string(link);
    if (StartsWithNoCase(link, "www.")) return "http://" + std::string(link);
    return {};
}
