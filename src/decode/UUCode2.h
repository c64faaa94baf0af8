#pragma once
// The series decoder: the uuencoded file in the bodies of a multi-part
// binary post, decoded line by line as the bodies arrive
// (decode/unitUUSeriesFile.h puts it into the downloads folder).

#include <cstddef>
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

    // Room that Feed needs at `out` for a chunk of n characters: a line
    // held over from the chunk before adds at most one line's bytes.
    static constexpr size_t MaxDecodedSize(size_t n) { return n + 64; }

    // Decodes the next piece of text into `out` (MaxDecodedSize of it);
    // returns the bytes written.
    size_t Feed(std::string_view chunk, char* out);
    // The same, appending to `out`.
    void Feed(std::string_view chunk, std::string& out);
    // Ends the input: a last line without a line break is taken. Writes at
    // most MaxDecodedSize(0) bytes and returns their number.
    size_t Finish(char* out);
    eState Finish(std::string& out);

    eState State() const { return State_; }
    // The name of the begin line, unquoted and reduced to a plain file name;
    // empty when the begin line names nothing usable.
    const std::string& FileName() const { return FileName_; }
    // Lines after the begin line that were skipped as not being data.
    uint64_t SkippedLines() const { return Skipped_; }

private:
    size_t TakeFullLines(std::string_view chunk, size_t i, char*& out);
    void TakeLine(std::string_view line, char*& out);
    void TakeBufferedLine(char*& out);
    void TakeBeginLine(std::string_view line);
    void TakeDataLine(std::string_view line, char*& out);

    eState State_ = eState::SeekingBegin;
    std::string Line_;      // a line split across chunks (bounded)
    uint64_t LineLength_ = 0;
    std::string FileName_;
    uint64_t Skipped_ = 0;
};
