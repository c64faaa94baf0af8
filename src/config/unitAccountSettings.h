#pragma once
// An account's settings file "Settings.ini": the server, the identity, the
// login, the group name abbreviations and one section per subscribed group.
// The password is never stored readable: it is sealed (unitSecretBox) and
// the file holds "enc1:" and base64; the older comma-number form is still
// read and is replaced by the sealed form at the next WritePassword.

#include "config/unitIniFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AccountKeys {
inline constexpr const char* ServerSection = "Server";
inline constexpr const char* Server = "Server";
inline constexpr const char* Port = "Port";
inline constexpr const char* Timeout = "Timeout";
inline constexpr const char* UseTLS = "UseTLS";
inline constexpr const char* Compression = "Compression";
inline constexpr const char* Connections = "Connections";
inline constexpr const char* DownloadLimitExists = "DownloadLimitExists";
inline constexpr const char* DownloadLimit = "DownloadLimit";
inline constexpr const char* PersonalSection = "Personal";
inline constexpr const char* Name = "Name";
inline constexpr const char* Email = "Email";
inline constexpr const char* AuthSection = "Auth";
inline constexpr const char* Needed = "Needed";
inline constexpr const char* UserName = "UserName";
inline constexpr const char* Password = "Password";
inline constexpr const char* AbbreviationsSection = "Abbreviations";
inline constexpr const char* LastFetchedHeader = "LastFetchedHeader";
inline constexpr const char* ArticleNumberBase = "ArticleNumberBase";
inline constexpr const char* BinaryView = "BinaryView";

inline constexpr int32_t DefaultPort = 119;
inline constexpr int32_t TaskTimeoutDefault = 25;   // seconds, where connections read it
inline constexpr int32_t DialogTimeoutDefault = 10; // the dialog's slider minimum
inline constexpr int32_t DefaultDownloadLimit = 2500;
// Connections a series download may use at once; 1 fetches one part after another.
inline constexpr int32_t DefaultConnections = 4;
inline constexpr int32_t MinConnections = 1;
inline constexpr int32_t MaxConnections = 50;
inline constexpr int32_t NoHeaderFetched = -1;
} // namespace AccountKeys

// One line of the "Abbreviations" section: a pattern found in group names
// and what it is shortened into. Only the first pattern found applies, so
// the order matters.
struct cAbbreviation {
    std::string Pattern;
    std::string ShortForm;
    bool operator==(const cAbbreviation&) const = default;
};
using cAbbreviations = std::vector<cAbbreviation>;

// The settings file of the account: the "News" directory, the account name,
// "/Settings.ini".
std::string AccountSettingsFile(const std::string& account);

// The section that holds a group's keys: the group's name, except for a name
// that equals one of the account's own sections ("Server", "Personal",
// "Auth", "Abbreviations", in any letter case) or holds a '/': those take
// "Group/" before the name. A subscribed group's name is a file name, which
// holds no '/', so only the colliding names ever move, and no two groups,
// nor a group and the account, share a section.
std::string GroupSection(const std::string& group);

// Empty when the pair can be added to the list as a line of the
// "Abbreviations" section; else what is wrong, to show the user. A pattern
// that the section cannot hold as a key, or that is in the list already in
// any letter case (the section keeps one line per key), is refused.
std::string AbbreviationProblem(const cAbbreviation& candidate, const cAbbreviations& list);

// One object per thread; objects on the same file share its content and
// see each other's writes.
class cAccountSettings {
public:
    explicit cAccountSettings(const std::string& settingsFile);

    cIniFile& Ini() { return File; }
    const cIniFile& Ini() const { return File; }
    // Why the last failed write or password read failed.
    std::string LastError() const;

    // Section "Server".
    std::string Server() const;
    bool SetServer(const std::string& host);
    int32_t Port() const;
    bool SetPort(int32_t port);
    int32_t TimeoutForTasks() const;  // 25 when missing
    int32_t TimeoutForDialog() const; // 10 when missing
    bool SetTimeout(int32_t seconds);
    bool UseTLS() const;
    bool SetUseTLS(bool on);
    // Whether to ask a server that offers it for a compressed connection.
    bool Compression() const; // true when missing
    bool SetCompression(bool on);
    // Connections a series download may open to the server at once. A value
    // outside MinConnections..MaxConnections reads as the default.
    int32_t Connections() const; // 4 when missing
    bool SetConnections(int32_t count);
    bool DownloadLimitExists() const;
    bool SetDownloadLimitExists(bool on);
    int32_t DownloadLimit() const;
    bool SetDownloadLimit(int32_t limit);

    // Section "Personal".
    std::string Name() const;
    bool SetName(const std::string& name);
    std::string Email() const;
    bool SetEmail(const std::string& email);

    // Section "Auth".
    bool AuthNeeded() const;
    bool SetAuthNeeded(bool on);
    std::string UserName() const;
    bool SetUserName(const std::string& user);
    // True with the password in clear (empty when none is stored); false
    // with LastError when the stored value cannot be opened (no key file, a
    // key that does not fit, a damaged value).
    bool ReadPassword(std::string& password) const;
    // Stores the password sealed; an empty password stores an empty value.
    bool WritePassword(const std::string& password);
    // True when the stored password is in the older readable form.
    bool PasswordInOlderForm() const;

    // Section "Abbreviations", in file order.
    cAbbreviations Abbreviations() const;
    // Rewrites the whole section with these lines, in this order.
    bool WriteAbbreviations(const cAbbreviations& list);

    // One section per subscribed group (GroupSection). A file written before
    // colliding groups moved keeps their keys in the account's section of
    // that name; they are read from there until written anew.
    int64_t LastFetchedHeader(const std::string& group) const; // -1 when missing
    bool SetLastFetchedHeader(const std::string& group, int64_t number);
    // What the group's store adds to its stored article numbers (see
    // store/unitMailboxRecord.h): 0 when missing. False, with LastError, when
    // the value is there but no number of 0 or more.
    bool ArticleNumberBase(const std::string& group, int64_t& base) const;
    bool SetArticleNumberBase(const std::string& group, int64_t base);
    bool BinaryView(const std::string& group) const; // false when missing
    bool SetBinaryView(const std::string& group, bool on);
    // When the group is unsubscribed: its section goes, and from an older
    // file its keys in the account's section, never the account's own keys.
    bool EraseGroup(const std::string& group);

private:
    // The group's own section, or the account section of an older file
    // when that still holds the key and the group's own section does not.
    std::string GroupSectionHolding(const std::string& group, const char* key) const;

    // Keeps the file's error of a failed write for LastError.
    bool Check(bool ok) const;

    cIniFile File;
    mutable std::string Error;
};
