#pragma once
// Header utilities shared by the tasks, the parser, the views and the compose
// window: addresses and the user's identity, References, quoted-printable
// text and encoded words, free names in the downloads folder, the
// attribution line of a reply, and the outgoing side (date and zone text,
// message id, header block). Part counters of binary posts: unitPartCounter.
//
// Positions in texts count from 1 where an interface names one.

#include "model/unitArticle.h"
#include "model/unitStringList.h"

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr const char* ProgramName = "Halbrek Tidora";
// The version with two decimals and the system's decimal separator.
std::string VersionText();
// The version as headers write it: two decimals after a dot, in every locale.
std::string HeaderVersionText();
inline constexpr const char* NoNameFileName = "No name";
inline constexpr const char* DefaultReplyLine = "$a wrote:";

// ---- Addresses and identity

// The display name of an address: "John Smith <js@x>" and "js@x (John
// Smith)" both give John Smith; a bare address gives itself.
std::string AddressName(const std::string& address);
// The mail address of an address, without enclosing angle brackets.
std::string AddressEmail(const std::string& address);
// name <email>, or the one of the two that is not empty.
std::string FormatAddress(const std::string& name, const std::string& email);

// ---- References

// The message ids of a References value, each up to its ">", joined by one
// blank; text after the last ">" is dropped. `count` gets the number of ids.
std::string NormalizeReferences(std::string_view raw, int32_t& count);

// True for an id a connection may send in a command: angle brackets round
// it, at most 250 bytes, printable ASCII without blanks.
bool IsSendableMessageID(std::string_view id);

// ---- Decoding

// Quoted-printable article text: "=" + line break is a soft break, "=" + two
// hex digits the byte they give (64 for anything else), a dangling "=" ends
// the text.
std::string DecodeQuotedPrintable(std::string_view text);
// The Q decoding of encoded words: as quoted-printable, and "_" is a blank.
std::string DecodeQWord(std::string_view text);
// Decodes every "=?charset?Q|B?text?=" word of a Subject or From value into
// UTF-8 (an unknown charset keeps the decoded bytes). Decoded text is never
// searched again. Blanks between two encoded words are dropped (RFC 2047:
// they only separate the words a long text was split into); blanks next
// to plain text stay.
std::string DecodeEncodedWords(const std::string& text);
// The same on the text itself, which stays untouched (no copy made) when it
// holds no "=?".
void DecodeEncodedWordsInPlace(std::string& text);

// ---- Files

// The plain file name that an article's name is reduced to: only the last
// path component, without the characters \ / : * ? " < > |, control
// characters and bidirectional controls (U+202E and friends), shortened to a length every file system takes (extension kept);
// empty, blank-only and dot-only names become "No name".
std::string PlainFileName(const std::string& name);
// A path directly in `directory` (which ends with '/') for PlainFileName(name)
// that no directory entry holds yet: "name (1).ext", "name (2).ext", ... when
// taken. The file is not created.
std::string UniquePathIn(const std::string& directory, const std::string& name);
// UniquePathIn the downloads folder.
std::string UniqueDownloadPath(const std::string& name);

// ---- Reply attribution

// The template with "$a" replaced by FromName, "$d" by Date in the locale's
// short date and long time, "$g" by Newsgroups; inserted text is never
// searched again.
std::string BuildAttribution(const cMessage& msg, const std::string& replyLine);

// ---- Outgoing article

// The decimal number with "0" in front until it has `width` characters.
std::string ZeroPad(int64_t number, int width);
// "GMT" for a zero offset, else "+hhmm" or "-hhmm": the local offset now.
std::string LocalZoneString();
// "Fri, 2 Jan 2004 15:04:05 +0100": English names, today's zone.
std::string FormatInternetDate(double date);
// A message id unique worldwide: "<" + 160 random bits in base 32 + "@" +
// the domain of the sender's address + ">". An address without a usable
// domain (none, a bare host name, "localhost", an address literal) gets
// FallbackMessageIDDomain: ".invalid" is reserved (RFC 6761), so the id can
// never claim a domain that belongs to someone else.
std::string NewMessageID(const std::string& senderAddress);
inline constexpr const char* FallbackMessageIDDomain = "halbrek-tidora.invalid";
// The domain of the address, lower-cased, when a message id may use it:
// at least two labels of letters, digits and hyphens, not "localhost".
// Empty otherwise.
std::string MessageIDDomain(const std::string& senderAddress);

// What the header block adds beyond the record: the X-Newsreader line and
// the lines of "Headers.txt".
struct cHeaderBlockExtras {
    bool AddAppID = true;
    cStringList ExtraHeaders;
};
// Appends From, Subject, Newsgroups, Date, Lines, Message-ID, References
// (when set), Mime-Version, Content-Type (for a body with 8-bit text),
// Content-Transfer-Encoding, X-Newsreader (when asked for) and the extra
// lines that are well-formed header lines (the others are left out, see
// unitHeaderLines.h). Line breaks inside the record's values become blanks,
// so a value can never start a header line of its own. Subject and the From
// display name are encoded words when they are not plain ASCII, and folded
// (see unitHeaderEncoding.h). A body with a byte above 127 is declared UTF-8
// and 8bit; a plain ASCII body stays 7bit.
void BuildHeaderBlock(const cMessage& msg, cStringList& list, const cHeaderBlockExtras& extras);
