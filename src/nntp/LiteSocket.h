#pragma once
// TLiteSocket: a client for a line-oriented text protocol over one TCP (or
// TLS) connection. Reads take whatever has arrived, up to 64 KB at a time;
// the time-out is the longest silence between two reads (longer before the
// first line of a large reply), and the whole reply to a command has a
// deadline of its own that moves on with the bytes received;
// what is sent and received is reported through text events and every
// failure through one error event with a category. It runs entirely on the
// thread that calls it, except Abort, which any thread may call.
//
// A connection is either in step with the server or closed: a time-out, an
// abort, an overlong line or a reply that cannot answer the command sent
// closes it, so no late reply is ever read as the answer to a later command.

#include "nntp/unitSocketUtils.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// The numbers are shown to the user after error messages, so they are fixed.
enum ErrorTypes : int {
    etTimeout = 0,
    etConnect = 1,
    etArticle = 2,
    etXOver = 3,
    etGroup = 4,
    etList = 5,
    etPost = 7,
    etAuth = 9,
};

inline constexpr int ReadSliceMs = 800;
// One read takes at most this much: a large reply costs one system call per
// 64 KB, not per kilobyte. Nothing relies on the size; lines and the end
// line may be cut anywhere.
inline constexpr std::size_t ReadChunkSize = 64 * 1024;
// Chunks read without a wait between two looks at the reply's deadline.
inline constexpr unsigned ClockCheckChunks = 8;
// A server that never ends its line cannot make a reply grow past this.
inline constexpr std::size_t MaxPendingLine = 16u * 1024 * 1024;

inline constexpr const char* TimeoutMessage = "A timeout has occured while reading from socket.";
inline constexpr const char* ClosedMessage = "The server closed the connection.";
inline constexpr const char* OverlongLineMessage =
    "The server sent more than 16 MB without a line end; the connection was closed.";
inline constexpr const char* NotConnectedMessage = "Not connected to a server.";
inline constexpr const char* AbortedMessage = ConnectAbortedMessage;

// What the reply to one command may cost at most. The defaults are far
// above anything a sound server sends; tests set small ones.
struct cReplyLimits {
    int64_t MaxGroups = 5'000'000;               // names in a LIST reply
    int64_t MaxOverviewLines = 10'000'000;       // lines of an XOVER reply
    int64_t MaxArticleBytes = int64_t(1) << 30;  // data of HEAD, BODY or ARTICLE
    // The whole reply may take CommandSeconds, and a second more for every
    // MinBytesPerSecond bytes it brings: a slow but steady transfer finishes,
    // one that trickles slower than that ends.
    int CommandSeconds = 2 * 60 * 60;
    int64_t MinBytesPerSecond = 1024;
    // The longest silence before the first line of a large reply (an
    // overview, a group list, an article): a server may think a while
    // before it starts 200,000 overview lines. 0: the larger of four times
    // TimeOut and MinFirstLineSeconds.
    int FirstLineSeconds = 0;
};

inline constexpr int MinFirstLineSeconds = 120;

// The first line of bytes from a server, as one short line of a message:
// control bytes shown as '?', cut with "..." after MaxExcerpt characters or
// where a line ends before more bytes.
inline constexpr std::size_t MaxExcerpt = 80;
std::string OneLineExcerpt(std::string_view bytes);

class TLiteSocket {
public:
    using TNotifyEvent = std::function<void(TLiteSocket& Sender)>;
    using TErrorEvent =
        std::function<void(TLiteSocket& Sender, ErrorTypes ErrType, const std::string& Text)>;
    using TSocketTransferEvent = std::function<void(TLiteSocket& Sender, const std::string& Text)>;
    // Opens the connection instead of the network (tests and fuzzing play a
    // server's bytes through it); null with a reason in error on failure.
    using TTransportFactory = std::function<std::unique_ptr<cSocketTransport>(std::string& error)>;

    TLiteSocket() = default;
    virtual ~TLiteSocket();
    TLiteSocket(const TLiteSocket&) = delete;
    TLiteSocket& operator=(const TLiteSocket&) = delete;

    std::string Server;
    int Port = 0;
    int TimeOut = 30;  // seconds of silence a read waits, and for opening the connection
    bool UseTLS = false;
    cReplyLimits Limits;
    const std::string& WelcomingMessage() const { return FWelcomingMessage; }
    bool Connected() const { return FConnected; }
    TNotifyEvent OnBeforeConnect;
    TNotifyEvent OnConnect;
    TNotifyEvent OnDisconnecting;
    TNotifyEvent OnDisconnect;
    TErrorEvent OnError;
    TSocketTransferEvent OnReadFromSocket;
    TSocketTransferEvent OnWriteToSocket;
    TTransportFactory TransportFactory;
    // Looks up the server's name instead of the system (tests); empty for
    // the system's look-up.
    cHostLookup HostLookup;

    virtual bool ReadResponse(bool ParseCode, bool Append);
    virtual bool CheckWelcome() = 0;
    virtual bool Connect();
    virtual void Disconnect();
    bool WriteLine(const std::string& Text);
    // From any thread: the connection is shut, and a connect or read that
    // waits now, or any later one, fails at once with AbortedMessage, until
    // ClearAbort.
    void Abort();
    bool Aborted() const { return FAborted; }
    // Makes the component usable again after an abort; the aborted
    // connection is dropped (a later Connect opens a new one).
    void ClearAbort();
    // Between commands: true while nothing waits unread. Bytes that wait
    // answer no command sent (a late reply) and the connection is closed;
    // so it is when the server has closed it. Why then says what was found.
    // Reports nothing through the events.
    bool InStep(std::string& Why);

    const std::string& ReceivedData() const { return FReceivedData; }
    const std::string& ResponseCode() const { return FResponseCode; }
    // After a read that parsed no status line, the whole received data.
    const std::string& ResponseText() const
    {
        return FStatusParsed ? FResponseText : FReceivedData;
    }
    bool LoggingEnabled() const { return FLoggingEnabled; }

protected:
    void SetError(const std::string& Text, ErrorTypes ErrType);
    void SetLoggingEnabled(bool Enabled) { FLoggingEnabled = Enabled; }
    // Raises OnReadFromSocket whatever LoggingEnabled says.
    void LogReceived(const std::string& Text);
    // Sends Text; the sent-text event shows LoggedText instead.
    bool WriteLine(const std::string& Text, const std::string& LoggedText);
    // Reports a server line that grew past MaxPendingLine and drops the
    // connection, whose remaining bytes could never be read sensibly.
    void FailOverlongLine();
    // Drops the connection and reports Text: the rest of a reply that is
    // given up on must never be read as the reply to the next command.
    void DropConnection(const std::string& Text, ErrorTypes ErrType);
    // Drops the connection without a report: a reply left unread because a
    // handler threw, which reports itself.
    void AbandonReply();
    // Sends a command line. Bytes that wait unread would be taken for its
    // reply: they close the connection and are reported (etConnect), and
    // nothing is sent. SlowStart: the reply may take the first-line wait
    // before its first data line. False after reporting.
    bool SendCommandLine(const std::string& Text, const std::string& LoggedText, bool SlowStart);
    // After a status read: false after reporting (the connection dropped)
    // when the first line is no status line (three digits first), or when
    // bytes came after the status line of a reply that ends there. Reply
    // names it in the message: "greeting", "reply to GROUP".
    bool CheckStatusLine(const std::string& Reply, ErrorTypes ErrType);
    bool CheckNothingAfterStatus(const std::string& Reply, ErrorTypes ErrType);
    // After the end line of a multi-line reply: false after reporting
    // (dropped) when Rest, what came after it, is not empty.
    bool CheckNothingAfterEnd(std::string_view Rest, const std::string& Reply, ErrorTypes ErrType);
    // The silence a read waits before the first line of a large reply.
    int FirstLineWait() const;
    // From now on both directions go through raw deflate; bytes that came
    // after the last status line are the first of the server's stream.
    // False after reporting when it cannot be set up (the connection is
    // dropped).
    bool StartCompression();
    // Where the data after the last parsed status line and its line end
    // starts in ReceivedData.
    std::size_t StatusLineEnd() const { return FStatusLineEnd; }

private:
    std::unique_ptr<cSocketTransport> OpenTransport(std::string& error);
    void SetTransport(std::unique_ptr<cSocketTransport> transport);
    bool ReadChunk(bool Append);
    // Reports the abort; always false.
    bool FailAborted();
    // False (after reporting) once the reply has taken longer than its
    // bytes allow or an abort was asked for.
    bool CheckReplyTime();
    bool ReplyOverdue() const;
    // The reply to the command just sent starts its deadline.
    void StartReplyClock();
    bool WaitForStatusLine(std::size_t searchFrom);
    void ParseStatusLine();
    void NoticeClose();
    static std::string UnaskedBytesMessage(const std::string& stray);
    // Reads what waits before a command: false when bytes (put into stray)
    // or the server's close were found; the connection is then closed.
    bool NothingWaits(std::string& stray);

    std::string FWelcomingMessage;
    std::string FReceivedData;
    std::string FResponseCode;
    std::string FResponseText;
    std::size_t FStatusLineEnd = 0;
    bool FStatusParsed = false;
    bool FConnected = false;
    bool FLoggingEnabled = true;
    bool PeerGone = false;
    // The reply to the command just sent may start slowly (see
    // FirstLineSeconds) and no data line of it has come yet.
    bool FSlowStart = false;
    std::atomic<bool> FAborted{false};
    std::chrono::steady_clock::time_point FReplyStart{};
    int64_t FReplyBytes = 0;
    unsigned FChunksSinceClock = 0;
    // Where a read lands before it joins ReceivedData; made on first use.
    std::unique_ptr<char[]> FChunk;
    std::unique_ptr<cSocketTransport> Transport;
    std::mutex TransportLock;  // Abort against the owner replacing the transport
};
