#include "model/unitOneLine.h"

#include "model/unitUtils.h"

namespace {

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where text longer than `length` bytes may be cut without splitting a
// UTF-8 character; bytes that are no UTF-8 are cut where they are.
std::size_t CharacterBoundary(std::string_view text, std::size_t length)
{
    std::size_t cut = length;
    for (int n = 0; n < 3 && cut > 0 && IsUtf8Continuation(text[cut]); ++n) --cut;
    return IsUtf8Continuation(text[cut]) ? length : cut;
}

}  // namespace

std::string OneLineText(std::string_view text, std::size_t maxBytes)
{
    static constexpr std::string_view More = "...";
    // Blanks and empty lines in front are trimmed away with the blanks.
    text = TrimBlanks(text);
    const std::size_t end = text.find_first_of("\r\n");
    std::string_view line = TrimBlanks(text.substr(0, end));
    bool leftOut = end != std::string_view::npos;
    if (line.size() > maxBytes) {
        const std::size_t room = maxBytes > More.size() ? maxBytes - More.size() : 0;
        line = TrimBlanks(line.substr(0, CharacterBoundary(line, room)));
        leftOut = true;
    }
    std::string result(line);
    if (leftOut) result += More;
    return result;
}
