#pragma once
// Small stateless operations on paths, files and texts. Directory paths end
// with the platform separator, '/' here; positions in texts count from 1.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char PathDelim = '/';

std::string AddBackslash(const std::string& path);
std::string RemoveBackslash(const std::string& path);
std::string FileNameWithoutExtension(const std::string& name);
// The directory part of a path, for system calls: no separator at its end
// except for the root itself ("/x" gives "/"), "." when the path has none.
std::string DirectoryOf(const std::string& path);
// A name typed by the user or sent by a server that becomes one file or
// directory name: not empty, not dots alone, no separator and no control
// character.
bool IsPlainName(const std::string& name);
bool DirectoryExists(const std::string& path);
bool FileExists(const std::string& path);
// The file's size in bytes; 0 when it does not exist. Sizes past 2 GB are
// capped at the 32-bit maximum.
int32_t GetFileSize(const std::string& path);

// Raised by MakeUniqueFileName when all of its 10000 names are taken.
struct cNoFreeNameError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// directory + prefix + a random number 0..9999 + "." + extension, one that no
// file holds yet; throws cNoFreeNameError when every one is taken.
std::string MakeUniqueFileName(const std::string& directory, const std::string& prefix,
                               const std::string& extension);
// A new empty file in the temp directory, "Temp" + 16 random hex digits +
// ".tmp", created exclusively with mode 0600 and now the caller's to fill
// and delete. Throws when it cannot be created.
std::string NewTempFileName();

// Through the platform: to the desktop trash, never deleted outright; and the
// shell's "open". Failures are not reported, as callers expect.
void MoveToRecycleBin(const std::string& path);
void OpenWithShell(const std::string& target);

std::string SanitizeFileName(const std::string& text);

std::string FormatSize(int64_t bytes);
std::vector<std::string> SplitText(const std::string& text, char separator);
int LastIndexOf(char c, const std::string& text);
std::string ReplaceAll(const std::string& text, const std::string& pattern,
                       const std::string& replacement);
// The text without leading and trailing blanks and control characters.
std::string_view TrimBlanks(std::string_view text);
std::string StripEnclosing(const std::string& text, char opening, char closing = 0);
std::string Unquote(const std::string& text);
int32_t StrToIntDefault(const std::string& text, int32_t def);
// Leading blanks, an optional sign and decimal digits within 32 bits; false
// on anything else.
bool TryStrToInt(std::string_view text, int32_t& value);

// The older character-code form of a stored password: each byte's code minus
// the offset, joined by ","; -1 takes the built-in offset.
std::string EncodeCharCodes(const std::string& text, int offset);
std::string DecodeCharCodes(const std::string& text, int offset);
