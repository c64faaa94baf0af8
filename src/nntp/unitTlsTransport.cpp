// NNTP over TLS from the first byte (NNTPS). The socket stays non-blocking so
// a stalled server can never hold a read or the handshake past its time-out.

#include "nntp/unitSocketUtils.h"
#include "nntp/unitTcpSocket.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <ctime>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <pthread.h>
#include <unistd.h>
#include <sys/socket.h>

namespace {

// OpenSSL writes with write(), which raises SIGPIPE on a connection the server
// has closed; the signal is held back for this thread and swallowed instead.
class cSigPipeGuard {
public:
    cSigPipeGuard()
    {
        sigemptyset(&PipeSet);
        sigaddset(&PipeSet, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        WasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &PipeSet, &OldMask);
    }
    ~cSigPipeGuard()
    {
        sigset_t pending;
        sigpending(&pending);
        if (!WasPending && sigismember(&pending, SIGPIPE) == 1) {
            const timespec zero{0, 0};
            sigtimedwait(&PipeSet, nullptr, &zero);
        }
        pthread_sigmask(SIG_SETMASK, &OldMask, nullptr);
    }
    cSigPipeGuard(const cSigPipeGuard&) = delete;
    cSigPipeGuard& operator=(const cSigPipeGuard&) = delete;

private:
    sigset_t PipeSet, OldMask;
    bool WasPending = false;
};

std::string OpenSslReason()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    const char* reason = code ? ERR_reason_error_string(code) : nullptr;
    return reason ? reason : "unknown TLS error";
}

class cTlsTransport : public cSocketTransport {
public:
    cTlsTransport(int fd, SSL_CTX* ctx, SSL* ssl) : Fd(fd), Ctx(ctx), Ssl(ssl) {}
    ~cTlsTransport() override;
    cTlsTransport(const cTlsTransport&) = delete;
    cTlsTransport& operator=(const cTlsTransport&) = delete;

    void WaitForData(int ms) override;
    std::ptrdiff_t Read(char* buffer, std::size_t max) override;
    std::size_t Write(std::string_view data) override;
    // A record that holds no data (a session ticket) makes the socket
    // readable too; reading it then gives NothingYet.
    bool Readable() override { return SSL_pending(Ssl) > 0 || PollSocket(Fd, POLLIN, 0) != 0; }
    void Shutdown() override { shutdown(Fd, SHUT_RDWR); }

private:
    // What a read that brought nothing means.
    std::ptrdiff_t ReadFailure(int result);

    int Fd;
    SSL_CTX* Ctx;
    SSL* Ssl;
    // A read that needs to send first (a key update) waits for the socket to
    // take bytes instead of for data.
    short ReadWaitsFor = POLLIN;
    bool Broken = false;
};

cTlsTransport::~cTlsTransport()
{
    if (!Broken) {
        cSigPipeGuard guard;
        SSL_shutdown(Ssl);
    }
    SSL_free(Ssl);
    SSL_CTX_free(Ctx);
    close(Fd);
}

void cTlsTransport::WaitForData(int ms)
{
    if (SSL_pending(Ssl) == 0) PollSocket(Fd, ReadWaitsFor, ms);
}

// One TLS record holds at most 16 KB, so a read gathers the records that
// have arrived until the buffer is full. A failure after some data is
// returned by the next read: OpenSSL keeps it, and its reason.
std::ptrdiff_t cTlsTransport::Read(char* buffer, std::size_t max)
{
    cSigPipeGuard guard;
    std::size_t got = 0;
    while (got < max) {
        const int n = SSL_read(Ssl, buffer + got, int(std::min<std::size_t>(max - got, INT_MAX)));
        if (n > 0) {
            got += std::size_t(n);
            continue;
        }
        return got > 0 ? std::ptrdiff_t(got) : ReadFailure(n);
    }
    return std::ptrdiff_t(got);
}

std::ptrdiff_t cTlsTransport::ReadFailure(int result)
{
    ReadWaitsFor = POLLIN;
    switch (SSL_get_error(Ssl, result)) {
    case SSL_ERROR_WANT_READ: return NothingYet;
    case SSL_ERROR_WANT_WRITE: ReadWaitsFor = POLLOUT; return NothingYet;
    case SSL_ERROR_ZERO_RETURN: return PeerClosed;
    case SSL_ERROR_SYSCALL: Broken = true; return PeerClosed;
    default:
        Broken = true;
        throw cSocketError("TLS error while reading: " + OpenSslReason());
    }
}

std::size_t cTlsTransport::Write(std::string_view data)
{
    if (data.empty()) return 0;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(WriteCompletionMs);
    cSigPipeGuard guard;
    for (;;) {
        const int n = SSL_write(Ssl, data.data(), int(data.size()));
        if (n > 0) return std::size_t(n);
        const int err = SSL_get_error(Ssl, n);
        if (err != SSL_ERROR_WANT_WRITE && err != SSL_ERROR_WANT_READ) {
            Broken = true;
            ERR_clear_error();
            return 0;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - Clock::now()).count();
        const short wanted = err == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN;
        if (left <= 0 || PollSocket(Fd, wanted, int(left)) == 0) return 0;
    }
}

SSL* NewVerifyingSsl(SSL_CTX* ctx, int fd, const std::string& host)
{
    SSL* ssl = SSL_new(ctx);
    if (!ssl) return nullptr;
    SSL_set_fd(ssl, fd);
    if (IsIPAddress(host) || host.find(':') != std::string::npos) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl, host.c_str());
        SSL_set1_host(ssl, host.c_str());
    }
    return ssl;
}

SSL_CTX* NewClientContext()
{
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx) return nullptr;
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_default_verify_paths(ctx);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    // NNTP marks the end of every reply itself, so a close without TLS
    // close_notify cannot cut data unnoticed; many servers close that way.
    SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_mode(ctx, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    return ctx;
}

// Empty on success, else why the handshake failed.
std::string Handshake(SSL* ssl, int fd, const cConnectLimits& limits)
{
    cSigPipeGuard guard;
    for (;;) {
        const int rc = SSL_connect(ssl);
        if (rc == 1) return {};
        const int err = SSL_get_error(ssl, rc);
        if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
            const short wanted = err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
            if (PollSocketAbortable(fd, wanted, std::max(limits.TimeoutSeconds * 1000, 800),
                                    limits) == 0)
                return limits.Aborted() ? std::string(ConnectAbortedMessage)
                                        : "the server did not answer within " +
                                              std::to_string(limits.TimeoutSeconds) + " seconds";
            continue;
        }
        const long verify = SSL_get_verify_result(ssl);
        if (verify != X509_V_OK)
            return std::string("certificate verify failed: ") +
                   X509_verify_cert_error_string(verify);
        if (err == SSL_ERROR_SYSCALL && ERR_peek_error() == 0)
            return "the server closed the connection";
        return OpenSslReason();
    }
}

}  // namespace

std::unique_ptr<cSocketTransport> OpenTlsTransport(const std::string& host, int port,
                                                   const cConnectLimits& limits,
                                                   std::string& error)
{
    const int fd = ConnectTcpSocket(host, port, limits, error);
    if (fd < 0) return nullptr;
    SSL_CTX* ctx = NewClientContext();
    SSL* ssl = ctx ? NewVerifyingSsl(ctx, fd, host) : nullptr;
    std::string reason = ssl ? Handshake(ssl, fd, limits) : OpenSslReason();
    if (reason.empty()) return std::make_unique<cTlsTransport>(fd, ctx, ssl);
    error = "TLS handshake with " + host + " failed: " + reason;
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    close(fd);
    return nullptr;
}
