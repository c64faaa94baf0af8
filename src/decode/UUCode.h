#pragma once
// Uuencode: TUUCode turns a stream into uuencoded text and back, and the file
// wrappers UUEEncodeFile (attachments of an outgoing article) and
// UUEDecodeFile (a uuencoded block found in an article's text).
//
// Line format: a length character (bytes on the line, 1 to 45), then four
// characters per three bytes, each worth (code - 32) & 63; the encoder
// writes the grave accent for 0. The data ends at a line worth 0 bytes.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

struct EUUError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class TUUCode;
// Raised once per data line with the share of the source read so far.
using TUUNotifyEvent = std::function<void(TUUCode& sender, int percent)>;

// The decoding rules of DecodeStream as a state machine fed in chunks of any
// size. Lines end at LF (CR is dropped) and keep their first 80 characters.
// Lines before the begin line (one holding "begin") and empty lines are
// skipped; a line worth 0 bytes ends the data. A data line shorter than its
// length character says is completed with zero values (transports strip
// trailing blanks); characters past the line's data are ignored.
class cUUDecoder {
public:
    enum class eState { SeekingBegin, InData, Complete, NoBeginLine };

    // Decodes the next piece of text; decoded bytes are appended to `out`.
    // `position` is the offset of the chunk in the whole input and only
    // feeds `onLine`, which is called once per data line with the input
    // offset just past that line.
    void Feed(std::string_view chunk, std::string& out,
              const std::function<void(uint64_t)>& onLine = {}, uint64_t position = 0);
    // Ends the input: a last line without LF is decoded. Returns the state,
    // InData meaning the input ended before the zero-length line.
    eState Finish(std::string& out);

    eState State() const { return State_; }
    // From the begin line: characters 7 to 9 and 11 to the end (from 1).
    const std::string& FileName() const { return FileName_; }
    const std::string& Mode() const { return Mode_; }

private:
    void TakeLine(std::string_view line, std::string& out);
    void DecodeDataLine(std::string_view line, std::string& out) const;

    eState State_ = eState::SeekingBegin;
    std::string Line_;          // the current line, at most 80 characters
    std::string FileName_, Mode_;
};

class TUUCode {
public:
    TUUNotifyEvent OnEncode;
    TUUNotifyEvent OnDecode;

    // Writes the uuencoded text of `source`, from its current position, to
    // `dest`: begin line with mode "444 " when `readOnly` else "644 ", data
    // lines of 45 bytes, the zero-length line and "end", all ending CR LF.
    // Throws EUUError("Empty source stream") when nothing is left to read.
    void EncodeStream(std::istream& source, std::ostream& dest, const std::string& fileName,
                      bool readOnly = false);
    // Decodes uuencoded text from `source` into `dest` and returns the file
    // name of the begin line. Throws EUUError with "Empty source stream" or
    // "No begin line". Input that ends before the zero-length line keeps
    // what was decoded (LastDecodeComplete() then tells false).
    std::string DecodeStream(std::istream& source, std::ostream& dest);

    // The mode of the last decoded begin line ("644", "444", ...).
    const std::string& Mode() const { return Mode_; }
    bool LastDecodeComplete() const { return Complete_; }

private:
    std::string Mode_;
    bool Complete_ = false;
};

// Encodes the file at `sourcePath` into a new text file at `destPath` (an
// existing one is replaced), named in the begin line by the source's bare
// file name. On failure shows "In UUEEncodeFile (): '...'" and returns false.
bool UUEEncodeFile(const std::string& sourcePath, const std::string& destPath);

// Decodes a block of lines that starts with a begin line into a new file in
// the downloads folder under a unique name (UniqueDownloadPath); `fileName`
// receives its bare name. A begin line with mode 444 gives a read-only file.
// On failure shows "In UUEDecodeFile (): '...'", writes nothing and returns
// false.
bool UUEDecodeFile(std::span<const std::string> lines, std::string& fileName);
