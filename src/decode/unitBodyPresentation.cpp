#include "decode/unitBodyPresentation.h"

#include "config/unitOptionKeys.h"
#include "decode/unitFlowedText.h"

cBodyPresentationOptions BodyPresentationOptionsFromFile()
{
    cBodyPresentationOptions options;
    options.AutoWrap = OptionKeys::AutoWrapMessage.Read();
    options.WrapColumnSize = OptionKeys::WrapColumnSize.Read();
    options.ConvertToHTML = OptionKeys::ConvertToHTML.Read();
    options.SingleQuoteColour = OptionKeys::SingleQuoteColour.Read();
    options.DoubleQuoteColour = OptionKeys::DoubleQuoteColour.Read();
    options.SignatureColour = OptionKeys::SignatureColour.Read();
    options.Html.LimitQuotedLines = OptionKeys::LimitQuotedLines.Read();
    // The wrap width bounds a quote prefix only where quoted runs are muted.
    if (options.Html.LimitQuotedLines) {
        options.Html.QuotedLinesLimit = OptionKeys::QuotedLinesLimit.Read();
        options.Html.WrapColumnSize = options.WrapColumnSize;
    }
    return options;
}

namespace {

// Follows the colour tags of a converted line: those still open after it
// are reopened at the start of the next piece and closed at the end of this
// one, so every piece is whole HTML in the right colours.
void TrackFontTags(const std::string& line, std::vector<std::string>& open)
{
    for (size_t pos = line.find('<'); pos != std::string::npos; pos = line.find('<', pos + 1)) {
        if (line.compare(pos, 5, "<font") == 0) {
            const size_t end = line.find('>', pos);
            if (end == std::string::npos) return;
            open.push_back(line.substr(pos, end - pos + 1));
        } else if (line.compare(pos, 7, "</font>") == 0 && !open.empty()) {
            open.pop_back();
        }
    }
}

std::vector<std::string> HtmlPieces(const cStringList& html, size_t pieceBytes)
{
    std::vector<std::string> pieces;
    std::vector<std::string> openFonts;
    size_t next = 0;
    do {
        std::string piece;
        for (const std::string& tag : openFonts) piece += tag;
        while (next < html.size() && piece.size() < pieceBytes) {
            piece += html[next];
            piece += '\n';
            TrackFontTags(html[next++], openFonts);
        }
        for (size_t i = 0; i < openFonts.size(); ++i) piece += "</font>";
        pieces.push_back(std::move(piece));
    } while (next < html.size());
    return pieces;
}

std::string JoinedLines(const cStringList& lines)
{
    std::string text;
    text.reserve(ListTextLength(lines));
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

} // namespace

cPresentedBody PresentBody(const cMessage& msg, const cBodyPresentationOptions& options, size_t pieceBytes)
{
    static const cStringList NoLines;
    if (msg.IsHTML && msg.HtmlBody) return {true, {JoinedLines(*msg.HtmlBody)}};
    const cStringList& stored = msg.Body ? *msg.Body : NoLines;
    // Flowed paragraphs become one line each before the wrap gives them the
    // reader's width.
    const cFlowedFormat format = msg.Headers ? FlowedFormatOf(*msg.Headers) : cFlowedFormat{};
    const cStringList reflowed = format.Flowed ? ReflowFlowedText(stored, format.DelSp) : cStringList();
    const cStringList& body = format.Flowed ? reflowed : stored;
    const cStringList wrapped = options.AutoWrap ? WrapLines(body, options.WrapColumnSize) : cStringList();
    const cStringList& lines = options.AutoWrap ? wrapped : body;
    if (!options.ConvertToHTML) return {false, {JoinedLines(lines)}};
    const cStringList html = TextToHTML(lines, ColourToHTML(options.SingleQuoteColour),
                                        ColourToHTML(options.DoubleQuoteColour),
                                        ColourToHTML(options.SignatureColour), options.Html);
    return {true, HtmlPieces(html, pieceBytes)};
}
