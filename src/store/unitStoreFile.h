#pragma once
// Whole-buffer reads and writes at a given offset on an open file, and the
// texts of their failures. The store uses explicit offsets (pread/pwrite), so
// no operation depends on a file position left behind by another.

#include <cstddef>
#include <cstdint>
#include <string>

// Largest size either store file may reach: offsets are 32-bit signed.
inline constexpr int64_t MaxStoreFileSize = 2147483647;

// "Cannot open file "<path>". <reason>"
std::string OpenFailure(const std::string& path, int errorNumber);

// Size of the open file; -1 with error set when it cannot be taken.
int64_t OpenFileSize(int fd, const char* what, std::string& error);
// Size of the named file; -1 with error set when it cannot be taken.
int64_t FileSizeOf(const std::string& path, std::string& error);
// Exactly n bytes at offset; false (error set) on a short read or failure.
bool ReadExactly(int fd, void* buffer, size_t n, int64_t offset, const char* what,
                 std::string& error);
bool WriteExactly(int fd, const void* buffer, size_t n, int64_t offset, const char* what,
                  std::string& error);
// Cuts the file back to size; false with errno set when it cannot.
bool TruncateTo(int fd, int64_t size);

// Opens an existing file (or, with create, a new one, mode 0600) for reading
// and writing and takes the exclusive advisory lock that stands for "deny
// write" sharing; -1 (error set) when the file is missing or another store
// holds it.
int OpenLockedForWriting(const std::string& path, bool create, std::string& error);
void CloseFile(int& fd);

// Flushes the file's data to the disk.
bool SyncFile(int fd, const char* what, std::string& error);
bool SyncPath(const std::string& path, std::string& error);
// Flushes the directory that holds path, so a rename or a new name in it
// survives a power loss.
bool SyncDirectoryOf(const std::string& path, std::string& error);
// Renames within one directory, replacing dst.
bool RenameFile(const std::string& src, const std::string& dst, std::string& error);
// Removes the file; a file that is not there is no failure.
bool RemoveFile(const std::string& path, std::string& error);
