#pragma once
// A connection after COMPRESS DEFLATE: both directions are raw deflate
// streams over the connection underneath (plain or TLS). What is written is
// compressed and flushed at once, so each command reaches the server whole;
// what is read is inflated into the caller's buffer, never more than it asks
// for, so a small stream that inflates to gigabytes arrives in the same
// bounded chunks as plain data and meets the same limits.

#include "nntp/unitSocketUtils.h"

#include <memory>
#include <string>
#include <string_view>

inline constexpr const char* DamagedCompressionMessage =
    "The server's compressed data is damaged; the connection was closed.";

class cDeflateTransport : public cSocketTransport {
public:
    // Takes over inner. pending: compressed bytes that arrived together with
    // the reply that started compression. Throws cSocketError when zlib
    // cannot be set up.
    cDeflateTransport(std::unique_ptr<cSocketTransport> inner, std::string_view pending);
    ~cDeflateTransport() override;
    cDeflateTransport(const cDeflateTransport&) = delete;
    cDeflateTransport& operator=(const cDeflateTransport&) = delete;

    void WaitForData(int ms) override;
    // Inflated bytes; damaged data shuts the connection and throws cSocketError.
    std::ptrdiff_t Read(char* buffer, std::size_t max) override;
    std::size_t Write(std::string_view data) override;
    bool Readable() override { return InflateReady() || Inner->Readable(); }
    void Shutdown() override { Inner->Shutdown(); }

private:
    struct cStreams;
    // True when inflating can go on without new bytes from the server.
    bool InflateReady() const;
    std::ptrdiff_t InflateInto(char* buffer, std::size_t max);
    [[noreturn]] void Damaged();

    std::unique_ptr<cSocketTransport> Inner;
    std::unique_ptr<cStreams> Streams;
    std::string Input;      // compressed bytes read from the server
    std::string Output;     // compressed bytes of one write
    bool OutputFull = false;  // the last inflate filled the caller's buffer
    bool Ended = false;       // the server ended its stream
};
