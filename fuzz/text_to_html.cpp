// Arbitrary bytes as an article body: converting it to HTML and wrapping it
// never crashes or hangs; wrapped lines keep to the width, and none of the
// article's own "<" reaches the HTML unescaped.

#include "decode/unitTextToHTML.h"
#include "model/unitStringList.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

// Every "<" of the output starts one of the tags the conversion writes.
bool OnlyOwnTags(const std::string& line)
{
    static const char* const tags[] = {"<br>", "<font color=", "</font>", "<a\r\nhref=", "</a>"};
    for (size_t p = line.find('<'); p != std::string::npos; p = line.find('<', p + 1)) {
        bool known = false;
        for (const char* tag : tags) known = known || line.compare(p, std::string(tag).size(), tag) == 0;
        if (!known) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const int width = data[0] % 100;
    cTextToHTMLOptions options;
    options.LimitQuotedLines = data[1] & 1;
    options.QuotedLinesLimit = data[1] >> 4;
    options.WrapColumnSize = width;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

    const std::string wrapped = WrapText(text, width);
    const cStringList lines = ListFromText(wrapped);
    if (width >= 2)
        for (const auto& line : lines) Check(line.size() <= size_t(width), "wrapped lines keep to the width");

    const cStringList html = TextToHTML(lines, "\"#C5673A\"", "\"#0000A0\"", "\"#808040\"", options);
    Check(html.size() >= 4 && html.size() <= lines.size() * 2 + 6, "one output line per input line");
    for (size_t i = 2; i + 2 < html.size(); ++i) Check(OnlyOwnTags(html[i]), "the article's markup escaped");
    return 0;
}
