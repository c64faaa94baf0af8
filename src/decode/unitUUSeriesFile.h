#pragma once
// The uuencoded file in the text of a binary series, decoded while the text
// arrives: the bytes go into a work file in the temp folder as they come,
// and Deliver moves it into the downloads folder. The text is never held
// whole, in memory or on disk.

#include "decode/UUCode2.h"

#include <memory>
#include <string>
#include <string_view>

class cUUSeriesFile {
public:
    // Decodes into the file at workPath (from its start; made, for its
    // owner alone, when missing). The file stays the caller's: it is still
    // there, to be removed, unless Deliver moved it. Throws
    // std::runtime_error when it cannot be opened.
    explicit cUUSeriesFile(std::string workPath);
    ~cUUSeriesFile();
    cUUSeriesFile(const cUUSeriesFile&) = delete;
    cUUSeriesFile& operator=(const cUUSeriesFile&) = delete;

    // The next piece of text, in any size.
    void Add(std::string_view text);
    // Whether the text needs no more: the data has ended.
    bool Complete() const { return Decoder.State() == cUUSeriesDecoder::eState::Complete; }
    // Marks where the text stands; Rewind takes back all text added since,
    // as if it had never come.
    void Mark();
    void Rewind();
    // Ends the text and moves the decoded file into the downloads folder
    // under a free name from its begin line (UniqueDownloadPath); returns
    // its new path, or empty when the text held no usable begin line (then
    // nothing moved). Throws std::runtime_error when the work file cannot be
    // written, cDownloadFileError when the file cannot be placed.
    std::string Deliver();

private:
    void Flush();

    std::string WorkPath;
    int Fd = -1;
    cUUSeriesDecoder Decoder;
    std::unique_ptr<char[]> Output;
    size_t Filled = 0;     // bytes in Output
    uint64_t Written = 0;  // bytes in the file
    cUUSeriesDecoder Marked;
    uint64_t MarkedSize = 0;
};

// Decodes the uuencoded file in the text file at `path` into the downloads
// folder, as Deliver does; the work file lies in the temp folder. Returns
// the new file's path, empty when the text holds no usable begin line (and
// then nothing is written). Failures to read or write throw
// std::runtime_error; no half-written file is left behind.
std::string UUDecodeToFolder(const std::string& path);
