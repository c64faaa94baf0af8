/*
 * Moves a file into the per-user trash in the freedesktop.org layout. An info file holding the
 * original absolute path and the deletion time is first created under a free name in info/, then
 * the file is renamed under that same name into files/. When the rename fails, the info file is
 * removed again. The platform's MoveToRecycleBin uses this and prints any error to stderr.
 */
#include "app/cliPlatform.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
std::string TrashDir()
{
    // XDG_DATA_HOME is used only when it is absolute, as for the data directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/Trash/";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share/Trash/";
}

// The path as the ".trashinfo" file writes it: bytes outside the plain set
// percent-encoded.
std::string EncodedPath(const std::string& path)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        // Letters, digits and "/-_.~" are kept; every other byte becomes %XX in upper-case hex, so
        // a space (0x20) becomes "%20".
        if (std::isalnum(c) || std::strchr("/-_.~", c)) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string DeletionDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // Local time without a zone, e.g. 19 characters such as "2000-01-01T00:00:00", which fits the
    // 32-byte buffer.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// Creates the info file under a name no other trashed file uses; the name
// chosen is returned, empty on failure.
std::string ReserveInfo(const std::string& trash, const std::string& name,
                        const std::string& content, std::string& error)
{
    // Tries up to 1000 names: "name", then "name.1" through "name.999".
    for (int n = 0; n < 1000; ++n) {
        const std::string candidate = n == 0 ? name : name + "." + std::to_string(n);
        const std::string info = trash + "info/" + candidate + ".trashinfo";
        // O_EXCL makes the open fail when the name exists, so two processes cannot claim the same
        // name. EEXIST moves on to the next name; any other error gives up.
        const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) break;
        // A short write counts as failure, and the partial info file is unlinked.
        const bool ok = ::write(fd, content.data(), content.size()) == ssize_t(content.size());
        ::close(fd);
        if (ok) return candidate;
        ::unlink(info.c_str());
        break;
    }
    // When all 1000 names were taken, errno is still EEXIST from the last open.
    error = std::string("cannot write to the trash: ") + std::strerror(errno);
    return {};
}
}  // namespace

bool MoveToDesktopTrash(const std::string& path, std::string& error)
{
    std::error_code ec;
    const std::string absolute = fs::absolute(path, ec).string();
    const std::string trash = TrashDir();
    // Errors here are ignored; a missing directory shows up as the open failure in ReserveInfo.
    fs::create_directories(trash + "files", ec);
    fs::create_directories(trash + "info", ec);
    const std::string content = "[Trash Info]\nPath=" + EncodedPath(absolute) +
                                "\nDeletionDate=" + DeletionDate() + "\n";
    const std::string name = ReserveInfo(trash, fs::path(absolute).filename().string(), content, error);
    if (name.empty()) return false;
    // rename works only within one filesystem; a file on another filesystem than the trash fails
    // here, and the reserved info file is unlinked.
    if (::rename(absolute.c_str(), (trash + "files/" + name).c_str()) == 0) return true;
    error = "cannot move " + absolute + " to the trash: " + std::strerror(errno);
    ::unlink((trash + "info/" + name + ".trashinfo").c_str());
    return false;
}

bool cCliPlatform::MoveToRecycleBin(const std::string& path)
{
    std::string error;
    if (MoveToDesktopTrash(path, error)) return true;
    std::fprintf(stderr, "tidora-cli: %s\n", error.c_str());
    return false;
}
