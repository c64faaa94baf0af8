/*
 * Plays scripted NNTP conversations over loopback, plain or TLS, and collects the differences as
 * faults. Listen binds a port and starts Run, which accepts one connection per script and hands
 * each a cServerConnection and its script in Play. Play walks the steps: it sends chunks, checks
 * the client's bytes against the expectations, switches both directions to raw deflate, stalls,
 * and waits at pauses for Resume. Faults, the record of sent chunks and the pause counter are
 * shared under Lock, with one condition variable waking both WaitUntilSent and the pause steps.
 * Problems sets Stop and joins every thread, so it comes before the destructor closes the
 * listening socket.
 */
#include "FakeNntpServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr int PollStepMs = 50;
// Long enough for the client to read one chunk before the next is sent.
constexpr int ChunkGapMs = 60;
constexpr int ExpectWaitMs = 10000;
constexpr int LateReplyWaitMs = 10000;  // and for a pause
constexpr int SentWaitMs = 10000;

// Once stop is set, only what has already arrived counts: bytes the client
// sent just before Problems() are still read and checked.
bool WaitReadable(int fd, const std::atomic<bool>& stop, int ms)
{
    // Waits in PollStepMs steps. Once stop is set it polls once without waiting and gives up, so a
    // stopping server still reads bytes that are already there.
    for (int waited = 0; waited < ms; waited += PollStepMs) {
        const bool stopping = stop;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, stopping ? 0 : PollStepMs) > 0) return true;
        if (stopping) return false;
    }
    return false;
}

std::string Visible(const std::string& bytes)
{
    std::string out;
    // At most 200 bytes, with CR and LF written as \r and \n, so a fault message stays on one
    // line.
    for (char c : bytes.substr(0, 200)) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

constexpr const char* CapabilitiesCommand = "CAPABILITIES\r\n";
constexpr const char* OldServerReply = "500 What?\r\n";

bool StartsWith(const std::string& text, const std::string& head)
{
    return text.compare(0, head.size(), head) == 0;
}

// The server's two raw deflate streams after a compress step.
class cServerDeflate {
public:
    cServerDeflate()
    {
        // Window bits of -15 give raw deflate with neither zlib header nor checksum, in both
        // directions.
        deflateInit2(&Out, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        inflateInit2(&In, -15);
    }
    ~cServerDeflate()
    {
        deflateEnd(&Out);
        inflateEnd(&In);
    }
    cServerDeflate(const cServerDeflate&) = delete;
    cServerDeflate& operator=(const cServerDeflate&) = delete;

    std::string Compress(const std::string& bytes)
    {
        Out.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        Out.avail_in = uInt(bytes.size());
        // Z_SYNC_FLUSH ends each reply on a byte boundary, so the client can decode it without
        // waiting for more data.
        return Run(Out, [this] { return deflate(&Out, Z_SYNC_FLUSH); });
    }
    // Empty, with ok false, when the client's stream is damaged.
    std::string Inflate(const char* bytes, size_t size, bool& ok)
    {
        In.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
        In.avail_in = uInt(size);
        ok = true;
        return Run(In, [this, &ok] {
            const int rc = inflate(&In, Z_SYNC_FLUSH);
            // Z_BUF_ERROR only means no progress could be made with the bytes given, which is
            // normal at the end of a chunk.
            ok = ok && (rc == Z_OK || rc == Z_BUF_ERROR);
            return rc;
        });
    }

private:
    template <typename Step>
    static std::string Run(z_stream& stream, Step step)
    {
        std::string out;
        char block[4096];
        do {
            stream.next_out = reinterpret_cast<Bytef*>(block);
            stream.avail_out = sizeof block;
            if (step() == Z_STREAM_ERROR) break;
            out.append(block, sizeof block - stream.avail_out);
        } while (stream.avail_out == 0);
        return out;
    }

    z_stream Out{};
    z_stream In{};
};

}  // namespace

// One accepted connection, plain or TLS.
class cServerConnection {
public:
    cServerConnection(int fd, const cTestCertificate* tls) : Fd(fd)
    {
        const int one = 1;
        // TCP_NODELAY sends each chunk at once instead of letting it wait to be joined with the
        // next one.
        setsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (!tls) return;
        // Each connection gets its own TLS context, loaded with the test certificate and key.
        Ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(Ctx, tls->Certificate());
        SSL_CTX_use_PrivateKey(Ctx, tls->Key());
        Ssl = SSL_new(Ctx);
        SSL_set_fd(Ssl, Fd);
    }
    ~cServerConnection()
    {
        if (Ssl) SSL_free(Ssl);
        if (Ctx) SSL_CTX_free(Ctx);
        close(Fd);
    }
    // False when a TLS client gave up during the handshake (as one that
    // refuses the certificate does).
    bool Handshake() { return !Ssl || SSL_accept(Ssl) == 1; }
    bool Send(const std::string& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = Ssl ? SSL_write(Ssl, bytes.data() + sent, int(bytes.size() - sent))
                                  : send(Fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += size_t(n);
        }
        return true;
    }
    // SSL_read may already hold decrypted bytes that poll on the socket does not show, so readers
    // check this before waiting.
    bool Pending() const { return Ssl && SSL_pending(Ssl) > 0; }
    // Bytes received, 0 when the client closed.
    ssize_t Receive(char* buffer, size_t max)
    {
        return Ssl ? SSL_read(Ssl, buffer, int(max)) : recv(Fd, buffer, max, 0);
    }
    int Socket() const { return Fd; }

private:
    int Fd;
    SSL_CTX* Ctx = nullptr;
    SSL* Ssl = nullptr;
};

cFakeNntpServer::cFakeNntpServer(cNntpScript script, const cTestCertificate* tls, bool ipv6)
    : Scripts{std::move(script)}, Tls(tls)
{
    Listen(ipv6);
}

cFakeNntpServer::cFakeNntpServer(std::vector<cNntpScript> scripts) : Scripts(std::move(scripts)), Tls(nullptr)
{
    Listen(false);
}

void cFakeNntpServer::Listen(bool ipv6)
{
    sockaddr_storage storage{};
    socklen_t length;
    if (ipv6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        length = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *a;
    }
    auto* address = reinterpret_cast<sockaddr*>(&storage);
    ListenFd = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A backlog of 1 is enough because Run accepts connections one at a time.
    if (ListenFd < 0 || bind(ListenFd, address, length) != 0 || listen(ListenFd, 1) != 0 ||
        getsockname(ListenFd, address, &length) != 0)
        throw std::runtime_error("the fake server cannot listen");
    ListenPort = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                            : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    Worker = std::thread([this] { Run(); });
}

cFakeNntpServer::~cFakeNntpServer()
{
    // Joins the worker and player threads before the listening socket they use is closed.
    Problems();
    close(ListenFd);
}

std::string cFakeNntpServer::Problems()
{
    Stop = true;
    if (Worker.joinable()) Worker.join();
    for (auto& player : Players) player.join();
    // Clearing Players makes a later call, like the destructor's, join nothing twice; Worker is
    // guarded by joinable.
    Players.clear();
    std::lock_guard<std::mutex> lock(Lock);
    return Faults;
}

void cFakeNntpServer::Problem(size_t index, const std::string& text)
{
    std::lock_guard<std::mutex> lock(Lock);
    // With a single script the faults carry no connection prefix; otherwise connection numbers
    // start at 1.
    if (Scripts.size() > 1) Faults += "connection " + std::to_string(index + 1) + ": ";
    Faults += text + "\n";
}

void cFakeNntpServer::Sent(const std::string& bytes)
{
    std::lock_guard<std::mutex> lock(Lock);
    // Records the chunk before compression, the form WaitUntilSent is given.
    SentChunks.push_back(bytes);
    SentChanged.notify_all();
}

void cFakeNntpServer::Resume()
{
    std::lock_guard<std::mutex> lock(Lock);
    ++Resumes;
    SentChanged.notify_all();
}

bool cFakeNntpServer::WaitUntilSent(const std::string& bytes)
{
    std::unique_lock<std::mutex> lock(Lock);
    // Also true at once when the chunk was sent before the call.
    return SentChanged.wait_for(lock, std::chrono::milliseconds(SentWaitMs), [&] {
        return std::find(SentChunks.begin(), SentChunks.end(), bytes) != SentChunks.end();
    });
}

// Each connection is played on a thread of its own while the next one is
// waited for; the last on this one.
void cFakeNntpServer::Run()
{
    for (size_t i = 0; i < Scripts.size(); ++i) {
        // If no client comes, the remaining scripts are given up and not played.
        if (!WaitReadable(ListenFd, Stop, 30000)) {
            Problem(i, "no client connected");
            return;
        }
        const int fd = accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        ++Taken;
        auto play = [this, fd, i] {
            cServerConnection connection(fd, Tls);
            // A failed TLS handshake skips the script without a fault.
            if (connection.Handshake()) Play(connection, Scripts[i], i);
        };
        // Every connection except the last is played on its own thread, so the next one can be
        // accepted meanwhile.
        if (i + 1 < Scripts.size()) Players.emplace_back(play);
        else play();
    }
}

void cFakeNntpServer::Play(cServerConnection& connection, const cNntpScript& script, size_t index)
{
    auto fault = [this, index](const std::string& text) { Problem(index, text); };
    std::string received;
    char buffer[4096];
    std::unique_ptr<cServerDeflate> compression;
    auto receiveMore = [&](int ms) {
        // Returns false on a time-out, on a closed connection or on damaged compressed data.
        if (!connection.Pending() && !WaitReadable(connection.Socket(), Stop, ms)) return false;
        const ssize_t n = connection.Receive(buffer, sizeof buffer);
        if (n <= 0) return false;
        bool ok = true;
        if (compression)
            received += compression->Inflate(buffer, size_t(n), ok);
        else
            received.append(buffer, size_t(n));
        if (!ok) fault("the client's compressed data is damaged");
        return ok;
    };
    auto send = [&](const std::string& bytes) {
        const bool sent = connection.Send(compression ? compression->Compress(bytes) : bytes);
        if (sent) Sent(bytes);
        return sent;
    };
    // A CAPABILITIES the script does not expect gets the old servers' answer.
    auto answerUnscripted = [&](const std::string& expected) {
        // Only when the expected step is not itself a CAPABILITIES and the buffer starts with one;
        // it is taken out of the buffer and answered with 500.
        if (StartsWith(expected, CapabilitiesCommand) || !StartsWith(received, CapabilitiesCommand))
            return false;
        received.erase(0, std::strlen(CapabilitiesCommand));
        return send(OldServerReply);
    };
    auto partOfCapabilities = [&](const std::string& expected) {
        // True while the buffer could still grow into an unscripted CAPABILITIES. For example, an
        // expected "LIST\r\n" against received "CAPABI" keeps reading instead of reporting a
        // mismatch.
        return !StartsWith(expected, CapabilitiesCommand) &&
               StartsWith(CapabilitiesCommand, received);
    };
    bool lastWasSend = false;
    for (const auto& step : script.Steps) {
        switch (step.Kind) {
        case cNntpStep::Send:
        case cNntpStep::SendRaw:
            // Two sends in a row are spaced ChunkGapMs apart, so the client reads them separately.
            if (lastWasSend) std::this_thread::sleep_for(std::chrono::milliseconds(ChunkGapMs));
            // SendRaw goes out uncompressed and is not recorded for WaitUntilSent.
            if (!(step.Kind == cNntpStep::Send ? send(step.Bytes) : connection.Send(step.Bytes)))
                return fault("the client went away early");
            break;
        case cNntpStep::Compress:
            // Fresh streams from this step on: later bytes in both directions are deflated. Bytes
            // already in received stay plain.
            compression = std::make_unique<cServerDeflate>();
            break;
        case cNntpStep::Expect:
            for (;;) {
                if (answerUnscripted(step.Bytes)) continue;
                if (received.size() >= step.Bytes.size() && !partOfCapabilities(step.Bytes)) break;
                if (!receiveMore(ExpectWaitMs))
                    return fault("waited in vain for \"" + Visible(step.Bytes) + "\", got \"" +
                                   Visible(received) + "\"");
            }
            // A mismatch is a fault but the script goes on, with those bytes taken from the buffer
            // all the same.
            if (received.compare(0, step.Bytes.size(), step.Bytes) != 0)
                fault("client sent \"" + Visible(received.substr(0, step.Bytes.size())) +
                        "\", expected \"" + Visible(step.Bytes) + "\"");
            received.erase(0, step.Bytes.size());
            break;
        case cNntpStep::Stall:
            for (int waited = 0; waited < step.Ms && !Stop; waited += PollStepMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(PollStepMs));
            break;
        case cNntpStep::LateReply:
            // Waits until the client sends again or closes, since either makes the socket
            // readable. The reply is sent in any case.
            if (received.empty() && !connection.Pending() &&
                !WaitReadable(connection.Socket(), Stop, LateReplyWaitMs))
                fault("the client neither sent again nor went away");
            send(step.Bytes);
            break;
        case cNntpStep::Pause: {
            // Faults is written directly because Lock is already held here and Problem would lock
            // it again. So this fault names no connection.
            std::unique_lock<std::mutex> lock(Lock);
            if (!SentChanged.wait_for(lock, std::chrono::milliseconds(LateReplyWaitMs), [&] { return Resumes > 0; }))
                Faults += "the test never let the server go on\n";
            else
                --Resumes;
            break;
        }
        case cNntpStep::Close:
            // Returning destroys the connection in the caller's lambda, which closes the socket.
            return;
        }
        lastWasSend = step.Kind == cNntpStep::Send || step.Kind == cNntpStep::SendRaw;
    }
    // Played to the end: anything more from the client is a fault.
    while (receiveMore(60000))
        while (answerUnscripted({})) {}
    if (!received.empty()) fault("client sent more: \"" + Visible(received) + "\"");
}
