/*
 * Undoes dot-stuffing with a byte-level state machine that survives chunk boundaries: each Feed
 * resumes in the state the last one left. A line's CR LF is held back until the next line proves
 * not to be the end line ".\r\n". After the end line, further input is ignored and its leftover is
 * kept in Rest.
 */
#include "nntp/unitDotDecoder.h"

void cDotDecoder::ReleaseLineBreak(std::string& out)
{
    if (HeldLineBreak) out += "\r\n";
    HeldLineBreak = false;
}

bool cDotDecoder::Feed(std::string_view chunk, std::string& out)
{
    size_t i = 0;
    while (i < chunk.size() && State != sDone) {
        const char c = chunk[i];
        switch (State) {
        case sInLine: {
            // A run up to the next CR is copied with one append, not byte by byte.
            const size_t cr = chunk.find('\r', i);
            const size_t end = cr == std::string_view::npos ? chunk.size() : cr;
            out.append(chunk.substr(i, end - i));
            i = end;
            if (cr != std::string_view::npos) {
                State = sInLineCR;
                ++i;
            }
            break;
        }
        case sInLineCR:
            // Anything but LF leaves the CR as data and is looked at again.
            if (c == '\n') {
                // The break is held, not written, because the next line may be the end line.
                HeldLineBreak = true;
                State = sLineStart;
                ++i;
            } else {
                out += '\r';
                State = sInLine;
            }
            break;
        case sLineStart:
            // A dot here either starts the end line or was stuffed: "..x\r\n" goes to sDot, then
            // the second dot sends it to sInLine, writing ".x".
            if (c == '.') {
                State = sDot;
                ++i;
            } else {
                ReleaseLineBreak(out);
                State = sInLine;
            }
            break;
        case sDot:
            // The leading dot of any other line was added by the server.
            if (c == '\r') {
                State = sDotCR;
                ++i;
            } else {
                ReleaseLineBreak(out);
                State = sInLine;
            }
            break;
        case sDotCR:
            if (c == '\n') {
                State = sDone;
                ++i;
            } else {
                // ".\rX" drops the dot and writes "\rX"; the X is read again in sInLine.
                ReleaseLineBreak(out);
                out += '\r';
                State = sInLine;
            }
            break;
        case sDone:
            break;
        }
    }
    // Rest points into the caller's chunk and is valid only while that chunk lives.
    if (State == sDone) Rest = chunk.substr(i);
    return State == sDone;
}
