#pragma once
// Undoes the dot-stuffing of a multi-line NNTP reply as it arrives, chunk by
// chunk, and finds its end line. The line break before the end line is never
// written, so the data ends without a final line break.

#include <string>
#include <string_view>

class cDotDecoder {
public:
    // Appends the data held in chunk to out; true once the end line was read
    // (whatever follows it in the chunk is not data).
    bool Feed(std::string_view chunk, std::string& out);
    bool Finished() const { return State == sDone; }
    // Once finished: what followed the end line in the chunk that held it
    // (a view into that chunk).
    std::string_view AfterEnd() const { return Rest; }

private:
    enum eState { sLineStart, sInLine, sInLineCR, sDot, sDotCR, sDone };
    void ReleaseLineBreak(std::string& out);

    eState State = sLineStart;
    // The CR LF of the last line, written only once the next line is known
    // not to be the end line.
    bool HeldLineBreak = false;
    std::string_view Rest;
};
