/*
 * Runs NNTP commands over the base connection. SendCommand sends a line through Exchange and
 * checks the reply code. On a 480 it logs in again through Authenticate and SelectGroup and
 * repeats the command once. Commands with multi-line replies then read the data that came with the
 * status line, and more reads after it. Lists and overview lines go through a line buffer, article
 * text through a dot decoder. Each reader runs with logging off, which cOnExit restores however it
 * ends, and under ReadWhole, which abandons the reply before an exception passes on.
 */
#include "nntp/LiteNNTP2.h"

#include "model/unitArticleNumber.h"
#include "model/unitNewsUtils.h"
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
    // Copying is deleted, so Action runs exactly once, when the one object is destroyed.
    cOnExit(const cOnExit&) = delete;
    cOnExit& operator=(const cOnExit&) = delete;

private:
    Fn Action;
};

std::string QuotedStr(const std::string& text)
{
    // Single quotes inside are doubled: it's gives 'it''s'.
    return "'" + ReplaceAll(text, "'", "''") + "'";
}

// Why a piece of a GROUP reply is no article number (digits only, at most
// 2^63-1); empty when it is one.
std::string GroupNumberProblem(const std::string& piece, int64_t& value)
{
    int64_t signedValue = 0;
    switch (ParseArticleNumber(piece, value)) {
    case anOk: return {};
    case anTooLarge:
        return "'" + piece + "' is past the largest article number (9223372036854775807)";
    case anNotDigits: break;
    }
    // Reached only for pieces that are not plain digits. A piece TryStrToInt64 accepts, such as a
    // negative number, is reported as no article number; anything else as no integer.
    if (TryStrToInt64(piece, signedValue)) return "'" + piece + "' is not an article number";
    return "'" + piece + "' is not a valid integer value";
}

// Growing the array as records come keeps a wild range from reserving
// gigabytes before the server has sent a single record.
constexpr int64_t MaxRecordsReserved = 1 << 18;

}  // namespace

bool TLiteNNTP2::CheckWelcome()
{
    // 200 and 201 both count as a welcome, whether or not the server allows posting.
    return ResponseCode() == "200" || ResponseCode() == "201";
}

void TLiteNNTP2::Progress(const cProgressEvent& event, int64_t value)
{
    // An unset event is skipped.
    if (event) event(*this, value);
}

bool TLiteNNTP2::Exchange(const std::string& line, const std::string& loggedLine, const cExpectedReply& reply,
                          ErrorTypes errType)
{
    // FReplyName names this reply in later errors and uses the logged line, so a password never
    // appears; the end of a posted article is named as such rather than as ".".
    FReplyName = "reply to " + (line == "." ? std::string("the posted article") : loggedLine);
    if (!SendCommandLine(line, loggedLine, reply.SlowStart) || !ReadResponse(true, false) ||
        !CheckStatusLine(FReplyName, errType))
        return false;
    const std::string& code = ResponseCode();
    // AlsoItsOwn is a second code that answers this command too, such as 281 to AUTHINFO USER; it
    // counts as the command's own reply.
    const bool own = code == reply.Code || (reply.AlsoItsOwn && code == reply.AlsoItsOwn);
    // When data follows, the caller's reader takes it, so the check for nothing after the status
    // line applies only to single-line replies.
    if (own && reply.DataFollows) return true;
    // A success that this command cannot have answers another one.
    if (!own && code[0] >= '1' && code[0] <= '3') {
        DropConnection("The server's " + FReplyName + " is '" + OneLineExcerpt(ReceivedData().substr(0, StatusLineEnd())) +
                           "', the answer to another command; the connection was closed.",
                       errType);
        return false;
    }
    return CheckNothingAfterStatus(FReplyName, errType);
}

bool TLiteNNTP2::SendCommand(const std::string& line, const std::string& loggedLine,
                             const cExpectedReply& reply, ErrorTypes errType,
                             const std::string& errorPrefix)
{
    if (!Exchange(line, loggedLine, reply, errType)) return false;
    // The end of a posted article is no command that could be sent again.
    if (ResponseCode() == "480" && !FLoggingIn && line != ".") {
        if (!LogInAgain(ReceivedData())) return false;
        if (!Exchange(line, loggedLine, reply, errType)) return false;
        if (ResponseCode() == "480") {
            SetError(LoginAgainRefusedMessage + ReceivedData(), etAuth);
            return false;
        }
    }
    // Only reply.Code succeeds. An AlsoItsOwn code passed Exchange without dropping the
    // connection, but it still fails here, with the server's reply in the error.
    if (ResponseCode() == reply.Code) return true;
    SetError(errorPrefix + ReceivedData(), errType);
    return false;
}

template <typename Reader>
bool TLiteNNTP2::ReadWhole(Reader read)
{
    try {
        // After an exception the rest of the reply cannot be read, so AbandonReply runs before
        // rethrowing.
        return read();
    } catch (...) {
        AbandonReply();
        throw;
    }
}

bool TLiteNNTP2::LogInAgain(const std::string& refusal)
{
    // Without a user name no login is tried, and the server's refusal text ends the error.
    if (UserName.empty()) {
        SetError(NoLoginMessage + refusal, etAuth);
        return false;
    }
    // Set only while the new login runs, so its AUTHINFO and GROUP commands do not trigger
    // another.
    FLoggingIn = true;
    cOnExit done([this] { FLoggingIn = false; });
    // A new session has no group selected; numbered commands need it.
    return Authenticate() && (FCurrNewsgroup.empty() || SelectGroup(FCurrNewsgroup));
}

std::string_view TLiteNNTP2::DataAfterStatusLine() const
{
    // The bytes of the first read past the status line: the start of the multi-line data.
    return std::string_view(ReceivedData()).substr(StatusLineEnd());
}

bool TLiteNNTP2::Authenticate()
{
    // A server that needs no password may say 281 at once: a refusal here,
    // but an answer to this command.
    if (!SendCommand("AUTHINFO USER " + UserName, "AUTHINFO USER " + UserName, {"381", false, false, "281"},
                     etAuth, "While authenticating: "))
        return false;
    // The logged line shows PasswordMask in place of the password.
    return SendCommand("AUTHINFO PASS " + Password, std::string("AUTHINFO PASS ") + PasswordMask,
                       {"281"}, etAuth, "After passing password: ");
}

bool TLiteNNTP2::SelectGroup(const std::string& Name)
{
    if (!SendCommand("GROUP " + Name, {"211"}, etGroup)) return false;
    // A 211 reply reads "211 count low high name". Pieces 1 to 3 fill TotalMessages, MessageLow
    // and MessageHigh in that order and stop at the first bad one; a missing piece is checked as
    // empty text.
    const auto pieces = SplitText(ReceivedData(), ' ');
    int64_t* targets[] = {&TotalMessages, &MessageLow, &MessageHigh};
    std::string problem;
    for (size_t i = 0; i < 3 && problem.empty(); ++i) {
        const std::string piece = i + 1 < pieces.size() ? pieces[i + 1] : std::string();
        problem = GroupNumberProblem(piece, *targets[i]);
    }
    // An empty group may say high = low - 1; a high mark further below is no range.
    if (problem.empty() && MessageHigh < MessageLow - 1)
        problem = "the range " + std::to_string(MessageLow) + "-" + std::to_string(MessageHigh) +
                  " runs backwards";
    // Low 10 with high 9 is an empty group and passes, but high 8 fails. Numbers already parsed
    // stay in the fields even when the reply is refused.
    if (!problem.empty()) {
        SetError("in SelectGroup (): " + QuotedStr(problem) + " (" + ReceivedData() + ")", etGroup);
        return false;
    }
    // Only a valid reply changes FCurrNewsgroup, which LogInAgain selects again after a new login.
    FCurrNewsgroup = Name;
    return true;
}

bool TLiteNNTP2::GetGroupsList(cStringList& List)
{
    if (!SendCommand("LIST", {"215", true, true}, etList)) return false;
    // The guard turns logging back on if the read fails or throws. On success it is turned on
    // explicitly first, so the closing note is logged.
    cOnExit logOn([this] { SetLoggingEnabled(true); });
    SetLoggingEnabled(false);
    LogReceived("[Groups list follows]");
    if (!ReadWhole([&] { return ReadGroupsList(DataAfterStatusLine(), List); })) return false;
    SetLoggingEnabled(true);
    LogReceived("[Groups list received]");
    return true;
}

bool TLiteNNTP2::ReadGroupsList(std::string_view first, cStringList& List)
{
    // The buffer starts with the data that came with the status line; later reads are appended to
    // it.
    cLineBuffer buffer(first);
    int64_t count = 0;
    for (;;) {
        std::string_view line;
        while (buffer.PeekLine(line)) {
            if (line == ".") {
                buffer.TakeLine();
                if (!CheckNothingAfterEnd(buffer.Rest(), FReplyName, etList)) return false;
                Progress(OnListProgress, count);
                return true;
            }
            // Checked before a line is taken, so exactly MaxGroups groups are accepted and one
            // more drops the connection.
            if (count >= Limits.MaxGroups) {
                DropConnection("The server listed more than " + std::to_string(Limits.MaxGroups) +
                                   " groups; the connection was closed.",
                               etList);
                return false;
            }
            // Only the first word, the group name, is kept; a line without a space is kept whole.
            List.emplace_back(line.substr(0, line.find(' ')));
            buffer.TakeLine();
            ++count;
            // Progress comes every GroupsListUpdateStep groups, and once more with the final count
            // at the end line.
            if (GroupsListUpdateStep > 0 && count % GroupsListUpdateStep == 0)
                Progress(OnListProgress, count);
        }
        // With no full line in the buffer, a partial line longer than MaxPendingLine ends the read
        // instead of growing the buffer without bound.
        if (buffer.Pending() > MaxPendingLine) {
            FailOverlongLine();
            return false;
        }
        if (!ReadResponse(false, false)) return false;
        buffer.Append(ReceivedData());
    }
}

bool TLiteNNTP2::XOver(int64_t First, int64_t Last, cXOverBlocks& Blocks)
{
    // If Last is below First, nothing is asked for: capacity is 0 and nothing is reserved. For
    // 1000-1999, 1000 records are reserved; for a million numbers, only 262144.
    const int64_t capacity = Last >= First ? Last - First + 1 : 0;
    Blocks.clear();
    Blocks.reserve(size_t(std::min(capacity, MaxRecordsReserved)));
    return XOverEach(First, Last, [&Blocks](cXOverBlock& record) {
        Blocks.push_back(std::move(record));
    });
}

bool TLiteNNTP2::XOverEach(int64_t First, int64_t Last, const cXOverRecordEvent& OnRecord)
{
    // Both are reset on each call, so the report below covers this range only.
    FSkippedOverviewLines = 0;
    FOversizedNumber.clear();
    if (OnBeforeXOver) OnBeforeXOver(*this);
    if (!LearnOverviewFormat()) return false;
    // OVER when the server lists it among its capabilities, else the older XOVER.
    const char* command = FCapabilities.Has("OVER") ? "OVER " : "XOVER ";
    if (!SendCommand(command + std::to_string(First) + "-" + std::to_string(Last), {"224", true, true},
                     etXOver))
        return false;
    {
        cOnExit logOn([this] { SetLoggingEnabled(true); });
        SetLoggingEnabled(false);
        LogReceived("[Headers incoming...]");
        if (!ReadWhole([&] { return ReadOverview(DataAfterStatusLine(), First, Last, OnRecord); })) return false;
        LogReceived("[Headers received]");
        if (!FOversizedNumber.empty()) {
            SetError("The server sent the article number " + FOversizedNumber +
                         ", past the largest one (9223372036854775807); no header was taken",
                     etXOver);
            return false;
        }
        // Skipped lines are logged as one count, not one by one.
        if (FSkippedOverviewLines > 0)
            LogReceived("[" + std::to_string(FSkippedOverviewLines) +
                        " overview line(s) skipped: damaged, or numbered outside " +
                        std::to_string(First) + "-" + std::to_string(Last) + "]");
    }
    if (OnAfterXOver) OnAfterXOver(*this);
    return true;
}

// Every line is read to the end line; those that do not make a record of
// the range (nor fit its capacity, which repeats would pass) are skipped.
// One record is parsed into again and again, so its texts keep their room.
bool TLiteNNTP2::ReadOverview(std::string_view first, int64_t First, int64_t Last,
                              const cXOverRecordEvent& OnRecord)
{
    const int64_t capacity = Last >= First ? Last - First + 1 : 0;
    cLineBuffer buffer(first);
    cXOverBlock record;
    // With a non-default overview format, each line is rewritten into the default order before
    // parsing. A line that cannot be rewritten is parsed as empty text.
    const bool reorder = !FOverviewFormat.IsDefault();
    std::string reordered;
    int64_t lines = 0, records = 0;
    for (;;) {
        std::string_view line;
        while (buffer.PeekLine(line)) {
            if (line == ".") {
                buffer.TakeLine();
                if (!CheckNothingAfterEnd(buffer.Rest(), FReplyName, etXOver)) return false;
                // Progress reports Last at the end, even when fewer numbers came.
                Progress(OnXOverProgress, Last);
                return true;
            }
            // Every line is counted, skipped ones too, so the limit bounds the whole reply.
            if (++lines > Limits.MaxOverviewLines) {
                DropConnection("The server sent more than " +
                                   std::to_string(Limits.MaxOverviewLines) +
                                   " overview lines; the connection was closed.",
                               etXOver);
                return false;
            }
            if (reorder && !ToDefaultOrder(line, FOverviewFormat, reordered)) reordered.clear();
            bool tooLarge = false;
            const bool parsed = ParseOverviewLine(reorder ? reordered : line, record, &tooLarge);
            // Only the first oversized number is kept, cut at its first tab or at 40 characters.
            // From then on every line is skipped, but the reply is still read to its end line.
            if (tooLarge && FOversizedNumber.empty())
                FOversizedNumber = std::string(line.substr(0, std::min(line.find('\t'), size_t(40))));
            // The records counter stops at capacity: for 5-7 at most 3 records are delivered, even
            // if the server repeats numbers.
            if (FOversizedNumber.empty() && records < capacity && parsed &&
                record.Number >= First && record.Number <= Last) {
                ++records;
                // The number is saved before OnRecord, which may move the record away (XOver
                // does).
                const int64_t number = record.Number;
                OnRecord(record);
                Progress(OnXOverProgress, number);
            } else {
                ++FSkippedOverviewLines;
            }
            buffer.TakeLine();
        }
        if (buffer.Pending() > MaxPendingLine) {
            FailOverlongLine();
            return false;
        }
        if (!ReadResponse(false, false)) return false;
        buffer.Append(ReceivedData());
    }
}

bool TLiteNNTP2::GetArticle(ArticleKind Kind, int64_t Number, std::ostream& Stream)
{
    // Both arrays are indexed by Kind and pair each command with its success code.
    static const char* const commands[] = {"HEAD ", "BODY ", "ARTICLE "};
    static const char* const codes[] = {"221", "222", "220"};
    return RetrieveArticle(commands[Kind] + std::to_string(Number), codes[Kind], Stream);
}

bool TLiteNNTP2::GetArticleByID(const std::string& MessageID, std::ostream& Stream)
{
    return GetByID("ARTICLE ", "220", MessageID, Stream);
}

bool TLiteNNTP2::GetBodyByID(const std::string& MessageID, std::ostream& Stream)
{
    return GetByID("BODY ", "222", MessageID, Stream);
}

bool TLiteNNTP2::GetByID(const char* command, const char* code, const std::string& MessageID,
                         std::ostream& Stream)
{
    // The id is checked with IsSendableMessageID before it goes onto the command line.
    if (!IsSendableMessageID(MessageID)) {
        SetError("Not a message id that can be sent: " + MessageID, etArticle);
        return false;
    }
    return RetrieveArticle(command + MessageID, code, Stream);
}

bool TLiteNNTP2::RetrieveArticle(const std::string& command, const char* expectedCode,
                                 std::ostream& Stream)
{
    if (OnBeforeBody) OnBeforeBody(*this);
    if (!SendCommand(command, {expectedCode, true, true}, etArticle)) return false;
    {
        cOnExit logOn([this] { SetLoggingEnabled(true); });
        SetLoggingEnabled(false);
        LogReceived("[Message body follows]");
        if (!ReadWhole([&] { return ReadArticleData(DataAfterStatusLine(), Stream); })) return false;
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
        // Seeking to the end makes new data follow what the stream held, and tellp gives that
        // length, which starts the progress count.
        Stream.seekp(0, std::ios::end);
        stored = Stream.tellp();
        // A stream that cannot report its position has its error state cleared and counts from 0.
        if (stored < 0) {
            Stream.clear();
            stored = 0;
        }
    }
    cDotDecoder decoder;
    std::string data;
    std::string_view chunk = first;
    int64_t received = 0;
    for (;;) {
        data.clear();
        // Feed appends this chunk's decoded bytes to data and returns true once the end line is
        // seen; bytes after it stay in AfterEnd.
        const bool done = decoder.Feed(chunk, data);
        received += int64_t(data.size());
        // The limit counts this article's decoded bytes, not what the stream held before.
        if (received > Limits.MaxArticleBytes) {
            DropConnection("The article is larger than " + std::to_string(Limits.MaxArticleBytes) +
                               " bytes; the connection was closed.",
                           etArticle);
            return false;
        }
        // After a write fails, later data is no longer written, but it is still read and counted.
        if (!data.empty() && streamOk) {
            Stream.write(data.data(), std::streamsize(data.size()));
            streamOk = Stream.good();
            stored += std::streamoff(data.size());
        }
        // Progress is reported only for a chunk with bytes, and stored includes the stream's
        // earlier length.
        if (!chunk.empty()) Progress(OnBodyProgress, stored);
        if (done && !CheckNothingAfterEnd(decoder.AfterEnd(), FReplyName, etArticle)) return false;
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
    if (!SendCommand("POST", {"340"}, etPost)) return false;
    {
        cOnExit logOn([this] { SetLoggingEnabled(true); });
        SetLoggingEnabled(false);
        LogReceived("[Message being sent...]");
        int64_t sent = 0;
        for (const auto& line : Lines) {
            // A line starting with '.' gets one more, so the server never takes it for the end
            // line: "." is sent as "..". The byte count includes the added dot and CR LF.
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
    // The end line "." goes through SendCommand, which never logs in again for it; only 240 counts
    // as success.
    if (!SendCommand(".", {"240"}, etPost)) return false;
    if (OnAfterPost) OnAfterPost(*this);
    return true;
}
