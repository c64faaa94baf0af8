#include "model/unitNewsUtils.h"

#include "model/unitAppPaths.h"
#include "model/unitBidiControls.h"
#include "model/unitCharset.h"
#include "model/unitDateFormat.h"
#include "model/unitHeaderEncoding.h"
#include "model/unitHeaderLines.h"
#include "model/unitUtils.h"
#include "platform/unitPlatform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>

namespace {

constexpr size_t npos = std::string::npos;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// s.substr with a start and count that may run outside the text.
std::string Slice(const std::string& s, long long from, long long count)
{
    if (from < 0) from = 0;
    if (count <= 0 || from >= static_cast<long long>(s.size())) return {};
    return s.substr(static_cast<size_t>(from), static_cast<size_t>(count));
}

} // namespace

// ---- Addresses and identity

std::string AddressName(const std::string& address)
{
    const size_t lt = address.find('<');
    if (lt != npos && lt > 0) return address.substr(0, lt - 1);
    const size_t paren = address.find('(');
    if (paren != npos)
        return Slice(address, paren + 1, static_cast<long long>(address.size()) - paren - 2);
    return address;
}

std::string AddressEmail(const std::string& address)
{
    std::string email = address;
    const size_t lt = address.find('<');
    const size_t paren = address.find('(');
    if (lt != npos)
        email = Slice(address, lt + 1, static_cast<long long>(address.size()) - lt - 2);
    else if (paren != npos)
        email = Slice(address, 0, static_cast<long long>(paren) - 1);
    return StripEnclosing(email, '<', '>');
}

std::string FormatAddress(const std::string& name, const std::string& email)
{
    if (name.empty()) return email;
    return email.empty() ? name : name + " <" + email + ">";
}

// ---- References

bool IsSendableMessageID(std::string_view id)
{
    return id.size() >= 3 && id.size() <= 250 && id.front() == '<' && id.back() == '>' &&
           std::all_of(id.begin(), id.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

std::string NormalizeReferences(std::string_view raw, int32_t& count)
{
    const std::string_view s = TrimBlanks(raw);
    std::string result;
    count = 0;
    if (s.find('>') == npos) return result;
    // The ids and one blank between them mostly take no more room than the
    // value they come from.
    result.reserve(s.size());
    size_t pos = 0;
    for (size_t gt; (gt = s.find('>', pos)) != npos;) {
        if (!result.empty()) result += ' ';
        result.append(s.substr(pos, gt + 1 - pos));
        ++count;
        pos = gt + 1;
        const size_t lt = s.find('<', pos);
        if (lt != npos) pos = lt;
        while (pos < s.size() && IsBlank(s[pos])) ++pos;
    }
    return result;
}

// ---- Decoding

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string DecodeQuoted(std::string_view text, bool underscoreIsBlank)
{
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const char c = text[i];
        if (c != '=') {
            out += underscoreIsBlank && c == '_' ? ' ' : c;
            ++i;
        } else if (i + 1 < n && (text[i + 1] == '\r' || text[i + 1] == '\n')) {
            // A soft line break: the "=" and the line break, whichever of
            // CR LF, CR or LF it is.
            i += text[i + 1] == '\r' && i + 2 < n && text[i + 2] == '\n' ? 3 : 2;
        } else if (i + 2 < n) {
            const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
            out += hi < 0 || lo < 0 ? '@' : static_cast<char>(hi * 16 + lo);
            i += 3;
        } else {
            break;
        }
    }
    return out;
}

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The B encoding of a word. The message model does not link the attachment
// decoders, and a word is short: characters outside the alphabet are
// skipped, "=" ends the text.
std::string DecodeBWord(std::string_view text)
{
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        const int v = Base64Value(c);
        if (v < 0) continue;
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// Decoded header text must stay on one line and must not hold the byte that
// separates packed texts in the store.
void BlankControlCharacters(std::string& text)
{
    for (char& c : text)
        if (static_cast<unsigned char>(c) < ' ' || c == '\x7F') c = ' ';
}

struct cEncodedWord {
    size_t End = 0; // one past its "?="
    std::string_view Charset;
    char Encoding = 0;
    std::string_view Encoded;
};

// The encoded word whose "=?" stands at `start`, or false when the text
// holds no complete one from there.
bool ParseEncodedWord(std::string_view text, size_t start, cEncodedWord& word)
{
    const size_t charsetStart = start + 2;
    const size_t question = text.find('?', charsetStart);
    if (question == npos) return false;
    word.Charset = text.substr(charsetStart, question - charsetStart);
    const char letter = question + 1 < text.size() ? text[question + 1] : 0;
    word.Encoding = letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
    const size_t encodedStart = std::min(question + 3, text.size());
    const size_t close = text.find("?=", encodedStart);
    if (close == npos) return false;
    word.Encoded = text.substr(encodedStart, close - encodedStart);
    word.End = close + 2;
    return true;
}

bool OnlyFoldingBlanks(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

} // namespace

std::string DecodeQuotedPrintable(std::string_view text) { return DecodeQuoted(text, false); }

std::string DecodeQWord(std::string_view text) { return DecodeQuoted(text, true); }

std::string DecodeEncodedWords(const std::string& text)
{
    if (text.find("=?") == npos) return text;
    std::string out;
    size_t pos = 0;
    bool afterWord = false;  // pos is just past a decoded word
    for (size_t start; (start = text.find("=?", pos)) != npos;) {
        cEncodedWord word;
        if (!ParseEncodedWord(text, start, word)) break;
        const bool known = word.Encoding == 'Q' || word.Encoding == 'B';
        // Blanks between two encoded words only separate them (a long text
        // is split into several words and folded there): they are dropped.
        if (!(known && afterWord && OnlyFoldingBlanks(std::string_view(text).substr(pos, start - pos))))
            out.append(text, pos, start - pos);
        afterWord = known;
        if (!known) {
            // Not an encoding we know: the word stays as it was written.
            out.append(text, start, word.End - start);
            pos = word.End;
            continue;
        }
        std::string decoded = word.Encoding == 'Q' ? DecodeQWord(word.Encoded) : DecodeBWord(word.Encoded);
        decoded = ConvertToUtf8(decoded, word.Charset);
        BlankControlCharacters(decoded);
        out += decoded;
        pos = word.End;
    }
    out.append(text, pos, npos);
    return out;
}

void DecodeEncodedWordsInPlace(std::string& text)
{
    if (text.find("=?") != npos) text = DecodeEncodedWords(text);
}

// ---- Files

namespace {

// Leaves room for " (n)" within the 255 bytes a file name may have.
constexpr size_t MaxPlainNameLength = 200;
constexpr size_t MaxKeptExtension = 32;

bool OnlyDotsAndBlanks(const std::string& name)
{
    for (char c : name)
        if (c != '.' && !IsBlank(c)) return false;
    return true;
}

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Cuts to at most `length` bytes without splitting a UTF-8 character (text
// that is no UTF-8 is cut where it is).
std::string CutUtf8(const std::string& s, size_t length)
{
    if (s.size() <= length) return s;
    size_t cut = length;
    for (int n = 0; n < 3 && cut > 0 && IsUtf8Continuation(s[cut]); ++n) --cut;
    return s.substr(0, IsUtf8Continuation(s[cut]) ? length : cut);
}

std::string Shortened(const std::string& name)
{
    if (name.size() <= MaxPlainNameLength) return name;
    const size_t dot = name.rfind('.');
    const std::string extension =
        dot != npos && name.size() - dot <= MaxKeptExtension ? name.substr(dot) : std::string();
    return CutUtf8(name.substr(0, name.size() - extension.size()),
                   MaxPlainNameLength - extension.size()) + extension;
}

// Any directory entry counts, a dangling link included: writing through
// one would land outside the folder.
bool Taken(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

} // namespace

std::string PlainFileName(const std::string& name)
{
    const size_t sep = name.find_last_of("/\\");
    std::string plain = SanitizeFileName(sep == npos ? name : name.substr(sep + 1));
    std::erase_if(plain, [](char c) { return static_cast<unsigned char>(c) < ' ' || c == '\x7F'; });
    plain = Shortened(WithoutBidiControls(plain));
    return OnlyDotsAndBlanks(plain) ? NoNameFileName : plain;
}

std::string UniquePathIn(const std::string& directory, const std::string& name)
{
    const std::string plain = PlainFileName(name);
    std::string path = directory + plain;
    if (!Taken(path)) return path;
    const size_t dot = plain.rfind('.');
    const std::string stem = FileNameWithoutExtension(plain);
    const std::string extension = dot == npos ? std::string() : plain.substr(dot);
    for (long long n = 1;; ++n) {
        path = directory + stem + " (" + std::to_string(n) + ")" + extension;
        if (!Taken(path)) return path;
    }
}

std::string UniqueDownloadPath(const std::string& name)
{
    return UniquePathIn(AppPaths().DownloadsDir, name);
}

// ---- Reply attribution

std::string BuildAttribution(const cMessage& msg, const std::string& replyLine)
{
    // One pass over the template, so text put in is never searched again.
    std::string out;
    for (size_t i = 0; i < replyLine.size(); ++i) {
        const char next = i + 1 < replyLine.size() ? replyLine[i + 1] : 0;
        if (replyLine[i] == '$' && (next == 'a' || next == 'd' || next == 'g')) {
            if (next == 'a') out += msg.FromName;
            else if (next == 'd') out += FormatShortDateLongTime(msg.Date);
            else out += msg.Newsgroups;
            ++i;
        } else {
            out += replyLine[i];
        }
    }
    return out;
}

// ---- Outgoing article

std::string ZeroPad(int64_t number, int width)
{
    std::string text = std::to_string(number);
    if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), '0');
    return text;
}

std::string LocalZoneString()
{
    const int offset = Platform().LocalUtcOffsetMinutes();
    if (offset == 0) return "GMT";
    const int magnitude = offset < 0 ? -offset : offset;
    return (offset > 0 ? "+" : "-") + ZeroPad(magnitude / 60, 2) + ZeroPad(magnitude % 60, 2);
}

std::string FormatInternetDate(double date)
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const cDateTimeParts p = DecodeDateTime(date);
    return std::string(days[DayOfWeek(date)]) + ", " + std::to_string(p.Day) + " " +
           months[p.Month - 1] + " " + std::to_string(p.Year) + " " + ZeroPad(p.Hour, 2) + ":" +
           ZeroPad(p.Minute, 2) + ":" + ZeroPad(p.Second, 2) + " " + LocalZoneString();
}

namespace {

bool IsDomainLabel(std::string_view label)
{
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    return std::all_of(label.begin(), label.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

} // namespace

std::string MessageIDDomain(const std::string& senderAddress)
{
    const size_t at = senderAddress.rfind('@');
    if (at == npos) return {};
    std::string domain = senderAddress.substr(at + 1);
    for (char& c : domain)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!domain.empty() && domain.back() == '.') domain.pop_back();
    const size_t lastDot = domain.rfind('.');
    if (lastDot == npos) return {};
    for (size_t start = 0; start <= domain.size();) {
        const size_t dot = std::min(domain.find('.', start), domain.size());
        if (!IsDomainLabel(std::string_view(domain).substr(start, dot - start))) return {};
        start = dot + 1;
    }
    // A top level of digits only is an address, not a name.
    const std::string top = domain.substr(lastDot + 1);
    if (top == "localhost" || top.find_first_not_of("0123456789-") == npos) return {};
    return domain;
}

std::string NewMessageID(const std::string& senderAddress)
{
    // The system's entropy source, not a seeded generator: ids made on
    // many machines at once must not meet.
    static const char base32[] = "abcdefghijklmnopqrstuvwxyz234567";
    std::random_device entropy;
    uint64_t bits = 0;
    int held = 0;
    std::string random;
    for (int produced = 0; produced < 160; produced += 5) {
        if (held < 5) {
            bits = (bits << 32) | entropy();
            held += 32;
        }
        held -= 5;
        random += base32[(bits >> held) & 31];
    }
    std::string domain = MessageIDDomain(senderAddress);
    if (domain.empty()) domain = FallbackMessageIDDomain;
    return "<" + random + "@" + domain + ">";
}

namespace {
// The version in hundredths (1.26 is 126), given by the build from the
// project's version, so the about box, the headers, tidora-cli and the
// package agree.
constexpr int ProgramVersionHundredths = TIDORA_VERSION_HUNDREDTHS;
}  // namespace

std::string VersionText()
{
    return std::to_string(ProgramVersionHundredths / 100) + Platform().Locale().DecimalSeparator +
           ZeroPad(ProgramVersionHundredths % 100, 2);
}

std::string HeaderVersionText()
{
    return std::to_string(ProgramVersionHundredths / 100) + "." + ZeroPad(ProgramVersionHundredths % 100, 2);
}

namespace {

std::string OneLine(std::string value)
{
    for (char& c : value)
        if (c == '\r' || c == '\n') c = ' ';
    return value;
}

bool HasEightBitText(const cStringList* lines)
{
    if (!lines) return false;
    for (const auto& line : *lines)
        for (char c : line)
            if (static_cast<unsigned char>(c) > 127) return true;
    return false;
}

void AppendLines(cStringList& list, cStringList lines)
{
    for (auto& line : lines) list.push_back(std::move(line));
}

} // namespace

void BuildHeaderBlock(const cMessage& msg, cStringList& list, const cHeaderBlockExtras& extras)
{
    AppendLines(list, EncodeAddressHeader("From", OneLine(msg.From)));
    AppendLines(list, EncodeTextHeader("Subject", OneLine(msg.Subject)));
    list.push_back("Newsgroups: " + OneLine(msg.Newsgroups));
    list.push_back("Date: " + FormatInternetDate(msg.Date));
    list.push_back("Lines: " + std::to_string(msg.Body ? msg.Body->size() : 0));
    list.push_back("Message-ID: " + OneLine(msg.MessageID));
    if (!msg.References.empty()) list.push_back("References: " + OneLine(msg.References));
    list.push_back("Mime-Version: 1.0");
    if (HasEightBitText(msg.Body.get())) {
        list.push_back("Content-Type: text/plain; charset=UTF-8");
        list.push_back("Content-Transfer-Encoding: 8bit");
    } else {
        list.push_back("Content-Transfer-Encoding: 7bit");
    }
    if (extras.AddAppID) list.push_back(std::string("X-Newsreader: ") + ProgramName + " " + HeaderVersionText());
    // A blank or malformed line would end the block early or break the article.
    for (const auto& line : extras.ExtraHeaders)
        if (ExtraHeaderLineProblem(line).empty()) list.push_back(line);
}
