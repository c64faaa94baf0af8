#pragma once
// Replacing a file's whole content so that a crash at any moment leaves
// either the old file or the new one: the bytes go to a temporary file in
// the same directory, are flushed to the disk, and the temporary file is
// renamed over the old one.

#include <string>

// The fault-injection seam of the crash tests, shared by the settings files
// and the message store: the hook hears of every step that changes the disk
// ("write", "truncate", "fsync", "rename", "remove") just before it is
// taken, and may end the process there. Null (the default): none.
using cFileStepHook = void (*)(const char* step);
void SetFileStepHook(cFileStepHook hook);
void FileStep(const char* step);

// Keeps the old file's permissions; a new file gets mode 0600. False with
// the reason in error; the old file is then untouched and no temporary file
// is left behind.
bool WriteFileReplacing(const std::string& path, const std::string& bytes, std::string& error);

// The writers' lock of the settings files in one directory (an advisory lock
// on the directory): the window and tidora-cli on one data directory take it
// around every read-modify-write, so neither writes over a change it has not
// read. Held until destroyed.
class cSettingsWriteLock {
public:
    cSettingsWriteLock() = default;
    ~cSettingsWriteLock();
    cSettingsWriteLock(const cSettingsWriteLock&) = delete;
    cSettingsWriteLock& operator=(const cSettingsWriteLock&) = delete;

    // Takes the lock of the directory that holds path, waiting up to a few
    // seconds for another writer; false with the reason in error.
    bool Take(const std::string& path, std::string& error);

private:
    int Fd = -1;
};
