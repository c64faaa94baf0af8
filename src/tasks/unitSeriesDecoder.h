#pragma once
// The parts of a binary series, decoded while their bodies arrive. A part in
// yEnc goes straight into one work file at the offset of its =ypart line,
// and its sizes and CRC are checked; a part in any other form is text, each
// part on lines of its own, and the uuencoded file in it is decoded as it
// comes into a second work file. A part that never arrives leaves a hole in
// a yEnc file, and the file still lands in the downloads folder.

#include "decode/unitYEnc.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

class cUUSeriesFile;

class cSeriesDecoder {
public:
    // The most bytes a series' file may take, from its parts' article
    // numbers (-1: never seen) and the overview's byte count of the parts
    // seen. A part whose =ypart line puts it beyond is refused: it would
    // leave a sparse file of any size the server names.
    static uint64_t SizeBound(const std::vector<int64_t>& parts, int64_t overviewBytes);

    // Decodes the text parts into the file at textPath, which stays the
    // caller's unless Finish moves it; the yEnc file stays within sizeBound
    // (see SizeBound). Throws std::runtime_error when textPath cannot be
    // opened.
    cSeriesDecoder(const std::string& textPath, uint64_t sizeBound);
    // Removes the yEnc work file when Finish did not deliver it.
    ~cSeriesDecoder();
    cSeriesDecoder(const cSeriesDecoder&) = delete;
    cSeriesDecoder& operator=(const cSeriesDecoder&) = delete;

    // The stream to fetch the body of part `part` (from 1) into; it never
    // seeks, and reports the bytes of all bodies so far as its size.
    std::ostream& BeginPart(int part);
    // Ends the part begun last; received tells whether its whole body came.
    // Returns what is wrong with it as decoded, empty when nothing is.
    std::string EndPart(bool received);
    // Bytes of all bodies taken so far.
    uint64_t Received() const { return Received_; }

    struct cResult {
        std::vector<std::string> Files;     // new files in the downloads folder
        std::vector<std::string> Problems;  // "part 3: CRC mismatch", ...
    };
    // Ends the series: the yEnc file gets its full size (a hole where the
    // last part is missing), its whole-file CRC is checked when every part
    // came whole, and it moves into the downloads folder under a free name;
    // so does the file decoded from the text. missingParts: parts that
    // never came.
    // Throws std::runtime_error when a file cannot be read or written; a
    // yEnc file that cannot be placed stays in the temp folder (the message
    // names it), the text's stays at textPath.
    cResult Finish(int missingParts);

    // Text of a part before its =ybegin line is taken back when it is
    // shorter than this; longer text stays taken as text.
    static constexpr size_t TextTakenBack = 256 * 1024;

private:
    class cSink;
    struct cPartRecord {
        int Part = 0;
        bool YEnc = false;
        bool Text = false;  // text arrived that was not yEnc
        eYEncVerdict Verdict = eYEncVerdict::NoHeader;
        uint64_t Offset = 0;  // of its bytes in the file
        uint64_t Length = 0;
        uint32_t PartCrc = 0;  // of its bytes as decoded
        bool HasCrc = false;
        uint32_t Crc = 0;  // crc32 of the whole file, as the part's =yend gives it
    };

    void Take(const char* data, size_t n);
    void TakeAsYEnc(const char* data, size_t n);
    bool DecodeInPlace(std::string_view slice);
    void WriteDecoded(const char* data, size_t n);
    bool CheckPartHeader();
    uint64_t OffsetBound() const;
    void AppendText(const char* data, size_t n);
    void TakeBackPartText();
    void OpenWorkFile();
    void FlushOutput();
    std::string DeliverYEncFile(int missingParts, std::vector<std::string>& problems);
    void CheckWholeCrc(std::vector<std::string>& problems);

    std::unique_ptr<cUUSeriesFile> Text;
    char TextTail[2] = {0, 0};  // the last two bytes of the text so far
    char MarkedTail[2] = {0, 0};  // ... when the current part began
    uint64_t PartTextBytes = 0;   // text taken from the current part

    std::unique_ptr<cSink> Sink;
    std::unique_ptr<std::ostream> Stream;
    uint64_t Received_ = 0;
    uint64_t SizeBound_ = 0;
    uint64_t PartStart = 0;    // Received_ when the current part began
    uint64_t LargestBody = 0;  // the largest body of a part taken so far

    // The part being taken.
    std::unique_ptr<cYEncDecoder> Decoder;
    cPartRecord Current;
    bool PartChecked = false;
    std::string PartError;
    uint64_t PartOffset = 0;
    uint64_t PartWritten = 0;
    int64_t PartLimit = -1;
    std::vector<char> DecodeBuffer;
    std::vector<cPartRecord> Parts;

    // The yEnc work file and its pending write.
    std::string WorkPath;
    int WorkFd = -1;
    std::unique_ptr<char[]> Output;
    size_t OutputFilled = 0;
    uint64_t OutputAt = 0;  // where Output's bytes go in the file
    std::string FileName;
    int64_t FileSize = -1;
    uint64_t LargestPart = 0;
};
