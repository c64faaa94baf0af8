// Files embedded in a plain-text body: uuencoded and yEnc blocks are taken
// out of the text, saved in the downloads folder and listed.

#include "decode/UUCode.h"
#include "decode/unitMimeHeaders.h"
#include "decode/unitParseMessage.h"
#include "decode/unitSaveError.h"
#include "decode/unitYEnc.h"
#include "model/unitUtils.h"

#include <algorithm>
#include <exception>

namespace {
// The largest size_t, so std::min and the "<" test in ExtractEmbeddedFiles always prefer a found
// index over a search that found nothing.
constexpr size_t NotFound = static_cast<size_t>(-1);

// "begin ", more than 8 characters, and characters 7 to 9 reading as a
// number from 0 to 777.
bool IsUUBeginLine(const std::string& line)
{
    // The size check guarantees that substr(6, 3) has three characters to read, as in "begin 644
    // file.bin", where "644" lies in range.
    if (line.size() <= 8 || line.compare(0, 6, "begin ") != 0) return false;
    int32_t mode = 0;
    return TryStrToInt(line.substr(6, 3), mode) && mode >= 0 && mode <= 777;
}

bool IsYEncBeginLine(const std::string& line) { return line.compare(0, 8, "=ybegin ") == 0; }

size_t FindUUBeginLine(const cStringList& lines, size_t start)
{
    for (size_t i = start; i < lines.size(); ++i)
        if (IsUUBeginLine(lines[i])) return i;
    return NotFound;
}

size_t FindYEncBeginLine(const cStringList& lines, size_t start)
{
    for (size_t i = start; i < lines.size(); ++i)
        if (IsYEncBeginLine(lines[i])) return i;
    return NotFound;
}

// Removes the half-open range [from, to); `to` must not exceed lines.size().
void EraseLines(cStringList& lines, size_t from, size_t to)
{
    lines.erase(lines.begin() + static_cast<ptrdiff_t>(from), lines.begin() + static_cast<ptrdiff_t>(to));
}

std::string DamageNote(const std::string& fileName, eYEncVerdict verdict)
{
    return "The file " + fileName + " is damaged: " + YEncVerdictText(verdict) + ".";
}
}

bool ExtractUUEAttachment(cMessage* msg, cStringList& lines, size_t start)
{
    const size_t begin = FindUUBeginLine(lines, start);
    if (begin == NotFound) return false;
    const size_t end = FindLineStartingWith(lines, "end", begin);
    std::string fileName;
    bool decoded = false;
    try {
        // The span runs from the begin line up to, but not including, the "end" line.
        decoded = UUEDecodeFile(std::span<const std::string>(lines.data() + begin, end - begin), fileName);
    } catch (const std::exception& e) {
        ShowSaveError("UUE", e.what());
        // The block stays in the text and false is returned, which stops ExtractEmbeddedFiles from
        // going on.
        return false;
    }
    // The block is removed even when the decoder reports no file; only the listing at the end
    // depends on `decoded`.
    EraseLines(lines, begin, end);
    // After the erase, the "end" line has moved to index `begin`, so it is removed here on its
    // own.
    if (begin < lines.size() && lines[begin] == "end") EraseLines(lines, begin, begin + 1);
    if (decoded) AddAttachmentEntry(fileName, msg);
    return true;
}

bool ExtractYEncAttachment(cMessage* msg, cStringList& lines, size_t start)
{
    const size_t begin = FindYEncBeginLine(lines, start);
    if (begin == NotFound) return false;
    const size_t trailer = FindLineStartingWith(lines, "=yend", begin);
    // The "=yend" trailer is included in the span so that it is decoded and erased with the block.
    const size_t end = trailer < lines.size() ? trailer + 1 : trailer;
    cYEncFileResult result;
    try {
        result = YEncDecodeFile(std::span<const std::string>(lines.data() + begin, end - begin));
    } catch (const std::exception& e) {
        ShowSaveError("yEnc", e.what());
        return false;
    }
    EraseLines(lines, begin, end);
    // A reported error still leaves the block removed and true returned, so the search for further
    // blocks goes on.
    if (!result.Error.empty()) ShowSaveError("yEnc", result.Error);
    if (!result.Saved) return true;
    AddAttachmentEntry(result.FileName, msg);
    // The note is appended at the very end and starts with "The file", so later searches never
    // take it for a begin line.
    if (result.Verdict != eYEncVerdict::Complete) lines.push_back(DamageNote(result.FileName, result.Verdict));
    return true;
}

void ExtractEmbeddedFiles(cMessage* msg, cStringList& lines)
{
    // Blocks come out in the order they stand; text before a block holds no
    // further block, so each search goes on where the last block stood.
    size_t pos = 0;
    for (;;) {
        const size_t uu = FindUUBeginLine(lines, pos);
        const size_t yenc = FindYEncBeginLine(lines, pos);
        if (uu == NotFound && yenc == NotFound) return;
        // The taken block is erased, so the text after it moves to this index; with uu at 3 and
        // yenc at 10, the next search starts at 3.
        pos = std::min(uu, yenc);
        const bool taken = yenc < uu ? ExtractYEncAttachment(msg, lines, yenc) : ExtractUUEAttachment(msg, lines, uu);
        if (!taken) return;
    }
}
