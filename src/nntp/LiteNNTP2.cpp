#include "nntp/LiteNNTP2.h"

#include "model/unitUtils.h"
#include "nntp/unitDotDecoder.h"
#include "nntp/unitLineBuffer.h"

#include <algorithm>
#include <climits>

namespace {

// Multi-line data is not logged line by line; logging comes back on however
// the transfer ends, exceptions included.
template <typename Fn>
class cOnExit {
public:
    explicit cOnExit(Fn fn) : Action(fn) {}
    ~cOnExit() { Action(); }
    cOnExit(const cOnExit&) = delete;
    cOnExit& operator=(const cOnExit&) = delete;

private:
    Fn Action;
};

std::string QuotedStr(const std::string& text)
{
    return "'" + ReplaceAll(text, "'", "''") + "'";
}

std::string NotAnInteger(std::string_view text)
{
    return "'" + std::string(text) + "' is not a valid integer value";
}


constexpr size_t OverviewFields = 7;

// The first seven TAB-separated fields of an overview line; false when the
// line has fewer. As with SplitText, an empty piece after the last TAB does
// not count as a field.
bool SplitOverviewLine(std::string_view line, std::string_view (&fields)[OverviewFields])
{
    size_t start = 0;
    for (size_t n = 0; n < OverviewFields; ++n) {
        const size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            if (start == line.size()) return false;
            if (n + 1 < OverviewFields) return false;
            fields[n] = line.substr(start);
            return true;
        }
        fields[n] = line.substr(start, tab - start);
        start = tab + 1;
    }
    return true;
}

// Adds the record of a split overview line to blocks; empty when it was
// added, else why a number field failed. The texts are built in place: one
// allocation each and no copy.
std::string AddRecord(const std::string_view (&f)[OverviewFields], cXOverBlocks& blocks)
{
    int32_t number = 0, bytes = 0;
    if (!TryStrToInt(f[0], number)) return NotAnInteger(f[0]);
    if (!TryStrToInt(f[6], bytes)) return NotAnInteger(f[6]);
    blocks.push_back(cXOverBlock{number, bytes, std::string(f[2]), std::string(f[1]),
                                 std::string(f[4]), std::string(f[5]), std::string(f[3])});
    return {};
}

// Growing the array as records come keeps a wild range from reserving
// gigabytes before the server has sent a single record.
constexpr int64_t MaxRecordsReserved = 1 << 18;

}  // namespace

bool TLiteNNTP2::CheckWelcome()
{
    return ResponseCode() == "200" || ResponseCode() == "201";
}

void TLiteNNTP2::Progress(const cProgressEvent& event, int64_t value)
{
    if (event) event(*this, int32_t(std::min<int64_t>(value, INT32_MAX)));
}

bool TLiteNNTP2::SendCommand(const std::string& line, const std::string& loggedLine,
                             const char* expectedCode, ErrorTypes errType,
                             const std::string& errorPrefix)
{
    WriteLine(line, loggedLine);
    if (!ReadResponse(true, false)) return false;
    if (ResponseCode() == expectedCode) return true;
    SetError(errorPrefix + ReceivedData(), errType);
    return false;
}

std::string_view TLiteNNTP2::DataAfterStatusLine() const
{
    return std::string_view(ReceivedData()).substr(StatusLineEnd());
}

bool TLiteNNTP2::Authenticate()
{
    if (!SendCommand("AUTHINFO USER " + UserName, "AUTHINFO USER " + UserName, "381", etAuth,
                     "While authenticating: "))
        return false;
    return SendCommand("AUTHINFO PASS " + Password, std::string("AUTHINFO PASS ") + PasswordMask,
                       "281", etAuth, "After passing password: ");
}

bool TLiteNNTP2::SelectGroup(const std::string& Name)
{
    if (!SendCommand("GROUP " + Name, "211", etGroup)) return false;
    const auto pieces = SplitText(ReceivedData(), ' ');
    int32_t* targets[] = {&TotalMessages, &MessageLow, &MessageHigh};
    for (size_t i = 0; i < 3; ++i) {
        const std::string piece = i + 1 < pieces.size() ? pieces[i + 1] : std::string();
        if (!TryStrToInt(piece, *targets[i])) {
            SetError("in SelectGroup (): " + QuotedStr(NotAnInteger(piece)) + " (" +
                         ReceivedData() + ")",
                     etGroup);
            return false;
        }
    }
    FCurrNewsgroup = Name;
    return true;
}

bool TLiteNNTP2::GetGroupsList(cStringList& List)
{
    if (!SendCommand("LIST", "215", etList)) return false;
    cOnExit logOn([this] { SetLoggingEnabled(true); });
    SetLoggingEnabled(false);
    LogReceived("[Groups list follows]");
    if (!ReadGroupsList(DataAfterStatusLine(), List)) return false;
    SetLoggingEnabled(true);
    LogReceived("[Groups list received]");
    return true;
}

bool TLiteNNTP2::ReadGroupsList(std::string_view first, cStringList& List)
{
    cLineBuffer buffer(first);
    int64_t count = 0;
    for (;;) {
        std::string_view line;
        while (buffer.PeekLine(line)) {
            if (line == ".") {
                Progress(OnListProgress, count);
                return true;
            }
            List.emplace_back(line.substr(0, line.find(' ')));
            buffer.TakeLine();
            ++count;
            if (GroupsListUpdateStep > 0 && count % GroupsListUpdateStep == 0)
                Progress(OnListProgress, count);
        }
        if (buffer.Pending() > MaxPendingLine) {
            FailOverlongLine();
            return false;
        }
        if (!ReadResponse(false, false)) return false;
        buffer.Append(ReceivedData());
    }
}

bool TLiteNNTP2::XOver(int32_t First, int32_t Last, cXOverBlocks& Blocks)
{
    const int64_t capacity = std::max<int64_t>(0, int64_t(Last) - First + 1);
    Blocks.clear();
    Blocks.reserve(size_t(std::min(capacity, MaxRecordsReserved)));
    if (OnBeforeXOver) OnBeforeXOver(*this);
    if (!SendCommand("XOVER " + std::to_string(First) + "-" + std::to_string(Last), "224",
                     etXOver))
        return false;
    std::string conversionFailure;
    {
        cOnExit logOn([this] { SetLoggingEnabled(true); });
        SetLoggingEnabled(false);
        LogReceived("[Headers incoming...]");
        if (!ReadOverview(DataAfterStatusLine(), capacity, Last, Blocks, conversionFailure))
            return false;
        LogReceived("[Headers received]");
    }
    // The whole reply has been read, so the connection stays usable.
    if (!conversionFailure.empty()) throw cConvertError(conversionFailure);
    if (OnAfterXOver) OnAfterXOver(*this);
    return true;
}

// Records past the range's capacity, and every record after one whose
// numbers do not convert, are read to the end line and not stored.
bool TLiteNNTP2::ReadOverview(std::string_view first, int64_t capacity, int32_t Last,
                              cXOverBlocks& Blocks, std::string& conversionFailure)
{
    cLineBuffer buffer(first);
    std::string_view fields[OverviewFields];
    while (!Cancelled) {
        std::string_view line;
        // A line of fewer fields stays at the head of the buffer: the end
        // line, or a damaged line that stops the transfer.
        while (buffer.PeekLine(line) && SplitOverviewLine(line, fields)) {
            if (conversionFailure.empty() && int64_t(Blocks.size()) < capacity) {
                conversionFailure = AddRecord(fields, Blocks);
                if (conversionFailure.empty()) Progress(OnXOverProgress, Blocks.back().Number);
            }
            buffer.TakeLine();
        }
        if (buffer.Rest() == ".\r\n") {
            Progress(OnXOverProgress, Last);
            return true;
        }
        if (buffer.Pending() > MaxPendingLine) {
            FailOverlongLine();
            return false;
        }
        if (!ReadResponse(false, false)) return false;
        buffer.Append(ReceivedData());
    }
    return true;
}

bool TLiteNNTP2::GetArticle(ArticleKind Kind, int32_t Number, std::ostream& Stream)
{
    static const char* const commands[] = {"HEAD ", "BODY ", "ARTICLE "};
    static const char* const codes[] = {"221", "222", "220"};
    if (OnBeforeBody) OnBeforeBody(*this);
    if (!SendCommand(commands[Kind] + std::to_string(Number), codes[Kind], etArticle))
        return false;
    {
        cOnExit logOn([this] { SetLoggingEnabled(true); });
        SetLoggingEnabled(false);
        LogReceived("[Message body follows]");
        if (!ReadArticleData(DataAfterStatusLine(), Stream)) return false;
        LogReceived("[Body received]");
    }
    if (OnAfterBody) OnAfterBody(*this);
    return true;
}

bool TLiteNNTP2::ReadArticleData(std::string_view first, std::ostream& Stream)
{
    // What the stream held before stays in front; progress counts it too.
    // A stream that cannot seek is written where it stands.
    bool streamOk = Stream.good();
    std::streamoff stored = 0;
    if (streamOk) {
        Stream.seekp(0, std::ios::end);
        stored = Stream.tellp();
        if (stored < 0) {
            Stream.clear();
            stored = 0;
        }
    }
    cDotDecoder decoder;
    std::string data;
    std::string_view chunk = first;
    for (;;) {
        data.clear();
        const bool done = decoder.Feed(chunk, data);
        if (!data.empty() && streamOk) {
            Stream.write(data.data(), std::streamsize(data.size()));
            streamOk = Stream.good();
            stored += std::streamoff(data.size());
        }
        if (!chunk.empty()) Progress(OnBodyProgress, stored);
        if (done) break;
        if (!ReadResponse(false, false)) return false;
        chunk = ReceivedData();
    }
    // A full disk must not pass for a stored article; the reply was read to
    // its end all the same, so the connection stays usable.
    if (!streamOk) SetError(StreamFailedMessage, etArticle);
    return streamOk;
}

bool TLiteNNTP2::Post(const cStringList& Lines)
{
    if (OnBeforePost) OnBeforePost(*this);
    if (!SendCommand("POST", "340", etPost)) return false;
    {
        cOnExit logOn([this] { SetLoggingEnabled(true); });
        SetLoggingEnabled(false);
        LogReceived("[Message being sent...]");
        int64_t sent = 0;
        for (const auto& line : Lines) {
            if (!line.empty() && line[0] == '.') {
                const std::string stuffed = "." + line;
                WriteLine(stuffed);
                sent += int64_t(stuffed.size()) + 2;
            } else {
                WriteLine(line);
                sent += int64_t(line.size()) + 2;
            }
            Progress(OnPostProgress, sent);
        }
    }
    LogReceived("[Message sent]");
    if (!SendCommand(".", "240", etPost)) return false;
    if (OnAfterPost) OnAfterPost(*this);
    return true;
}
