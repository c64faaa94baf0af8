#pragma once
// TLiteSocket: a client for a line-oriented text protocol over one TCP (or
// TLS) connection. Reads arrive in chunks of at most 1024 bytes, each with a
// time-out; what is sent and received is reported through text events and
// every failure through one error event with a category. It runs entirely on
// the thread that calls it.

#include "nntp/unitSocketUtils.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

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
inline constexpr std::size_t ReadChunkSize = 1024;
// A server that never ends its line cannot make a reply grow past this.
inline constexpr std::size_t MaxPendingLine = 16u * 1024 * 1024;

inline constexpr const char* TimeoutMessage = "A timeout has occured while reading from socket.";
inline constexpr const char* ClosedMessage = "The server closed the connection.";
inline constexpr const char* OverlongLineMessage =
    "The server sent more than 16 MB without a line end; the connection was closed.";
inline constexpr const char* NotConnectedMessage = "Not connected to a server.";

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
    int TimeOut = 30;  // seconds, per read
    bool UseTLS = false;
    const std::string& WelcomingMessage() const { return FWelcomingMessage; }
    bool Connected() const { return FConnected; }
    // Set by the user of the component, from any thread, to abandon an
    // overview transfer.
    std::atomic<bool> Cancelled{false};
    TNotifyEvent OnBeforeConnect;
    TNotifyEvent OnConnect;
    TNotifyEvent OnDisconnecting;
    TNotifyEvent OnDisconnect;
    TErrorEvent OnError;
    TSocketTransferEvent OnReadFromSocket;
    TSocketTransferEvent OnWriteToSocket;
    TTransportFactory TransportFactory;

    virtual bool ReadResponse(bool ParseCode, bool Append);
    virtual bool CheckWelcome() = 0;
    virtual bool Connect();
    virtual void Disconnect();
    bool WriteLine(const std::string& Text);
    // From any thread: a read that waits now, or any later one, fails at once
    // as if the server had closed the connection.
    void Abort();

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
    // Where the data after the last parsed status line and its line end
    // starts in ReceivedData.
    std::size_t StatusLineEnd() const { return FStatusLineEnd; }

private:
    std::unique_ptr<cSocketTransport> OpenTransport(std::string& error);
    void SetTransport(std::unique_ptr<cSocketTransport> transport);
    bool ReadChunk(bool Append);
    bool WaitForStatusLine(std::size_t searchFrom);
    void ParseStatusLine();
    void NoticeClose();

    std::string FWelcomingMessage;
    std::string FReceivedData;
    std::string FResponseCode;
    std::string FResponseText;
    std::size_t FStatusLineEnd = 0;
    bool FStatusParsed = false;
    bool FConnected = false;
    bool FLoggingEnabled = true;
    bool PeerGone = false;
    std::unique_ptr<cSocketTransport> Transport;
    std::mutex TransportLock;  // Abort against the owner replacing the transport
};
