#pragma once
// A plain-text body as HTML lines: quote levels in colour, clickable links
// and addresses, the signature in its own colour, long runs of quoted lines
// muted. The article's own "&", "<" and ">" are escaped, so its text always
// shows as text. Also the word wrap applied to bodies before they are shown
// and to quoted text in the compose window.

#include "model/unitStringList.h"

#include <cstdint>
#include <string>
#include <string_view>

// A stored colour (red in the lowest byte, then green, then blue) as a
// double-quoted HTML colour: 3827653 gives "#C5673A" with its quotes.
std::string ColourToHTML(int64_t colour);

struct cTextToHTMLOptions {
    bool LimitQuotedLines = false;
    int32_t QuotedLinesLimit = 6;
    int32_t WrapColumnSize = 72; // also the bound of a quote prefix
};

// A complete HTML document: "<html>", "<body>", one line per input line,
// "</body>", "</html>" (plus the closing tags of an open colour).
cStringList TextToHTML(const cStringList& lines, const std::string& firstLevelColour,
                       const std::string& secondLevelColour, const std::string& signatureColour,
                       const cTextToHTMLOptions& options);

// Lines wrapped at `width` columns: long lines break after a tab, blank,
// "-", "." or "?" (or get a "-" at width), the rest flows into the next line
// when it has the same quote prefix. A width below 2 leaves the lines as they
// are.
cStringList WrapLines(const cStringList& lines, int width);
// WrapLines of the text's lines, joined with CR LF after every line.
std::string WrapText(std::string_view text, int width);
