#include "nntp/LiteSocket.h"

#include "model/unitUtils.h"
#include "nntp/unitDeflateTransport.h"

#include <algorithm>
#include <chrono>

namespace {

void Raise(const TLiteSocket::TNotifyEvent& event, TLiteSocket& sender)
{
    if (event) event(sender);
}

}  // namespace

TLiteSocket::~TLiteSocket()
{
    SetTransport(nullptr);
}

void TLiteSocket::SetTransport(std::unique_ptr<cSocketTransport> transport)
{
    std::lock_guard<std::mutex> lock(TransportLock);
    Transport = std::move(transport);
}

std::unique_ptr<cSocketTransport> TLiteSocket::OpenTransport(std::string& error)
{
    if (TransportFactory) return TransportFactory(error);
    const cConnectLimits limits{TimeOut, &FAborted, HostLookup};
    if (UseTLS) return OpenTlsTransport(Server, Port, limits, error);
    return OpenTcpTransport(Server, Port, limits, error);
}

bool TLiteSocket::Connect()
{
    SetTransport(nullptr);
    FConnected = false;
    PeerGone = false;
    Raise(OnBeforeConnect, *this);
    if (FAborted) {
        SetError(AbortedMessage, etConnect);
        return false;
    }
    std::string error;
    auto transport = OpenTransport(error);
    if (!transport) {
        if (!error.empty()) SetError(error, etConnect);
        return false;
    }
    SetTransport(std::move(transport));
    // An abort that came while the transport was being opened found none
    // to shut.
    if (FAborted) Abort();
    StartReplyClock();
    if (!ReadResponse(true, false)) return false;
    FWelcomingMessage = FReceivedData;
    if (!CheckWelcome()) {
        // The socket stays open until the component goes.
        SetError(FReceivedData, etConnect);
        return false;
    }
    FConnected = true;
    Raise(OnConnect, *this);
    return true;
}

void TLiteSocket::Disconnect()
{
    Raise(OnDisconnecting, *this);
    const bool wasOpen = Transport && !PeerGone;
    SetTransport(nullptr);
    FConnected = false;
    if (wasOpen) Raise(OnDisconnect, *this);
}

void TLiteSocket::Abort()
{
    FAborted = true;
    std::lock_guard<std::mutex> lock(TransportLock);
    if (Transport) Transport->Shutdown();
}

void TLiteSocket::ClearAbort()
{
    if (!FAborted.exchange(false)) return;
    SetTransport(nullptr);
    FConnected = false;
    PeerGone = false;
}

void TLiteSocket::StartReplyClock()
{
    FReplyStart = std::chrono::steady_clock::now();
    FReplyBytes = 0;
    FChunksSinceClock = 0;
}

bool TLiteSocket::ReplyOverdue() const
{
    double allowedSeconds = Limits.CommandSeconds;
    if (Limits.MinBytesPerSecond > 0)
        allowedSeconds += double(FReplyBytes) / double(Limits.MinBytesPerSecond);
    return std::chrono::steady_clock::now() - FReplyStart >=
           std::chrono::duration<double>(allowedSeconds);
}

bool TLiteSocket::FailAborted()
{
    NoticeClose();
    SetError(AbortedMessage, etConnect);
    return false;
}

bool TLiteSocket::CheckReplyTime()
{
    if (FAborted) return FailAborted();
    FChunksSinceClock = 0;
    if (!ReplyOverdue()) return true;
    DropConnection("The server's reply took longer than " + std::to_string(Limits.CommandSeconds) +
                       " seconds and came slower than " + std::to_string(Limits.MinBytesPerSecond) +
                       " bytes a second; the connection was closed.",
                   etTimeout);
    return false;
}

void TLiteSocket::NoticeClose()
{
    if (PeerGone) return;
    PeerGone = true;
    FConnected = false;
    Raise(OnDisconnect, *this);
}

bool TLiteSocket::ReadChunk(bool Append)
{
    if (FAborted) return FailAborted();
    if (!Transport || PeerGone) {
        SetError(Transport ? ClosedMessage : NotConnectedMessage, etConnect);
        return false;
    }
    if (!FChunk) FChunk = std::make_unique<char[]>(ReadChunkSize);
    char* const chunk = FChunk.get();
    // Data that is already waiting is read without a wait, and the clock is
    // looked at only every ClockCheckChunks chunks: a large transfer costs
    // one system call per chunk. The per-read deadline starts with the first
    // wait.
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline;
    bool waited = false;
    for (;;) {
        std::ptrdiff_t n;
        try {
            n = Transport->Read(chunk, ReadChunkSize);
        } catch (const cSocketError& e) {
            if (FAborted) return FailAborted();
            NoticeClose();
            SetError(e.what(), etConnect);
            return false;
        }
        if (n > 0) {
            FReplyBytes += n;
            if (++FChunksSinceClock >= ClockCheckChunks && !CheckReplyTime()) return false;
            if (!Append) FReceivedData.clear();
            FReceivedData.append(chunk, size_t(n));
            return true;
        }
        // A shut transport reads as closed: an abort says so instead.
        if (FAborted) return FailAborted();
        if (n == cSocketTransport::PeerClosed) {
            NoticeClose();
            SetError(ClosedMessage, etConnect);
            return false;
        }
        if (!CheckReplyTime()) return false;
        if (!waited) {
            deadline = Clock::now() + std::chrono::seconds(TimeOut);
            waited = true;
        } else if (Clock::now() >= deadline) {
            SetError(TimeoutMessage, etTimeout);
            return false;
        }
        Transport->WaitForData(ReadSliceMs);
    }
}

bool TLiteSocket::ReadResponse(bool ParseCode, bool Append)
{
    const size_t before = Append ? FReceivedData.size() : 0;
    if (!ReadChunk(Append)) return false;
    FStatusParsed = false;
    if (ParseCode) {
        if (!WaitForStatusLine(before)) return false;
        ParseStatusLine();
        FStatusParsed = true;
    } else {
        FResponseCode.clear();
    }
    if (FLoggingEnabled && OnReadFromSocket) OnReadFromSocket(*this, FReceivedData);
    return true;
}

// Appends chunks until the received data holds a line end; only the new
// bytes are searched, so a long line costs no more than its length.
bool TLiteSocket::WaitForStatusLine(size_t searchFrom)
{
    while (FReceivedData.find('\n', searchFrom) == std::string::npos) {
        if (FReceivedData.size() > MaxPendingLine) {
            FailOverlongLine();
            return false;
        }
        searchFrom = FReceivedData.size();
        if (!ReadChunk(true)) return false;
    }
    return true;
}

void TLiteSocket::ParseStatusLine()
{
    size_t end = FReceivedData.find("\r\n");
    FStatusLineEnd = end + 2;
    if (end == std::string::npos) {
        end = FReceivedData.find('\n');
        FStatusLineEnd = end + 1;
    }
    const std::string line = FReceivedData.substr(0, end);
    size_t sep = line.find(' ');
    if (sep == std::string::npos) sep = line.find('-');
    if (sep != std::string::npos) {
        FResponseCode = TrimBlanks(std::string_view(line).substr(0, sep));
        const size_t dash = FResponseCode.find('-');
        if (dash != std::string::npos) FResponseCode.resize(dash);
    } else {
        FResponseCode = TrimBlanks(line);
    }
    FResponseText = TrimBlanks(std::string_view(line).substr(std::min(FResponseCode.size(), line.size())));
}

bool TLiteSocket::WriteLine(const std::string& Text)
{
    return WriteLine(Text, Text);
}

bool TLiteSocket::WriteLine(const std::string& Text, const std::string& LoggedText)
{
    bool complete = false;
    StartReplyClock();
    if (Transport && !PeerGone && !FAborted) {
        const std::string line = Text + "\r\n";
        complete = Transport->Write(line) == line.size();
    }
    if (FLoggingEnabled && OnWriteToSocket) OnWriteToSocket(*this, LoggedText);
    return complete;
}

bool TLiteSocket::StartCompression()
{
    const std::string_view pending = std::string_view(FReceivedData).substr(FStatusLineEnd);
    try {
        std::lock_guard<std::mutex> lock(TransportLock);
        if (!Transport) throw cSocketError(NotConnectedMessage);
        auto compressed = std::make_unique<cDeflateTransport>(std::move(Transport), pending);
        Transport = std::move(compressed);
    } catch (const cSocketError& e) {
        DropConnection(e.what(), etConnect);
        return false;
    }
    FReceivedData.resize(FStatusLineEnd);
    return true;
}

void TLiteSocket::SetError(const std::string& Text, ErrorTypes ErrType)
{
    if (OnError) OnError(*this, ErrType, Text);
}

void TLiteSocket::LogReceived(const std::string& Text)
{
    if (OnReadFromSocket) OnReadFromSocket(*this, Text);
}

void TLiteSocket::FailOverlongLine()
{
    DropConnection(OverlongLineMessage, etConnect);
}

void TLiteSocket::DropConnection(const std::string& Text, ErrorTypes ErrType)
{
    SetError(Text, ErrType);
    if (Transport) Transport->Shutdown();
    NoticeClose();
}
