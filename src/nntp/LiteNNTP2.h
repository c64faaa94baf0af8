#pragma once
// TLiteNNTP2: the NNTP client. It adds to the line socket the greeting check
// and the commands the program uses: AUTHINFO, GROUP, LIST, XOVER,
// HEAD/BODY/ARTICLE and POST. It never sends QUIT; a connection ends when its
// socket is closed. A command the server answers with 480 (a login is
// required, as after a server-side session time-out) is sent once more
// after logging in again; a second 480 is an error. A refusal (a 4xx or 5xx
// status) leaves the connection in step and usable; a reply that cannot
// answer the command sent closes it.

#include "model/unitStringList.h"
#include "nntp/LiteSocket.h"
#include "nntp/unitCapabilities.h"
#include "nntp/unitOverviewFormat.h"
#include "nntp/unitOverviewLine.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

enum ArticleKind { akHead = 0, akBody = 1, akArticle = 2 };

// Shown instead of the password in the communications log.
inline constexpr const char* PasswordMask = "********";
inline constexpr const char* StreamFailedMessage =
    "The article could not be written to its file.";
inline constexpr const char* NoLoginMessage =
    "The server asks for a login, but the account has no user name: ";
inline constexpr const char* LoginAgainRefusedMessage =
    "The server still asks for a login after logging in again: ";

class TLiteNNTP2 : public TLiteSocket {
public:
    using cProgressEvent = std::function<void(TLiteNNTP2& Sender, int64_t Progress)>;
    // Takes one overview record as it is parsed; the record is not kept, so
    // the handler may change or empty it.
    using cXOverRecordEvent = std::function<void(cXOverBlock& Record)>;

    TLiteNNTP2() { Port = 119; }

    std::string UserName;
    std::string Password;
    const std::string& CurrNewsgroup() const { return FCurrNewsgroup; }
    int32_t GroupsListUpdateStep = 100;
    int64_t MessageLow = 0;
    int64_t MessageHigh = 0;
    int64_t TotalMessages = 0;
    TNotifyEvent OnBeforeBody;
    TNotifyEvent OnAfterBody;
    TNotifyEvent OnBeforePost;
    TNotifyEvent OnAfterPost;
    TNotifyEvent OnBeforeXOver;
    TNotifyEvent OnAfterXOver;
    cProgressEvent OnBodyProgress;
    cProgressEvent OnPostProgress;
    cProgressEvent OnListProgress;
    cProgressEvent OnXOverProgress;

    // Asks for COMPRESS DEFLATE when the server offers it (the account's choice).
    bool Compression = true;
    // The lines the tasks log shows about what was agreed on: once after
    // Negotiate, and once more when the overview format is not the usual one.
    TSocketTransferEvent OnNegotiated;

    bool CheckWelcome() override;
    // Forgets what was agreed on with the server of an earlier connection.
    bool Connect() override;
    // After Connect: CAPABILITIES; the login when LogIn (and CAPABILITIES
    // again, since they change with it); then COMPRESS DEFLATE when offered
    // and wanted, after the login so the password never goes compressed.
    // A server that refuses CAPABILITIES or COMPRESS is served as before;
    // false only after a failure was reported (a login refused, a lost
    // connection).
    bool Negotiate(bool LogIn);
    // Empty for a server that refused CAPABILITIES.
    const cCapabilities& Capabilities() const { return FCapabilities; }
    bool Compressed() const { return FCompressed; }
    const cOverviewFormat& OverviewFormat() const { return FOverviewFormat; }
    bool Authenticate();
    // The reply's count, low and high must be article numbers (digits only,
    // at most 2^63-1) and the range must not run backwards; otherwise an
    // etGroup error naming the reply (the numbers read before the failing
    // one keep their new values, CurrNewsgroup is unchanged).
    bool SelectGroup(const std::string& Name);
    // Adds the names of all the server's groups to List.
    bool GetGroupsList(cStringList& List);
    // Fills Blocks with the overview records of First..Last, at most
    // Last - First + 1 of them. Lines that do not parse, and records
    // numbered outside the range, are skipped and counted in
    // SkippedOverviewLines; the transfer goes on.
    bool XOver(int64_t First, int64_t Last, cXOverBlocks& Blocks);
    // XOver that hands each record to OnRecord as it arrives (before its
    // progress event) instead of keeping it: a long overview needs no array.
    // A line whose number is past 2^63-1 fails the whole transfer (etXOver):
    // a server that sends one cannot be trusted with the rest.
    bool XOverEach(int64_t First, int64_t Last, const cXOverRecordEvent& OnRecord);
    // Lines the last XOver skipped.
    int64_t SkippedOverviewLines() const { return FSkippedOverviewLines; }
    // Appends the head, body or whole article to Stream, streamed as it
    // arrives and without the final line break.
    bool GetArticle(ArticleKind Kind, int64_t Number, std::ostream& Stream);
    // The whole article named by its message id (angle brackets included),
    // appended as GetArticle does. No group needs to be selected. An id that
    // could carry a second command (a blank or control byte) or is longer
    // than 250 bytes is refused unsent.
    bool GetArticleByID(const std::string& MessageID, std::ostream& Stream);
    // The body alone of the article named by its message id (BODY <id>),
    // checked and appended as GetArticleByID does.
    bool GetBodyByID(const std::string& MessageID, std::ostream& Stream);
    bool Post(const cStringList& Lines);

private:
    // What the reply to a command may be.
    struct cExpectedReply {
        const char* Code;               // its success
        bool DataFollows = false;       // data after the success status line
        bool SlowStart = false;         // a large reply, which may be slow to start
        const char* AlsoItsOwn = nullptr;  // another success the command may have
    };
    // Sends the command and reads its status line. False after reporting
    // when no reply came, or when the reply cannot answer the command: no
    // status line, another command's success, bytes after a reply that
    // ends with its status line. The connection is then closed.
    bool Exchange(const std::string& line, const std::string& loggedLine, const cExpectedReply& reply,
                  ErrorTypes errType);
    // Exchange, then anything but the success is a refusal, reported.
    bool SendCommand(const std::string& line, const std::string& loggedLine,
                     const cExpectedReply& reply, ErrorTypes errType,
                     const std::string& errorPrefix = {});
    bool SendCommand(const std::string& line, const cExpectedReply& reply, ErrorTypes errType)
    {
        return SendCommand(line, line, reply, errType);
    }
    // Runs a reader of multi-line data. A handler that throws leaves the
    // rest of the reply unread, so the connection goes with it.
    template <typename Reader>
    bool ReadWhole(Reader read);
    // What the status read received after the status line.
    std::string_view DataAfterStatusLine() const;
    bool ReadGroupsList(std::string_view first, cStringList& List);
    bool ReadOverview(std::string_view first, int64_t First, int64_t Last,
                      const cXOverRecordEvent& OnRecord);
    // After a 480: logs in and selects the current group again; false after
    // reporting why not.
    bool LogInAgain(const std::string& refusal);
    // HEAD, BODY or ARTICLE: the command, its reply and the data after it.
    bool RetrieveArticle(const std::string& command, const char* expectedCode, std::ostream& Stream);
    bool ReadArticleData(std::string_view first, std::ostream& Stream);
    bool GetByID(const char* command, const char* code, const std::string& MessageID, std::ostream& Stream);
    void Progress(const cProgressEvent& event, int64_t value);

    bool ReadCapabilities();
    // Sends COMPRESS DEFLATE; the text for the negotiated line.
    bool RequestCompression(std::string& outcome);
    // LIST OVERVIEW.FMT, once per connection, when the server lists it.
    bool LearnOverviewFormat();
    // A command whose refusal is no failure: false only when no reply came
    // or it could not answer the command.
    bool Ask(const std::string& line, const cExpectedReply& reply);
    // The lines of a short multi-line reply (the status line already read).
    bool ReadShortList(std::vector<std::string>& lines);
    void Negotiated(const std::string& text);

    cCapabilities FCapabilities;
    cOverviewFormat FOverviewFormat;
    bool FOverviewFormatAsked = false;
    bool FCompressed = false;
    std::string FCurrNewsgroup;
    int64_t FSkippedOverviewLines = 0;
    // The first overview number field past 2^63-1 of the transfer, if any.
    std::string FOversizedNumber;
    bool FLoggingIn = false;
    // "reply to XOVER 1-9": the reply being read, as messages name it.
    std::string FReplyName;
};
