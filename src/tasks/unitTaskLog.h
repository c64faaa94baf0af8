#pragma once
// The two logs of the tasks window and the text file they are saved to.

#include <cstdint>
#include <string>
#include <vector>

// Kinds of communications log lines.
enum eLogKind : int {
    lkReceived = 0,  // what the server sent
    lkSent = 1,      // what was sent to the server
    lkTask = 2,      // the tasks' own lines
};

// Colours as stored everywhere: red in the lowest byte, then green, blue.
inline constexpr int32_t LogColourReceived = 0x008000;  // green
inline constexpr int32_t LogColourSent = 0xFF0000;      // blue
inline constexpr int32_t LogColourTask = 0x000000;      // black

int32_t LogKindColour(eLogKind kind);

struct cLogLine {
    std::string Text;
    int32_t Colour = LogColourTask;
};

// The communications log holds at most this many lines; the next line
// empties it and becomes its first line.
inline constexpr size_t MaxCommunicationsLogLines = 20000;

// A received or sent text as one log line: line breaks at its end go.
std::string LogLineText(const std::string& text);

// The eight lines of an error report, each followed by CR LF.
std::string ErrorReport(const std::string& time, const std::string& server,
                        const std::string& task, const std::string& error);

// One row of the task list as the saved file shows it.
struct cSavedTaskRow {
    std::string Server, Newsgroup, Task;
    bool Running = false;
};

// The whole saved file: the task list, both logs and the closing line with
// the given time text, every line ended by CR LF.
std::string SavedLogsText(const std::vector<cSavedTaskRow>& rows,
                          const std::vector<cLogLine>& communications,
                          const std::string& errors, const std::string& time);
