#pragma once
// New files written from articles. Names come from outside, so every file
// lands directly in the downloads folder whatever the article says, and is
// created new: never over an existing file, never through a link.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

struct cDownloadFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// UniqueDownloadPath for a name an article gave, checked once more to lie
// directly in the downloads folder; throws cDownloadFileError otherwise.
std::string SafeDownloadPath(const std::string& name);

// The name of a path without its folder.
std::string BareFileName(const std::string& path);

// Moves a finished file (from the temp folder) into the downloads folder
// under a free name for `name`, never over an existing file, and returns
// its new path. A hard link publishes it; where that cannot be (the
// downloads folder on another file system: EXDEV, or no hard links there)
// the file is copied and synced, and only then removed. Throws
// cDownloadFileError when it cannot be placed: `from` is then left whole.
std::string MoveIntoDownloads(const std::string& from, const std::string& name);

// The link call MoveIntoDownloads publishes with; tests put a failing one
// here to stand for a second file system.
using tLinkFile = int (*)(const char* from, const char* to);
extern tLinkFile LinkFileForDownloads;

// Writes one new file in large blocks. The file is removed again unless
// Commit() succeeds, so a failed save leaves no half-written file.
class cNewFile {
public:
    // Creates the file; throws cDownloadFileError when it exists or cannot be
    // made.
    explicit cNewFile(std::string path);
    ~cNewFile();
    cNewFile(const cNewFile&) = delete;
    cNewFile& operator=(const cNewFile&) = delete;

    void Write(std::string_view data);
    // Writes a text line followed by CR LF.
    void WriteLine(std::string_view line);
    // Flushes and closes, syncing the data to disk first when durable;
    // throws cDownloadFileError when that fails.
    void Commit(bool durable = false);
    const std::string& Path() const { return Path_; }

private:
    void Flush();
    void WriteAll(std::string_view data);
    [[noreturn]] void Fail(const char* what);

    std::string Path_;
    std::string Buffer_;
    int Fd_ = -1;
    bool Committed_ = false;
};
