/*
 * Checks typed file names, renames files without replacing an existing one, and judges whether a
 * downloaded file would run when opened. Renaming tries an atomic no-replace rename and falls back
 * to linking then unlinking where the file system lacks that flag. The run check looks at the
 * file's first bytes, then its extension, then its execute bits.
 */
#include "model/unitDownloadFiles.h"

#include "model/unitBidiControls.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Compared with the name's size in bytes, not characters.
constexpr size_t MaxNameBytes = 255;

bool OnlyDots(const std::string& name) { return name.find_first_not_of('.') == std::string::npos; }

bool HasControlBytes(const std::string& name)
{
    return std::any_of(name.begin(), name.end(), [](char c) {
        // Bytes below 0x20 and DEL count as control bytes.
        return static_cast<unsigned char>(c) < ' ' || c == '\x7F';
    });
}

// Hard link then unlink: the link fails when the target exists. Used where
// the file system lacks RENAME_NOREPLACE; folders cannot be linked.
eRenameResult LinkThenUnlink(const std::string& from, const std::string& to, std::string& error)
{
    // link refuses an existing target with EEXIST, which gives the no-replace guarantee without
    // the rename flag.
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) return eRenameResult::TargetExists;
        error = std::strerror(errno);
        return eRenameResult::Failed;
    }
    ::unlink(from.c_str());
    return eRenameResult::Renamed;
}

std::string LowerExtension(const std::string& path)
{
    // Only a dot in the last path part counts, so "a.d/file" has no extension, while ".bashrc" has
    // the extension ".bashrc".
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

struct cRunnableExtension {
    std::string_view Extension;
    const char* Kind;
};

constexpr std::array RunnableExtensions{
    cRunnableExtension{".desktop", "a desktop launcher"},
    cRunnableExtension{".kdelnk", "a desktop launcher"},
    cRunnableExtension{".sh", "a shell script"},
    cRunnableExtension{".bash", "a shell script"},
    cRunnableExtension{".csh", "a shell script"},
    cRunnableExtension{".ksh", "a shell script"},
    cRunnableExtension{".zsh", "a shell script"},
    cRunnableExtension{".py", "a Python script"},
    cRunnableExtension{".pl", "a Perl script"},
    cRunnableExtension{".rb", "a Ruby script"},
    cRunnableExtension{".jar", "a Java program"},
    cRunnableExtension{".appimage", "a program"},
    cRunnableExtension{".run", "a program"},
    cRunnableExtension{".bin", "a program"},
    cRunnableExtension{".exe", "a Windows program"},
    cRunnableExtension{".com", "a Windows program"},
    cRunnableExtension{".scr", "a Windows program"},
    cRunnableExtension{".msi", "a Windows installer"},
    cRunnableExtension{".bat", "a Windows script"},
    cRunnableExtension{".cmd", "a Windows script"},
    cRunnableExtension{".vbs", "a Windows script"},
    cRunnableExtension{".ps1", "a Windows script"},
    cRunnableExtension{".js", "a script"},
    cRunnableExtension{".deb", "a software package"},
    cRunnableExtension{".rpm", "a software package"},
};

// The first bytes of the file tell a program or a script whatever its name.
const char* KindFromContent(const std::string& path)
{
    char head[4] = {};
    // O_NOFOLLOW makes a symbolic link fail to open here, leaving the decision to the extension;
    // O_NONBLOCK stops a FIFO from blocking the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return nullptr;
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    if (got >= 4 && std::memcmp(head, "\x7F" "ELF", 4) == 0) return "a program (ELF)";
    if (got >= 2 && head[0] == '#' && head[1] == '!') return "a script";
    if (got >= 2 && head[0] == 'M' && head[1] == 'Z') return "a Windows program";
    return nullptr;
}

} // namespace

std::string RenameNameProblem(const std::string& name)
{
    if (name.empty()) return "The name is empty.";
    // Checks run in order and only the first problem is reported.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return "A file name cannot name a folder (no / or \\).";
    if (OnlyDots(name)) return "A name of only dots names a folder, not a file.";
    if (HasControlBytes(name)) return "The name holds control characters.";
    if (HasBidiControls(name)) return "The name holds characters that reverse the text direction.";
    if (name.size() > MaxNameBytes) return "The name is too long.";
    return {};
}

eRenameResult RenameNoReplace(const std::string& from, const std::string& to, std::string& error)
{
    // EINVAL comes from a file system without RENAME_NOREPLACE and ENOSYS from a kernel without
    // renameat2; both take the link fallback.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return eRenameResult::Renamed;
    if (errno == EEXIST) return eRenameResult::TargetExists;
    if (errno == EINVAL || errno == ENOSYS) return LinkThenUnlink(from, to, error);
    error = std::strerror(errno);
    return eRenameResult::Failed;
}

std::string RunnableKind(const std::string& path)
{
    struct stat st {};
    // stat follows links, so a link to a folder counts as a folder and never runs.
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return {};
    // File content decides first, so a renamed program is still caught whatever its extension.
    if (const char* kind = KindFromContent(path)) return kind;
    const std::string ext = LowerExtension(path);
    for (const cRunnableExtension& known : RunnableExtensions)
        if (known.Extension == ext) return known.Kind;
    // The execute bits count only for regular files, and only when neither content nor extension
    // matched.
    if (S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)))
        return "a file marked executable";
    return {};
}
