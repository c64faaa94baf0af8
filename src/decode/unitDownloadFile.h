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
    // Flushes and closes; throws cDownloadFileError when that fails.
    void Commit();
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
