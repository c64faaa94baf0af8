#pragma once
// The working buffer of a multi-line reply: chunks are appended at the end,
// complete lines are taken from the front. Taken bytes are dropped only now
// and then, and a line that is still arriving is searched only once, so long
// replies and long lines cost time in proportion to their length.

#include <cstddef>
#include <string>
#include <string_view>

class cLineBuffer {
public:
    explicit cLineBuffer(std::string_view initial) : Data(initial) {}

    void Append(std::string_view chunk)
    {
        if (Pos > 0 && Pos >= Data.size() / 2) {
            Data.erase(0, Pos);
            ScanFrom -= Pos;
            Pos = 0;
        }
        Data.append(chunk);
    }
    // The first complete line, without its CR LF; false when none is complete.
    bool PeekLine(std::string_view& line)
    {
        const size_t end = Data.find("\r\n", ScanFrom > Pos ? ScanFrom : Pos);
        if (end == std::string::npos) {
            // A CR at the very end may still be followed by its LF.
            ScanFrom = Data.size() > Pos ? Data.size() - 1 : Pos;
            return false;
        }
        line = std::string_view(Data).substr(Pos, end - Pos);
        LineEnd = end + 2;
        return true;
    }
    // Drops the line that PeekLine returned last.
    void TakeLine()
    {
        Pos = LineEnd;
        if (ScanFrom < Pos) ScanFrom = Pos;
    }
    std::string_view Rest() const { return std::string_view(Data).substr(Pos); }
    size_t Pending() const { return Data.size() - Pos; }

private:
    std::string Data;
    size_t Pos = 0;       // start of the bytes not yet taken
    size_t ScanFrom = 0;  // no line end lies before this in the pending bytes
    size_t LineEnd = 0;
};
