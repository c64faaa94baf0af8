#include "model/unitHeaderLines.h"

#include "model/unitUtils.h"

#include <array>
#include <strings.h>

namespace {

// The longest line a news server has to take, without its CR LF.
constexpr size_t MaxLineLength = 998;

// The headers the program's own header block always or sometimes writes.
constexpr std::array OwnHeaders{"From", "Subject", "Newsgroups", "Date", "Lines", "Message-ID",
                                "References", "Mime-Version", "Content-Type",
                                "Content-Transfer-Encoding", "X-Newsreader"};

// A header name is printable ASCII without blanks and without the colon.
bool IsNameChar(unsigned char c) { return c >= 33 && c <= 126 && c != ':'; }

bool IsControl(unsigned char c) { return (c < 32 && c != '\t') || c == 127; }

bool IsOwnHeader(const std::string& name)
{
    for (const char* own : OwnHeaders)
        if (strcasecmp(own, name.c_str()) == 0) return true;
    return false;
}

} // namespace

std::string ExtraHeaderLineProblem(std::string_view line)
{
    for (unsigned char c : line)
        if (IsControl(c)) return "it holds a line break or another control character";
    if (line.size() > MaxLineLength) return "it is longer than 998 characters";
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return "it is not of the form \"Name: value\"";
    const std::string name(line.substr(0, colon));
    if (name.empty()) return "the header name is missing before the colon";
    for (unsigned char c : name)
        if (!IsNameChar(c)) return "\"" + name + "\" is not a valid header name";
    if (TrimBlanks(line.substr(colon + 1)).empty()) return "the header \"" + name + "\" has no value";
    if (IsOwnHeader(name)) return "the header \"" + name + "\" is written by the program itself";
    return {};
}
