/*
 * Builds the texts of the tasks window's logs: a colour for each line kind, a sent or received
 * text cut to one log line, the fixed error report, and the saved file joining task rows and both
 * logs, every line closed by CR LF.
 */
#include "tasks/unitTaskLog.h"

namespace {
constexpr const char* CRLF = "\r\n";
}

int32_t LogKindColour(eLogKind kind)
{
    switch (kind) {
    case lkReceived: return LogColourReceived;
    case lkSent: return LogColourSent;
    case lkTask: break;
    }
    // A kind value outside the enum falls through to the task colour.
    return LogColourTask;
}

std::string LogLineText(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n')) --end;
    return text.substr(0, end);
}

std::string ErrorReport(const std::string& time, const std::string& server,
                        const std::string& task, const std::string& error)
{
    std::string report;
    for (const std::string& line :
         {std::string("The following error has occurred:"), "  Time: " + time,
          "Server: " + server, "  Task: " + task, std::string(), error,
          std::string("*********** ---------------- ***********"), std::string()}) {
        report += line;
        report += CRLF;
    }
    return report;
}

std::string SavedLogsText(const std::vector<cSavedTaskRow>& rows,
                          const std::vector<cLogLine>& communications,
                          const std::string& errors, const std::string& time)
{
    std::string text = std::string("Running tasks:") + CRLF;
    for (const auto& row : rows) {
        text += row.Server + '\t' + row.Newsgroup + '\t' + row.Task + '\t';
        if (row.Running) text += " [Running]";
        text += CRLF;
    }
    // The CR LF before each heading leaves one blank line, since the lines above it already end in
    // CR LF.
    text += std::string(CRLF) + "Communications log:" + CRLF;
    for (const auto& line : communications) text += line.Text + CRLF;
    // The errors log is a text of whole reports, each line already ended.
    text += std::string(CRLF) + "Errors log:" + CRLF + errors;
    text += std::string(CRLF) + "End of log file (" + time + ")" + CRLF;
    return text;
}
