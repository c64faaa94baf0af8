#pragma once
// yEnc: the binary encoding of today's news servers. A part is
//   =ybegin [part=P total=T] line=L size=S name=NAME
//   [=ypart begin=B end=E]          (multi-part only; B and E count from 1)
//   data lines: each byte + 42, "=" + (byte + 106) for the critical ones
//   =yend size=N [part=P] [pcrc32=H] [crc32=H]
// The decoder is a state machine fed in chunks of any size, with a SIMD
// kernel chosen at run time and a final verdict per part.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct cYEncHeader {
    std::string Name;
    int64_t Size = -1;  // of the whole file; -1 when absent
    int64_t Line = 0;
    int64_t Part = 0;   // 0 for a single-part file
    int64_t Total = 0;
    int64_t Begin = 0;  // from =ypart: first and last byte of this part, from 1
    int64_t End = 0;    // 0 when absent
    bool MultiPart() const { return Part > 0; }
};

struct cYEncTrailer {
    int64_t Size = -1;  // bytes of this part; -1 when absent
    int64_t Part = 0;
    bool HasPartCrc = false, HasCrc = false;
    uint32_t PartCrc = 0;  // pcrc32: CRC of this part's bytes
    uint32_t Crc = 0;      // crc32: CRC of the whole file
};

enum class eYEncVerdict {
    Complete,      // =yend seen, sizes and CRCs agree
    NoHeader,      // no =ybegin line
    Incomplete,    // the input ended before =yend
    SizeMismatch,  // the data disagrees with a size of =ybegin, =ypart or =yend
    CrcMismatch,   // the data disagrees with pcrc32 (or crc32 of a single part)
};
const char* YEncVerdictText(eYEncVerdict verdict);

// The state of the data kernel between chunks.
struct cYEncKernelState {
    bool Escape = false;     // the last byte was an unescaped "="
    bool LineStart = true;   // the last byte was LF
    bool KeywordLine = false;  // stopped at a line that starts with "=y"
};

// Decodes yEnc data from `in` into `out` (room for `length` bytes suffices)
// until the end of `in` or a line that starts with "=y", which sets
// state.KeywordLine and leaves `consumed` at its "=". CR and LF are dropped;
// "=" escapes the next byte unless that is CR or LF (the dangling "=" is
// dropped). A line-start "=" that is the last byte of `in` is not consumed:
// the caller keeps it until the next byte tells. Returns the bytes written.
using tYEncKernel = size_t (*)(const uint8_t* in, size_t length, uint8_t* out, size_t& consumed,
                               cYEncKernelState& state);
size_t YEncDecodeScalar(const uint8_t* in, size_t length, uint8_t* out, size_t& consumed,
                        cYEncKernelState& state);
// The fastest kernel this processor runs; YEncKernelName tells which.
tYEncKernel YEncBestKernel();
const char* YEncKernelName(tYEncKernel kernel);
// Every kernel this build has that this processor runs, scalar first.
std::span<const tYEncKernel> YEncAvailableKernels();

class cYEncDecoder {
public:
    explicit cYEncDecoder(tYEncKernel kernel = YEncBestKernel()) : Kernel_(kernel) {}

    // Decodes the next piece of article text into `out`, which must hold
    // chunk.size() bytes; returns the bytes written. Text before =ybegin is
    // skipped, text after =yend ignored.
    size_t Feed(std::string_view chunk, char* out);
    // The same, appending to `out`.
    void Feed(std::string_view chunk, std::string& out);
    // Ends the input (a last line without a line break is taken) and gives
    // the verdict of the part.
    eYEncVerdict Finish();

    bool HeaderSeen() const { return Phase_ != ePhase::SeekingBegin; }
    bool Ended() const { return Phase_ == ePhase::Ended; }
    const cYEncHeader& Header() const { return Header_; }
    const cYEncTrailer& Trailer() const { return Trailer_; }
    uint64_t DecodedSize() const { return Decoded_; }
    uint32_t DecodedCrc() const { return Crc_; }
    // Where this part's bytes start in the whole file (0-based).
    uint64_t PartOffset() const { return Header_.Begin > 0 ? uint64_t(Header_.Begin - 1) : 0; }

private:
    enum class ePhase { SeekingBegin, Data, Ended };
    size_t FeedData(std::string_view& chunk, char* out);
    void FeedLine(std::string_view& chunk);
    void TakeKeywordLine(std::string_view line);
    eYEncVerdict Verdict() const;

    tYEncKernel Kernel_;
    ePhase Phase_ = ePhase::SeekingBegin;
    cYEncKernelState State_;
    bool PendingLineStartEq_ = false;  // a line-start "=" waiting for its next byte
    bool InLine_ = false;              // in a line read as text (before =ybegin, or a =y line)
    bool SkippingLine_ = false;        // in a line before =ybegin that cannot be =ybegin
    std::string Line_;                 // that line, bounded
    cYEncHeader Header_;
    cYEncTrailer Trailer_;
    uint64_t Decoded_ = 0;
    uint32_t Crc_ = 0;
};

// The outcome of decoding one part into a file.
struct cYEncPartResult {
    eYEncVerdict Verdict = eYEncVerdict::NoHeader;
    cYEncHeader Header;
    cYEncTrailer Trailer;
    uint64_t Offset = 0;  // where the part's bytes went in the file
    uint64_t Length = 0;
    uint32_t Crc = 0;     // of the part's bytes
    std::string Error;    // set when a file could not be read or written
};

// Decodes the yEnc part in `text` (an article body) into the file at
// `outputPath` at the part's offset (=ypart begin; 0 for a single part).
// The file is created when missing and never truncated, so the parts of a
// series can be decoded into one file in any order. Nothing goes past
// sizeBound, the series' size as the caller knows it: a part that starts
// there is not written, so no claim of the part makes a huge sparse file.
// A multi-part part without =ypart is not written either (Error says why).
cYEncPartResult YEncDecodePartToFile(std::string_view text, const std::string& outputPath,
                                     uint64_t sizeBound);
// The same, reading the article body from the file at `inputPath` in blocks.
cYEncPartResult YEncDecodePartFileToFile(const std::string& inputPath, const std::string& outputPath,
                                         uint64_t sizeBound);

// Decodes the yEnc block in `lines` (from =ybegin to =yend) into a new file
// in the downloads folder under a unique name from =ybegin. A damaged part
// (size or CRC mismatch, no =yend) is still saved; the verdict tells.
// `fileName` receives the bare name; false (and nothing written) only when
// there is no =ybegin or the file cannot be written (`error` says why).
struct cYEncFileResult {
    bool Saved = false;
    eYEncVerdict Verdict = eYEncVerdict::NoHeader;
    std::string FileName;
    std::string Error;
};
cYEncFileResult YEncDecodeFile(std::span<const std::string> lines);
