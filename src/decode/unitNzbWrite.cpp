// Writing an NZB: every text escaped, every id checked before a byte is
// written.

#include "decode/unitNzb.h"

#include "model/unitCharset.h"
#include "model/unitNewsUtils.h"

namespace {

// XML 1.0 cannot carry control bytes other than tab, CR and LF, even as
// references. Reading turns a bare CR into LF, and in an attribute every
// one of the three into a blank, so they are written as references where
// they would change.
std::string Escaped(std::string_view raw, bool attribute)
{
    const std::string text = DisplayUtf8(raw);
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '\t': out += attribute ? "&#9;" : "\t"; break;
        case '\n': out += attribute ? "&#10;" : "\n"; break;
        case '\r': out += "&#13;"; break;
        default: out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        }
    }
    return out;
}

// Ids go without their angle brackets, as NZB files write them.
std::string BareID(const std::string& id) { return id.substr(1, id.size() - 2); }

void WriteFile(const cNzbFile& file, std::string& text)
{
    text += " <file poster=\"" + Escaped(file.Poster, true) + "\" date=\"" + std::to_string(file.Date) +
            "\" subject=\"" + Escaped(file.Subject, true) + "\">\n  <groups>\n";
    for (const auto& group : file.Groups) text += "   <group>" + Escaped(group, false) + "</group>\n";
    text += "  </groups>\n  <segments>\n";
    for (const auto& s : file.Segments)
        text += "   <segment bytes=\"" + std::to_string(s.Bytes) + "\" number=\"" + std::to_string(s.Number) +
                "\">" + Escaped(BareID(s.MessageID), false) + "</segment>\n";
    text += "  </segments>\n </file>\n";
}

}  // namespace

bool WriteNzb(const cNzb& nzb, std::string& text, std::string& error)
{
    for (const auto& file : nzb.Files)
        for (const auto& s : file.Segments)
            if (!IsSendableMessageID(s.MessageID)) {
                error = "not a message id that can be sent: " + DisplayUtf8(s.MessageID);
                return false;
            }
    text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<nzb xmlns=\"http://www.newzbin.com/DTD/2003/nzb\">\n";
    for (const auto& file : nzb.Files) WriteFile(file, text);
    text += "</nzb>\n";
    return true;
}
