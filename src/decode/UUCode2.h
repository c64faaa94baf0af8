#pragma once
// The series decoder: the joined bodies of a multi-part binary post, as one
// text file, decoded line by line into one file in the downloads folder.

#include <cstdint>
#include <string>
#include <string_view>

// The line rules of the series decoder as a state machine fed in chunks.
// Lines end at CR, LF or CR LF. Everything before the first line holding
// "begin " (within its first 1024 characters) is skipped. After it, a line
// counts as data only when its length character is in the uuencode
// alphabet, worth at most 45, and the characters after it hold that many
// bytes without running past the encoder's group padding (plus one check
// character some encoders add); other lines ("--- cut here ---", "section 2
// of 5", empty lines, the next part's headers) are skipped. The data ends at
// a line that is exactly "end" or a grave accent alone.
class cUUSeriesDecoder {
public:
    enum class eState { SeekingBegin, InData, Complete };

    // Decodes the next piece of text; decoded bytes are appended to `out`.
    void Feed(std::string_view chunk, std::string& out);
    // Ends the input: a last line without a line break is taken.
    eState Finish(std::string& out);

    eState State() const { return State_; }
    // The name of the begin line, unquoted and reduced to a plain file name;
    // empty when the begin line names nothing usable.
    const std::string& FileName() const { return FileName_; }
    // Lines after the begin line that were skipped as not being data.
    uint64_t SkippedLines() const { return Skipped_; }

private:
    void TakeLine(std::string_view line, std::string& out);
    void TakeBufferedLine(std::string& out);
    void TakeBeginLine(std::string_view line);
    void TakeDataLine(std::string_view line, std::string& out);

    eState State_ = eState::SeekingBegin;
    std::string Line_;      // a line split across chunks (bounded)
    uint64_t LineLength_ = 0;
    std::string FileName_;
    uint64_t Skipped_ = 0;
};

// Decodes the uuencoded file in the text file at `path` into the downloads
// folder under a name from its begin line that leads nowhere else and
// overwrites nothing (UniqueDownloadPath). Returns the path of the new file,
// which is already at its final place; empty when the text holds no usable
// begin line, and then nothing is written. Failures to read or write throw
// std::runtime_error (no half-written file is left behind).
std::string UUDecodeToFolder(const std::string& path);
