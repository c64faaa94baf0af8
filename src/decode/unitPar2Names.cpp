/*
 * Lists the file names recorded in a PAR2 file. ReadPar2FileNames maps the file read-only, and
 * CollectNames scans it for packet headers. From each file description packet whose length fits in
 * the data, it reads the name. Names are appended to the caller's vector in the order first seen,
 * without repeats. IsPlainFileName tells whether a name has no path separators, colons or control
 * bytes.
 */
#include "decode/unitPar2Names.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both constants contain NUL bytes, so their lengths are given explicitly; otherwise they would
// end at the first NUL.
constexpr std::string_view PacketMagic{"PAR2\0PKT", 8};
constexpr std::string_view FileDescType{"PAR 2.0\0FileDesc", 16};
// magic, length, packet hash, set id, type
constexpr size_t HeaderSize = 8 + 8 + 16 + 16 + 16;
// file id, whole hash, hash of the first 16 KB, length
constexpr size_t NameOffset = HeaderSize + 16 + 16 + 16 + 8;

uint64_t ReadLE64(const char* p)
{
    uint64_t v = 0;
    // Little-endian: p[7] is taken first and ends up as the most significant byte.
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

// The magic is searched for anywhere, so bytes between packets are skipped. The type is at offset
// 48, and the length, which includes the header, is at offset 8. A length below NameOffset or past
// the end of the data drops the packet. The name fills the rest of the packet, and its NUL padding
// is cut off.
void CollectNames(std::string_view data, std::vector<std::string>& names)
{
    for (size_t at = data.find(PacketMagic); at != std::string_view::npos; at = data.find(PacketMagic, at + 1)) {
        if (data.size() - at < NameOffset) break;
        if (data.substr(at + 48, 16) != FileDescType) continue;
        const uint64_t length = ReadLE64(data.data() + at + 8);
        if (length < NameOffset || length > data.size() - at) continue;
        std::string name(data.substr(at + NameOffset, length - NameOffset));
        name.erase(std::find(name.begin(), name.end(), '\0'), name.end());
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
}

}  // namespace

// An empty file returns true with nothing added; mmap is never tried on zero bytes. Closing the
// descriptor right after mmap leaves the mapping valid until munmap. names is appended to, never
// cleared.
bool ReadPar2FileNames(const std::string& path, std::vector<std::string>& names, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        error = "Cannot read \"" + path + "\": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    if (st.st_size == 0) {
        ::close(fd);
        return true;
    }
    void* map = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) {
        error = "Cannot read \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    CollectNames({static_cast<const char*>(map), static_cast<size_t>(st.st_size)}, names);
    ::munmap(map, static_cast<size_t>(st.st_size));
    return true;
}

// Refuses empty names, "." and "..", and any name containing a slash, a backslash, a colon or a
// byte below 0x20.
bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." &&
           std::none_of(name.begin(), name.end(), [](char c) {
               return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20;
           });
}
