/*
 * ParseNewsUrl trims blanks and tabs and passes the link to ParseLink, which fills a cNewsUrl step
 * by step and stops at the first problem, leaving its reason in `error` through Fail. A news: link
 * names a group or a message id, with or without a "//server/" in front. An nntp: link must name a
 * server, optionally followed by a group and an article number. ParseAuthority sets Host and Port;
 * the path parsers set Group, MessageID or ArticleNumber. The whole link is checked for printable
 * ASCII first, and each path part is checked again after percent-decoding, because an escape can
 * yield any byte.
 */
#include "model/unitNewsUrl.h"

#include "model/unitArticleNumber.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace {

constexpr size_t MaxLinkLength = 2048;
// A message id is at most 250 bytes, brackets included.
constexpr size_t MaxMessageIDLength = 250;
// A group's store is a file named after the group.
constexpr size_t MaxGroupLength = 200;

const char* const BlankOrControl = "it holds a blank, a control character or a non-ASCII byte";

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char lower, char c) { return std::tolower((unsigned char)c) == lower; });
}

// Visible ASCII only: no blank, control byte or 8-bit byte.
bool Printable(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    c = char(std::tolower((unsigned char)c));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// %XX escapes decoded; false on a broken escape.
bool PercentDecode(std::string_view in, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // Fewer than two characters after the '%' fail, so "%4" at the end is a broken escape
        // here; it is not kept as text.
        if (i + 2 >= in.size()) return false;
        const int high = HexValue(in[i + 1]), low = HexValue(in[i + 2]);
        if (high < 0 || low < 0) return false;
        out += char(high * 16 + low);
        i += 2;
    }
    return true;
}

// Dot-separated parts of letters, digits, '+', '-' and '_'.
bool IsGroupName(std::string_view name)
{
    // Empty parts are refused: ".comp", "comp." and "comp..lang" all fail.
    if (name.empty() || name.size() > MaxGroupLength || name.front() == '.' || name.back() == '.') return false;
    if (name.find("..") != std::string_view::npos) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum((unsigned char)c) || c == '.' || c == '+' || c == '-' || c == '_'; });
}

bool Fail(std::string& error, std::string reason)
{
    error = std::move(reason);
    return false;
}

bool ParseGroup(const std::string& name, cNewsUrl& url, std::string& error)
{
    // Wildcard and bracket characters get a reason of their own before the general name check,
    // since the link names a pattern rather than one group.
    if (name.find_first_of("*?[]") != std::string::npos)
        return Fail(error, "it names several groups (\"" + name + "\")");
    if (!IsGroupName(name)) return Fail(error, "\"" + name + "\" is not a newsgroup name");
    url.Group = name;
    return true;
}

// local@domain, with or without its angle brackets.
bool ParseMessageID(std::string id, cNewsUrl& url, std::string& error)
{
    // Brackets are taken off only as a pair, so "<a@b" keeps its '<' and then fails the "<>"
    // check.
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>') id = id.substr(1, id.size() - 2);
    // The last '@' splits the id, so the local part may hold more '@'. A leading or trailing '@'
    // fails; the caller only comes here when an '@' exists.
    const size_t at = id.rfind('@');
    if (at == 0 || at + 1 == id.size() || id.find_first_of("<>") != std::string::npos)
        return Fail(error, "\"" + id + "\" is not a message id");
    // The 2 counts the brackets put back, so an id of 248 characters without brackets is the
    // longest that passes.
    if (id.size() + 2 > MaxMessageIDLength) return Fail(error, "the message id is longer than 250 characters");
    url.MessageID = "<" + id + ">";
    return true;
}

// What follows news: or news://host/: an article by message id when it
// holds an '@', else a group.
bool ParseNewsTarget(std::string_view raw, cNewsUrl& url, std::string& error)
{
    std::string text;
    if (!PercentDecode(raw, text)) return Fail(error, "it holds a broken %-escape");
    if (text.empty()) return Fail(error, "it names no group or article");
    if (!Printable(text)) return Fail(error, BlankOrControl);
    // The '@' alone decides: any decoded text holding one is read as a message id, never as a
    // group.
    return text.find('@') != std::string::npos ? ParseMessageID(text, url, error) : ParseGroup(text, url, error);
}

// Up to ten digits, so the value cannot overflow before the range check.
bool ParseNumber(std::string_view digits, int64_t& value)
{
    // Ten digits reach at most 9999999999, which fits in int64_t, so the caller's range check sees
    // the true value.
    if (digits.empty() || digits.size() > 10 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit((unsigned char)c); }))
        return false;
    value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return true;
}

bool ParsePort(std::string_view digits, cNewsUrl& url, std::string& error)
{
    int64_t port = 0;
    if (!ParseNumber(digits, port) || port < 1 || port > 65535)
        return Fail(error, "\"" + std::string(digits) + "\" is not a port number");
    // After the 1 to 65535 check the value fits in an int.
    url.Port = int(port);
    return true;
}

// host, host:port, [IPv6] or [IPv6]:port. A login in the link is refused:
// the account holds the login.
bool ParseAuthority(std::string_view authority, cNewsUrl& url, std::string& error)
{
    if (authority.find('@') != std::string_view::npos)
        return Fail(error, "it carries a login; the server's account holds the login");
    std::string_view host = authority;
    std::optional<std::string_view> port;
    bool hostOk = false;
    // "[::1]:119" gives host "::1" and port "119". After the ']' only ':' may follow, and an empty
    // port such as "[::1]:" fails in ParseNumber.
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return Fail(error, "\"" + std::string(authority) + "\" is not a server address");
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') return Fail(error, "\"" + std::string(authority) + "\" is not a server address");
        if (!after.empty()) port = after.substr(1);
        hostOk = !host.empty() && std::all_of(host.begin(), host.end(),
                                              [](char c) { return std::isxdigit((unsigned char)c) || c == ':' || c == '.'; });
    } else {
        // The first colon splits the text, so "host:1:2" leaves the port "1:2", which is no
        // number, and "host:" leaves an empty port that fails.
        const size_t colon = authority.find(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
        }
        // A host may not begin with '-' or '.', but letters, digits, '-' and '.' are otherwise
        // free.
        hostOk = !host.empty() && host.front() != '-' && host.front() != '.' &&
                 std::all_of(host.begin(), host.end(),
                             [](char c) { return std::isalnum((unsigned char)c) || c == '-' || c == '.'; });
    }
    if (!hostOk) return Fail(error, "\"" + std::string(authority) + "\" is not a server address");
    url.Host = std::string(host);
    // Port keeps its default value when the authority names no port.
    return !port || ParsePort(*port, url, error);
}

// group or group/number after nntp://host/.
bool ParseNntpPath(std::string_view path, cNewsUrl& url, std::string& error)
{
    // Without a slash, substr(0, npos) takes the whole path as the group. "comp.lang/12" gives the
    // group "comp.lang" and article 12. Only the group is percent-decoded.
    const size_t slash = path.find('/');
    std::string group;
    if (!PercentDecode(path.substr(0, slash), group)) return Fail(error, "it holds a broken %-escape");
    if (!Printable(group)) return Fail(error, BlankOrControl);
    if (!ParseGroup(group, url, error)) return false;
    if (slash == std::string_view::npos) return true;
    const std::string_view number = path.substr(slash + 1);
    int64_t value = 0;
    // Values below 1 are refused, so article 0 fails even when ParseArticleNumber reads it.
    if (ParseArticleNumber(number, value) != anOk || value < 1)
        return Fail(error, "\"" + std::string(number) + "\" is not an article number");
    url.ArticleNumber = value;
    return true;
}

bool ParseLink(std::string_view link, cNewsUrl& url, std::string& error)
{
    // The length is checked first, on the trimmed link, before any other parsing.
    if (link.size() > MaxLinkLength) return Fail(error, "it is longer than 2048 characters");
    const bool nntp = StartsWithNoCase(link, "nntp:");
    if (!nntp && !StartsWithNoCase(link, "news:")) return Fail(error, "it is not a news: or nntp: link");
    // "news:" and "nntp:" both have five characters, so one cut drops either scheme.
    std::string_view rest = link.substr(5);
    if (!Printable(rest)) return Fail(error, BlankOrControl);
    // This check runs before decoding, so an escaped "%3F" or "%23" gets through here and is left
    // to the later checks.
    if (rest.find_first_of("?#") != std::string_view::npos)
        return Fail(error, "it carries a query or a fragment (\"?\" or \"#\")");
    // "news:comp.lang" goes straight to ParseNewsTarget, while "nntp:comp.lang" fails because it
    // names no server.
    if (rest.substr(0, 2) != "//")
        return nntp ? Fail(error, "an nntp: link names a server (nntp://server/group)")
                    : ParseNewsTarget(rest, url, error);
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    if (!ParseAuthority(rest.substr(0, slash), url, error)) return false;
    const std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (path.empty()) return true;  // the server alone
    return nntp ? ParseNntpPath(path, url, error) : ParseNewsTarget(path, url, error);
}

}  // namespace

// Only blanks and tabs are trimmed, so a line break at either end stays and is refused by the
// printable check.
std::optional<cNewsUrl> ParseNewsUrl(std::string_view link, std::string& error)
{
    while (!link.empty() && (link.front() == ' ' || link.front() == '\t')) link.remove_prefix(1);
    while (!link.empty() && (link.back() == ' ' || link.back() == '\t')) link.remove_suffix(1);
    cNewsUrl url;
    if (!ParseLink(link, url, error)) return std::nullopt;
    return url;
}
