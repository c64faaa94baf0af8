// TLiteNNTP2: what is agreed on with the server after the greeting: its
// capabilities, the login, compression and the overview format.

#include "nntp/LiteNNTP2.h"

#include "nntp/unitLineBuffer.h"

namespace {

// A capability list or an overview format this long is no sound reply.
constexpr size_t MaxShortListLines = 1000;

}  // namespace

bool TLiteNNTP2::Connect()
{
    FCapabilities.Clear();
    FCompressed = false;
    // Cleared so that LearnOverviewFormat asks LIST OVERVIEW.FMT again on the new connection; left
    // set, a reconnect would keep the format learned from the earlier server.
    FOverviewFormatAsked = false;
    FOverviewFormat = {};
    // A new session has no group selected.
    FCurrNewsgroup.clear();
    return TLiteSocket::Connect();
}

bool TLiteNNTP2::Negotiate(bool LogIn)
{
    // ReadCapabilities returns true when the server refuses the list, so only a reported failure
    // stops here.
    if (!ReadCapabilities()) return false;
    // A server that wants a login first may refuse the list until then.
    const bool askAgain = FCapabilities.Known() || ResponseCode() == "480";
    // A refused login ends Negotiate. The second CAPABILITIES is sent only when the first was
    // answered with a list or refused with 480; a server that refused it for another reason is not
    // asked again.
    if (LogIn && (!Authenticate() || (askAgain && !ReadCapabilities()))) return false;
    std::string compression;
    // Returns true with a text in compression whenever compression is not used. It is false only
    // when the exchange failed or the compressed stream could not start.
    if (!RequestCompression(compression)) return false;
    // With compression taken and OVER listed, the line ends ": COMPRESS DEFLATE, OVER"; with no
    // list it ends ": no capabilities listed, XOVER".
    Negotiated("Negotiated with " + Server + ": " + compression + ", " +
               (FCapabilities.Has("OVER") ? "OVER" : "XOVER"));
    return true;
}

bool TLiteNNTP2::ReadCapabilities()
{
    // Cleared first, so a refusal leaves no capabilities from an earlier answer.
    FCapabilities.Clear();
    if (!Ask("CAPABILITIES", {"101", true})) return false;
    // Only 101 is followed by a list; any other code is a refusal, and the server is served as one
    // without capabilities.
    if (ResponseCode() != "101") return true;
    std::vector<std::string> lines;
    if (!ReadShortList(lines)) return false;
    FCapabilities.Assign(lines);
    return true;
}

bool TLiteNNTP2::RequestCompression(std::string& outcome)
{
    if (!FCapabilities.Known()) {
        outcome = "no capabilities listed";
        return true;
    }
    if (!FCapabilities.HasArgument("COMPRESS", "DEFLATE")) {
        outcome = "no compression offered";
        return true;
    }
    if (!Compression) {
        outcome = "compression turned off for this account";
        return true;
    }
    // What follows 206 is the start of the server's compressed stream.
    if (!Ask("COMPRESS DEFLATE", {"206", true})) return false;
    if (ResponseCode() != "206") {
        outcome = "COMPRESS DEFLATE refused (" + ResponseCode() + " " + ResponseText() + ")";
        return true;
    }
    if (!StartCompression()) return false;
    FCompressed = true;
    outcome = "COMPRESS DEFLATE";
    return true;
}

bool TLiteNNTP2::LearnOverviewFormat()
{
    // Marked before asking, so an unlisted, refused or unparsed format is asked for at most once
    // per connection.
    if (FOverviewFormatAsked) return true;
    FOverviewFormatAsked = true;
    if (!FCapabilities.HasArgument("LIST", "OVERVIEW.FMT")) return true;
    if (!Ask("LIST OVERVIEW.FMT", {"215", true})) return false;
    if (ResponseCode() != "215") return true;
    std::vector<std::string> lines;
    if (!ReadShortList(lines)) return false;
    cOverviewFormat format;
    // Either way format is stored. Only a format that parsed and differs from the default is
    // reported by its description.
    if (!ParseOverviewFormat(lines, format))
        Negotiated("The overview format of " + Server +
                   " was not understood; its lines are read in the usual order");
    else if (!format.IsDefault())
        Negotiated("Overview format of " + Server + ": " + format.Describe());
    FOverviewFormat = format;
    return true;
}

bool TLiteNNTP2::Ask(const std::string& line, const cExpectedReply& reply)
{
    // A refusal comes back as true, with its code left in ResponseCode for the caller to read.
    return Exchange(line, line, reply, etConnect);
}

bool TLiteNNTP2::ReadShortList(std::vector<std::string>& lines)
{
    // Starts from the bytes the status read already took in after the status line, so list lines
    // that came in the same chunk are not lost.
    cLineBuffer buffer(DataAfterStatusLine());
    for (;;) {
        std::string_view line;
        while (buffer.PeekLine(line)) {
            // A lone dot ends the list. Any byte left after it answers no command and closes the
            // connection.
            if (line == ".") {
                buffer.TakeLine();
                return CheckNothingAfterEnd(buffer.Rest(), FReplyName, etConnect);
            }
            // Checked before adding, so 1000 lines are kept and a 1001st closes the connection.
            if (lines.size() >= MaxShortListLines) {
                DropConnection("The server's list has more than " +
                                   std::to_string(MaxShortListLines) +
                                   " lines; the connection was closed.",
                               etConnect);
                return false;
            }
            // Dot-stuffed lines lose their first dot.
            lines.emplace_back(line.size() > 1 && line[0] == '.' ? line.substr(1) : line);
            buffer.TakeLine();
        }
        // With no complete line left, the partial line is bounded by MaxPendingLine before more is
        // read.
        if (buffer.Pending() > MaxPendingLine) {
            FailOverlongLine();
            return false;
        }
        // ReadResponse(false, false) replaces ReceivedData with the next chunk and parses no
        // status; the buffer keeps what was not yet taken.
        if (!ReadResponse(false, false)) return false;
        buffer.Append(ReceivedData());
    }
}

void TLiteNNTP2::Negotiated(const std::string& text)
{
    if (OnNegotiated) OnNegotiated(*this, text);
}
