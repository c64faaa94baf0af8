#pragma once
// A TLiteNNTP2 with every event recorded, for protocol tests.

#include "nntp/LiteNNTP2.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

struct cRecordedError {
    ErrorTypes Type;
    std::string Text;
    bool operator==(const cRecordedError&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const cRecordedError& e)
{
    return out << "{" << int(e.Type) << ", \"" << e.Text << "\"}";
}

class cRecordingNntp : public TLiteNNTP2 {
public:
    cRecordingNntp();

    std::vector<cRecordedError> Errors;
    std::vector<std::string> Received;   // OnReadFromSocket texts
    std::vector<std::string> Sent;       // OnWriteToSocket texts
    std::vector<std::string> Notified;   // names of the notify events, in order
    std::vector<std::pair<std::string, int32_t>> Progressed;  // event name, value

    // The progress values of one event, in order.
    std::vector<int32_t> ProgressOf(const std::string& event) const;
};
