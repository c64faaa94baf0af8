#include "decode/unitFlowedText.h"

#include "decode/unitMimeHeaders.h"

namespace {
struct cFlowedLine {
    size_t Depth = 0;
    std::string_view Text;
    bool Soft = false;
};

cFlowedLine ReadLine(std::string_view line, bool delSp)
{
    cFlowedLine flowed;
    while (flowed.Depth < line.size() && line[flowed.Depth] == '>') ++flowed.Depth;
    std::string_view text = line.substr(flowed.Depth);
    if (!text.empty() && text[0] == ' ') text.remove_prefix(1);
    // The signature separator is never a soft break.
    flowed.Soft = !text.empty() && text.back() == ' ' && text != "-- ";
    if (flowed.Soft && delSp) text.remove_suffix(1);
    flowed.Text = text;
    return flowed;
}

std::string Quoted(size_t depth, std::string_view text)
{
    if (depth == 0) return std::string(text);
    return std::string(depth, '>') + (text.empty() ? "" : " ") + std::string(text);
}
}

cFlowedFormat FlowedFormatOf(const cStringList& headers)
{
    const cMimeFields mime = ReadMimeFields(headers);
    return {mime.Flowed, mime.Flowed && mime.DelSp};
}

cStringList ReflowFlowedText(const cStringList& lines, bool delSp)
{
    cStringList out;
    bool open = false; // the last output line takes the next one
    size_t openDepth = 0;
    for (const auto& raw : lines) {
        const cFlowedLine line = ReadLine(raw, delSp);
        // A soft break before a change of quote depth is a sender's slip:
        // the paragraph ends there.
        if (open && line.Depth == openDepth)
            out.back() += line.Text;
        else
            out.push_back(Quoted(line.Depth, line.Text));
        open = line.Soft;
        openDepth = line.Depth;
    }
    return out;
}
