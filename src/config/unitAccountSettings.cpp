/*
 * Reads and writes one account's Settings.ini: fixed sections for the server, personal data,
 * authentication and abbreviations, plus one section per newsgroup. Getters return the stored
 * value or a default. Setters pass the write's result through Check, which keeps the INI file's
 * error for LastError. A group whose name matches an account section or holds '/' gets a prefixed
 * section, and some reads fall back to the bare name when the prefixed section lacks the key. The
 * password is stored sealed, and the char-code form is still read.
 */
#include "config/unitAccountSettings.h"

#include "config/unitSecretBox.h"
#include "model/unitAppPaths.h"
#include "model/unitArticleNumber.h"
#include "model/unitUtils.h"

#include <algorithm>
#include <strings.h>

using namespace AccountKeys;

namespace {

constexpr const char* GroupSectionPrefix = "Group/";

// Compares equal-length strings byte by byte, ignoring ASCII case, so "Server" matches "server".
bool SameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// True for any of the four fixed section names in any case.
bool IsAccountSection(const std::string& name)
{
    const char* const sections[] = {ServerSection, PersonalSection, AuthSection,
                                    AbbreviationsSection};
    return std::any_of(std::begin(sections), std::end(sections),
                       [&](const char* section) { return SameText(name, section); });
}

}  // namespace

std::string AccountSettingsFile(const std::string& account)
{
    // Example: NewsDir, then the account's name, the path separator and "Settings.ini".
    return AppPaths().NewsDir + account + PathDelim + "Settings.ini";
}

std::string GroupSection(const std::string& group)
{
    // A group named like an account section in any case, or holding '/', gets the "Group/" prefix;
    // any other group's section is its own name.
    if (IsAccountSection(group) || group.find('/') != std::string::npos)
        return GroupSectionPrefix + group;
    return group;
}

// Returns the first problem as a message for the user, or empty when the candidate may be added;
// the rules keep the pattern usable as a key of the abbreviations section.
std::string AbbreviationProblem(const cAbbreviation& candidate, const cAbbreviations& list)
{
    const std::string& pattern = candidate.Pattern;
    if (pattern.empty()) return "Type the pattern to shorten.";
    if (pattern.find('=') != std::string::npos) return "A pattern cannot hold \"=\".";
    // Example: " btw" trims to a shorter string and is refused.
    if (TrimBlanks(pattern).size() != pattern.size())
        return "A pattern cannot begin or end with a blank.";
    // pattern[0] is read only after the empty pattern was refused above.
    if (pattern.find_first_of("\r\n") != std::string::npos || pattern[0] == '[' ||
        pattern[0] == ';' || pattern[0] == '#')
        return "A pattern cannot begin with \"[\", \";\" or \"#\", nor hold a line break.";
    if (candidate.ShortForm.find_first_of("\r\n") != std::string::npos)
        return "The shortened form cannot hold a line break.";
    // Duplicates are found ignoring case, and the message quotes the entry already in the list.
    for (const cAbbreviation& a : list)
        if (SameText(a.Pattern, pattern))
            return "The pattern \"" + a.Pattern + "\" is in the list already.";
    return {};
}

cAccountSettings::cAccountSettings(const std::string& settingsFile) : File(settingsFile) {}

std::string cAccountSettings::LastError() const { return Error; }

// Only a failure updates Error, so LastError keeps the last failure until another one replaces it.
bool cAccountSettings::Check(bool ok) const
{
    if (!ok) Error = File.LastError();
    return ok;
}

std::string cAccountSettings::Server() const { return File.ReadString(ServerSection, AccountKeys::Server, ""); }
bool cAccountSettings::SetServer(const std::string& host)
{
    return Check(File.WriteString(ServerSection, AccountKeys::Server, host));
}

int32_t cAccountSettings::Port() const
{
    return File.ReadInteger(ServerSection, AccountKeys::Port, DefaultPort);
}
bool cAccountSettings::SetPort(int32_t port)
{
    return Check(File.WriteInteger(ServerSection, AccountKeys::Port, port));
}

int32_t cAccountSettings::TimeoutForTasks() const
{
    return File.ReadInteger(ServerSection, Timeout, TaskTimeoutDefault);
}
// Same key as TimeoutForTasks; only the default differs when nothing is stored.
int32_t cAccountSettings::TimeoutForDialog() const
{
    return File.ReadInteger(ServerSection, Timeout, DialogTimeoutDefault);
}
bool cAccountSettings::SetTimeout(int32_t seconds)
{
    return Check(File.WriteInteger(ServerSection, Timeout, seconds));
}

bool cAccountSettings::UseTLS() const { return File.ReadBool(ServerSection, AccountKeys::UseTLS, false); }
bool cAccountSettings::SetUseTLS(bool on)
{
    return Check(File.WriteBool(ServerSection, AccountKeys::UseTLS, on));
}

bool cAccountSettings::Compression() const
{
    return File.ReadBool(ServerSection, AccountKeys::Compression, true);
}
bool cAccountSettings::SetCompression(bool on)
{
    return Check(File.WriteBool(ServerSection, AccountKeys::Compression, on));
}

int32_t cAccountSettings::Connections() const
{
    const int32_t count = File.ReadInteger(ServerSection, AccountKeys::Connections, DefaultConnections);
    // A stored value outside MinConnections to MaxConnections gives the default, not the nearest
    // limit.
    return count >= MinConnections && count <= MaxConnections ? count : DefaultConnections;
}
bool cAccountSettings::SetConnections(int32_t count)
{
    return Check(File.WriteInteger(ServerSection, AccountKeys::Connections, count));
}

bool cAccountSettings::DownloadLimitExists() const
{
    return File.ReadBool(ServerSection, AccountKeys::DownloadLimitExists, true);
}
bool cAccountSettings::SetDownloadLimitExists(bool on)
{
    return Check(File.WriteBool(ServerSection, AccountKeys::DownloadLimitExists, on));
}

int32_t cAccountSettings::DownloadLimit() const
{
    return File.ReadInteger(ServerSection, AccountKeys::DownloadLimit, DefaultDownloadLimit);
}
bool cAccountSettings::SetDownloadLimit(int32_t limit)
{
    return Check(File.WriteInteger(ServerSection, AccountKeys::DownloadLimit, limit));
}

std::string cAccountSettings::Name() const { return File.ReadString(PersonalSection, AccountKeys::Name, ""); }
bool cAccountSettings::SetName(const std::string& name)
{
    return Check(File.WriteString(PersonalSection, AccountKeys::Name, name));
}

std::string cAccountSettings::Email() const { return File.ReadString(PersonalSection, AccountKeys::Email, ""); }
bool cAccountSettings::SetEmail(const std::string& email)
{
    return Check(File.WriteString(PersonalSection, AccountKeys::Email, email));
}

bool cAccountSettings::AuthNeeded() const { return File.ReadBool(AuthSection, Needed, false); }
bool cAccountSettings::SetAuthNeeded(bool on) { return Check(File.WriteBool(AuthSection, Needed, on)); }

std::string cAccountSettings::UserName() const { return File.ReadString(AuthSection, AccountKeys::UserName, ""); }
bool cAccountSettings::SetUserName(const std::string& user)
{
    return Check(File.WriteString(AuthSection, AccountKeys::UserName, user));
}

// An empty stored value is success with an empty password; a sealed value is opened, anything else
// is decoded as char codes.
bool cAccountSettings::ReadPassword(std::string& password) const
{
    const std::string stored = File.ReadString(AuthSection, Password, "");
    password.clear();
    if (stored.empty()) return true;
    if (IsSealedSecret(stored)) return OpenSealedSecret(stored, password, Error);
    // The older form: one number per character.
    password = DecodeCharCodes(stored, -1);
    // A decode that yields nothing counts as damaged.
    if (!password.empty()) return true;
    Error = "The stored password is damaged; enter the password again";
    return false;
}

bool cAccountSettings::WritePassword(const std::string& password)
{
    std::string sealed;
    // An empty password is stored as an empty value without sealing, which ReadPassword reads back
    // as empty.
    if (!password.empty() && !SealSecret(password, sealed, Error)) return false;
    return Check(File.WriteString(AuthSection, Password, sealed));
}

// True when a password is stored but not sealed, which a caller can use to rewrite it sealed.
bool cAccountSettings::PasswordInOlderForm() const
{
    const std::string stored = File.ReadString(AuthSection, Password, "");
    return !stored.empty() && !IsSealedSecret(stored);
}

cAbbreviations cAccountSettings::Abbreviations() const
{
    cAbbreviations list;
    // Each key is a pattern and its value the short form, in the section's order.
    for (auto& [pattern, shortForm] : File.ReadSectionValues(AbbreviationsSection))
        list.push_back({pattern, shortForm});
    return list;
}

bool cAccountSettings::WriteAbbreviations(const cAbbreviations& list)
{
    cIniValues values;
    for (const cAbbreviation& a : list) values.emplace_back(a.Pattern, a.ShortForm);
    // The whole section is replaced, so entries left out of the list disappear from the file.
    return Check(File.ReplaceSection(AbbreviationsSection, values));
}

// Chooses where a group's key is read: the prefixed section normally, but for a group named like
// an account section the bare section when the prefixed one lacks the key.
std::string cAccountSettings::GroupSectionHolding(const std::string& group, const char* key) const
{
    const std::string own = GroupSection(group);
    if (own == group || File.ValueExists(own, key) || !IsAccountSection(group)) return own;
    return group;
}

int64_t cAccountSettings::LastFetchedHeader(const std::string& group) const
{
    return File.ReadInt64(GroupSectionHolding(group, AccountKeys::LastFetchedHeader),
                          AccountKeys::LastFetchedHeader, NoHeaderFetched);
}
bool cAccountSettings::SetLastFetchedHeader(const std::string& group, int64_t number)
{
    // Writes always go to GroupSection's result, so after one write the read finds the key there.
    return Check(File.WriteInt64(GroupSection(group), AccountKeys::LastFetchedHeader, number));
}

bool cAccountSettings::ArticleNumberBase(const std::string& group, int64_t& base) const
{
    const std::string section = GroupSection(group);
    // A missing key is success with base 0; text that is not a number, or a negative one, is a
    // failure whose message names the group and the file.
    base = 0;
    if (!File.ValueExists(section, AccountKeys::ArticleNumberBase)) return true;
    const std::string text = File.ReadString(section, AccountKeys::ArticleNumberBase, "");
    if (TryStrToInt64(text, base) && base >= 0) return true;
    Error = "The \"ArticleNumberBase\" of " + group + " in " + File.FileName() + " is not a number: \"" +
            text + "\"";
    return false;
}
bool cAccountSettings::SetArticleNumberBase(const std::string& group, int64_t base)
{
    return Check(File.WriteInt64(GroupSection(group), AccountKeys::ArticleNumberBase, base));
}

bool cAccountSettings::BinaryView(const std::string& group) const
{
    return File.ReadBool(GroupSectionHolding(group, AccountKeys::BinaryView), AccountKeys::BinaryView,
                         false);
}
bool cAccountSettings::SetBinaryView(const std::string& group, bool on)
{
    return Check(File.WriteBool(GroupSection(group), AccountKeys::BinaryView, on));
}

bool cAccountSettings::EraseGroup(const std::string& group)
{
    // An ordinary group loses its whole section; for a group named like an account section the
    // chain stops at the first failed step, leaving the later keys in place.
    if (!IsAccountSection(group)) return Check(File.EraseSection(GroupSection(group)));
    // The account's section keeps its own keys; only the group's go.
    return Check(File.DeleteKey(group, AccountKeys::LastFetchedHeader) &&
                 File.DeleteKey(group, AccountKeys::ArticleNumberBase) &&
                 File.DeleteKey(group, AccountKeys::BinaryView) &&
                 File.EraseSection(GroupSection(group)));
}
