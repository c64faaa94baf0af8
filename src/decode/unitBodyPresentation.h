#pragma once
// What the viewer shows for a message body, built without touching the
// record: HTML bodies as they are, plain bodies wrapped and converted to
// HTML (or left as plain text; "format=flowed" text joined into its
// paragraphs first), cut into pieces so a long body can be shown
// a screen at a time.

#include "decode/unitTextToHTML.h"
#include "model/unitArticle.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct cBodyPresentationOptions {
    bool AutoWrap = true;
    int32_t WrapColumnSize = 72;
    bool ConvertToHTML = true;
    // Stored colours (red in the lowest byte).
    int64_t SingleQuoteColour = 0;
    int64_t DoubleQuoteColour = 0;
    int64_t SignatureColour = 0;
    cTextToHTMLOptions Html;
};
// "Message"/"AutoWrapMessage" and "WrapColumnSize", "Options"/"ConvertToHTML",
// "LimitQuotedLines" and "QuotedLinesLimit", and the three "Colours" of the
// options file.
cBodyPresentationOptions BodyPresentationOptionsFromFile();

struct cPresentedBody {
    bool IsHtml = true;
    // HTML: each piece is whole HTML (colour tags still open at its end are
    // closed there and reopened at the start of the next piece); the first
    // piece opens the document. Plain text: one piece, lines ended by "\n".
    std::vector<std::string> Pieces;
};

// A converted body is cut after the line that makes a piece reach this size.
inline constexpr size_t BodyPieceBytes = 64 * 1024;

cPresentedBody PresentBody(const cMessage& msg, const cBodyPresentationOptions& options,
                           size_t pieceBytes = BodyPieceBytes);
