/*
 * Keeps one line-oriented connection to a server: opening its transport (through a factory, TLS or
 * TCP), checking the greeting, sending command lines and reading replies chunk by chunk into
 * FReceivedData. Transport is swapped and shut only under TransportLock, so Abort can shut it from
 * another thread while a read waits; every read checks FAborted. A command goes through
 * SendCommandLine, which first makes sure no unasked bytes wait. ReadResponse then reads and
 * parses the status line, and CheckStatusLine, CheckNothingAfterStatus and CheckNothingAfterEnd
 * decide whether the reply answers the command. A failed check drops the connection before the
 * error is reported, and NoticeClose reports a close once.
 */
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

bool IsStatusCode(const std::string& code)
{
    // "200" passes; "20", "2x0" and "2000" fail.
    return code.size() == 3 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Closing(const std::string& text) { return text + "; the connection was closed."; }

}  // namespace

// Only the first line, at most MaxExcerpt bytes of it, with tabs as blanks and control bytes as
// '?'. "..." marks a cut or further lines: "500 bad\r\n" gives "500 bad", and "a\r\nb" gives
// "a...".
std::string OneLineExcerpt(std::string_view bytes)
{
    const size_t end = std::min(bytes.find_first_of("\r\n"), bytes.size());
    std::string out;
    for (const char c : bytes.substr(0, std::min(end, MaxExcerpt)))
        out += c == '\t' ? ' ' : (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    // A line end that only closes the one line cuts nothing.
    const size_t lineEnd = bytes.find_first_not_of("\r\n", end);
    if (end > MaxExcerpt || lineEnd != std::string_view::npos) out += "...";
    return out;
}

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
    // A set factory is used in place of opening a connection to Server and Port.
    if (TransportFactory) return TransportFactory(error);
    const cConnectLimits limits{TimeOut, &FAborted, HostLookup};
    if (UseTLS) return OpenTlsTransport(Server, Port, limits, error);
    return OpenTcpTransport(Server, Port, limits, error);
}

bool TLiteSocket::Connect()
{
    // Drops any earlier transport and close flag, so a reconnect starts as new.
    SetTransport(nullptr);
    FConnected = false;
    PeerGone = false;
    Raise(OnBeforeConnect, *this);
    // An abort set before or during OnBeforeConnect stops the connect before any transport opens.
    if (FAborted) {
        SetError(AbortedMessage, etConnect);
        return false;
    }
    std::string error;
    auto transport = OpenTransport(error);
    if (!transport) {
        // A failure with no error text is returned unreported.
        if (!error.empty()) SetError(error, etConnect);
        return false;
    }
    SetTransport(std::move(transport));
    // An abort that came while the transport was being opened found none
    // to shut.
    if (FAborted) Abort();
    // The greeting is timed from here and waits TimeOut, not the longer first-line wait.
    StartReplyClock();
    FSlowStart = false;
    if (!ReadResponse(true, false) || !CheckStatusLine("greeting", etConnect)) return false;
    // Kept before the check below, which may drop the connection.
    FWelcomingMessage = FReceivedData;
    if (!CheckWelcome()) {
        // The refusal answers the connect; nothing more is read from it.
        SetTransport(nullptr);
        SetError(FReceivedData, etConnect);
        return false;
    }
    // The greeting must be the only thing the server sent.
    if (!CheckNothingAfterStatus("greeting", etConnect)) return false;
    FConnected = true;
    Raise(OnConnect, *this);
    return true;
}

void TLiteSocket::Disconnect()
{
    Raise(OnDisconnecting, *this);
    // OnDisconnect is raised only for a transport not already reported closed by NoticeClose, so
    // it fires once per close.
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
    // Only when an abort was set: the flag is cleared atomically, and the transport that Abort
    // shut is dropped.
    if (!FAborted.exchange(false)) return;
    SetTransport(nullptr);
    FConnected = false;
    PeerGone = false;
}

bool TLiteSocket::InStep(std::string& Why)
{
    // Preset, so that a connection that is not open returns with this reason.
    Why = NotConnectedMessage;
    if (!Connected()) return false;
    std::string stray;
    if (NothingWaits(stray)) return true;
    Why = stray.empty() ? ClosedMessage : UnaskedBytesMessage(stray);
    return false;
}

bool TLiteSocket::NothingWaits(std::string& stray)
{
    // True without reading when nothing can be read: no transport, a closed or aborted one, or no
    // data waiting.
    if (!Transport || PeerGone || FAborted || !Transport->Readable()) return true;
    if (!FChunk) FChunk = std::make_unique<char[]>(ReadChunkSize);
    std::ptrdiff_t n = cSocketTransport::PeerClosed;
    try {
        n = Transport->Read(FChunk.get(), ReadChunkSize);
    } catch (const cSocketError&) {
        // A broken connection is as closed as one the server ended.
    }
    if (n == cSocketTransport::NothingYet) return true;
    // Unasked bytes put the stream out of step, so they are logged and the transport shut. A
    // close, an empty read or a broken read ends as closed too.
    if (n > 0) {
        stray.assign(FChunk.get(), size_t(n));
        if (FLoggingEnabled && OnReadFromSocket) OnReadFromSocket(*this, stray);
        Transport->Shutdown();
    }
    NoticeClose();
    return false;
}

std::string TLiteSocket::UnaskedBytesMessage(const std::string& stray)
{
    return Closing("The server sent '" + OneLineExcerpt(stray) +
                   "', which answers no command sent (a late reply?)");
}

bool TLiteSocket::SendCommandLine(const std::string& Text, const std::string& LoggedText, bool SlowStart)
{
    std::string stray;
    if (!NothingWaits(stray)) {
        SetError(stray.empty() ? ClosedMessage : UnaskedBytesMessage(stray), etConnect);
        return false;
    }
    FSlowStart = SlowStart;
    // A write that fails because the connection is already gone or aborted returns true; the read
    // that follows reports the close.
    if (WriteLine(Text, LoggedText) || !Transport || PeerGone || FAborted) return true;
    // A command cut short leaves the server reading the rest of it from
    // whatever comes next.
    DropConnection(Closing("The command could not be sent whole"), etConnect);
    return false;
}

bool TLiteSocket::CheckStatusLine(const std::string& Reply, ErrorTypes ErrType)
{
    if (IsStatusCode(FResponseCode)) return true;
    DropConnection(Closing("The server's " + Reply + " is no status line: '" + OneLineExcerpt(FReceivedData) + "'"),
                   ErrType);
    return false;
}

bool TLiteSocket::CheckNothingAfterStatus(const std::string& Reply, ErrorTypes ErrType)
{
    // FStatusLineEnd is where the status line's line end stops; any byte past it is an extra.
    if (FStatusLineEnd >= FReceivedData.size()) return true;
    const std::string_view after = std::string_view(FReceivedData).substr(FStatusLineEnd);
    DropConnection(Closing("The server sent '" + OneLineExcerpt(after) + "' after its " + Reply + " '" +
                           OneLineExcerpt(std::string_view(FReceivedData).substr(0, FStatusLineEnd)) + "'"),
                   ErrType);
    return false;
}

bool TLiteSocket::CheckNothingAfterEnd(std::string_view Rest, const std::string& Reply, ErrorTypes ErrType)
{
    if (Rest.empty()) return true;
    DropConnection(Closing("The server sent '" + OneLineExcerpt(Rest) + "' after the end of its " + Reply), ErrType);
    return false;
}

int TLiteSocket::FirstLineWait() const
{
    // A positive FirstLineSeconds wins. Otherwise TimeOut 30 gives the larger of 120 and
    // MinFirstLineSeconds.
    return Limits.FirstLineSeconds > 0 ? Limits.FirstLineSeconds : std::max(4 * TimeOut, MinFirstLineSeconds);
}

void TLiteSocket::StartReplyClock()
{
    FReplyStart = std::chrono::steady_clock::now();
    FReplyBytes = 0;
    FChunksSinceClock = 0;
}

bool TLiteSocket::ReplyOverdue() const
{
    // For example, CommandSeconds 60, MinBytesPerSecond 1000 and 500000 bytes received allow 60 +
    // 500 = 560 seconds from StartReplyClock.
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
    // Restarts the count that decides when ReadChunk next looks at the clock.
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
    // Once per close, however many paths notice it.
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
            // Only every ClockCheckChunks-th chunk looks at the clock, so a steady transfer is cut
            // only when its whole reply runs overdue.
            if (++FChunksSinceClock >= ClockCheckChunks && !CheckReplyTime()) return false;
            // Without Append, the earlier reply's bytes are discarded before the new chunk is
            // stored.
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
        // Each empty read checks the whole reply's time as well as this read's own deadline.
        if (!CheckReplyTime()) return false;
        // The deadline counts from the first empty read, not from the call. It is FirstLineWait
        // while the first line of a slow-starting reply is awaited, and TimeOut otherwise.
        if (!waited) {
            deadline = Clock::now() + std::chrono::seconds(FSlowStart ? FirstLineWait() : TimeOut);
            waited = true;
        } else if (Clock::now() >= deadline) {
            DropConnection(TimeoutMessage, etTimeout);
            return false;
        }
        // Each wait lasts at most ReadSliceMs, so an abort and both deadlines are looked at
        // between slices.
        Transport->WaitForData(ReadSliceMs);
    }
}

bool TLiteSocket::ReadResponse(bool ParseCode, bool Append)
{
    // New bytes start here, so the line-end search skips what was read before.
    const size_t before = Append ? FReceivedData.size() : 0;
    if (!ReadChunk(Append)) return false;
    FStatusParsed = false;
    if (ParseCode) {
        // More chunks are appended until the status line is whole, bounded by MaxPendingLine.
        if (!WaitForStatusLine(before)) return false;
        ParseStatusLine();
        FStatusParsed = true;
    } else {
        FResponseCode.clear();
    }
    // Once a data line has come, silence is measured by TimeOut again.
    if (FSlowStart && FReceivedData.find('\n', ParseCode ? FStatusLineEnd : before) != std::string::npos)
        FSlowStart = false;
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
    // A CRLF ends the line when one is present; otherwise the first bare LF does. FStatusLineEnd
    // then points past either ending.
    size_t end = FReceivedData.find("\r\n");
    FStatusLineEnd = end + 2;
    if (end == std::string::npos) {
        end = FReceivedData.find('\n');
        FStatusLineEnd = end + 1;
    }
    const std::string line = FReceivedData.substr(0, end);
    // The code ends at the first blank, or at '-' when there is none: "200 news ready" gives "200"
    // and "news ready", and "211-more" gives "211".
    size_t sep = line.find(' ');
    if (sep == std::string::npos) sep = line.find('-');
    if (sep != std::string::npos) {
        FResponseCode = TrimBlanks(std::string_view(line).substr(0, sep));
        const size_t dash = FResponseCode.find('-');
        if (dash != std::string::npos) FResponseCode.resize(dash);
    } else {
        FResponseCode = TrimBlanks(line);
    }
    // The text is what follows the code's length, trimmed; a line that is only a code leaves it
    // empty.
    FResponseText = TrimBlanks(std::string_view(line).substr(std::min(FResponseCode.size(), line.size())));
}

bool TLiteSocket::WriteLine(const std::string& Text)
{
    return WriteLine(Text, Text);
}

bool TLiteSocket::WriteLine(const std::string& Text, const std::string& LoggedText)
{
    bool complete = false;
    // Restarted at every write, so reply time counts from the command just sent.
    StartReplyClock();
    if (Transport && !PeerGone && !FAborted) {
        const std::string line = Text + "\r\n";
        // A partial write counts as a failure.
        complete = Transport->Write(line) == line.size();
    }
    // Logged even when not sent. LoggedText lets a password show masked.
    if (FLoggingEnabled && OnWriteToSocket) OnWriteToSocket(*this, LoggedText);
    return complete;
}

bool TLiteSocket::StartCompression()
{
    // The bytes after the 206 line already belong to the compressed stream, so they are handed to
    // the deflate transport and cut from FReceivedData.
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

// Closed before the report, so that its handler sees the connection gone.
void TLiteSocket::DropConnection(const std::string& Text, ErrorTypes ErrType)
{
    // Closed first, so the error handler sees the connection gone.
    AbandonReply();
    SetError(Text, ErrType);
}

void TLiteSocket::AbandonReply()
{
    // Shutting the transport wakes any wait on it; NoticeClose marks it gone and reports the close
    // once.
    if (Transport) Transport->Shutdown();
    NoticeClose();
}
