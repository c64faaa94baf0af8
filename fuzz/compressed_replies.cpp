// Arbitrary bytes as the server's compressed stream after COMPRESS DEFLATE,
// the reply to the first command after it and all that follows, against the
// commands that read replies: no crash, no hang, and memory
// bounded by the reply limits however much the bytes inflate to.
//
// Input: byte 0 picks the command and how the rest becomes the stream
// (as it is, or deflated properly so the replies inside are reached, or
// deflated and then cut and followed by raw bytes), byte 1 seeds the cuts
// into chunks; the rest is the stream.

#include "nntp/LiteNNTP2.h"

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

// What the server says before the stream: each reply is given only after
// the client has sent its command, as a server would.
const char* const Greeting = "200 fuzz server ready\r\n";
const char* const CapabilitiesReply =
    "101 Capability list:\r\nVERSION 2\r\nREADER\r\nOVER\r\nCOMPRESS DEFLATE\r\n.\r\n";
const char* const CompressReply = "206 Compression active\r\n";

// The replies in chunks of pseudo-random size, each released by a write of
// the client; the close once they are used up.
class cFuzzTransport : public cSocketTransport {
public:
    cFuzzTransport(std::vector<std::string> replies, uint32_t seed)
        : Replies(std::move(replies)), State(seed | 1)
    {
        Release();
    }

    void WaitForData(int) override {}
    std::ptrdiff_t Read(char* buffer, std::size_t max) override
    {
        if (Pos >= Bytes.size()) return PeerClosed;
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        const size_t n = std::min({size_t(1 + State % 300), max, Bytes.size() - Pos});
        std::memcpy(buffer, Bytes.data() + Pos, n);
        Pos += n;
        return std::ptrdiff_t(n);
    }
    std::size_t Write(std::string_view data) override
    {
        Release();
        return data.size();
    }
    void Shutdown() override { Pos = Bytes.size(); }

private:
    void Release()
    {
        if (Next < Replies.size()) Bytes += Replies[Next++];
    }

    std::vector<std::string> Replies;
    size_t Next = 0;
    std::string Bytes;
    size_t Pos = 0;
    uint32_t State;
};

std::string RawDeflate(std::string_view plain)
{
    z_stream s{};
    deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&s, uLong(plain.size())) + 16, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    s.avail_in = uInt(plain.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_SYNC_FLUSH);
    out.resize(out.size() - s.avail_out);
    deflateEnd(&s);
    return out;
}

std::string Stream(uint8_t mode, std::string_view bytes)
{
    switch (mode % 3) {
    case 1: return RawDeflate(bytes);
    case 2: {
        const std::string good = RawDeflate(bytes.substr(0, bytes.size() / 2));
        return good.substr(0, good.size() * 3 / 4) + std::string(bytes.substr(bytes.size() / 2));
    }
    default: return std::string(bytes);
    }
}

void RunCommand(TLiteNNTP2& nntp, uint8_t command)
{
    switch (command % 4) {
    case 0: {
        cXOverBlocks blocks;
        nntp.XOver(1, 100, blocks);
        if (blocks.size() > 100) __builtin_trap();
        break;
    }
    case 1: {
        std::ostringstream out;
        nntp.GetArticle(akBody, 1, out);
        break;
    }
    case 2: {
        cStringList groups;
        nntp.GetGroupsList(groups);
        break;
    }
    default: nntp.SelectGroup("alt.test"); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const uint8_t command = data[0] >> 2;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::vector<std::string> replies = {Greeting, CapabilitiesReply, CompressReply,
                                              Stream(data[0] & 3, bytes)};

    TLiteNNTP2 nntp;
    nntp.TransportFactory = [&](std::string&) -> std::unique_ptr<cSocketTransport> {
        return std::make_unique<cFuzzTransport>(replies, data[1]);
    };
    if (!nntp.Connect() || !nntp.Negotiate(false)) return 0;
    if (!nntp.Compressed()) __builtin_trap();
    RunCommand(nntp, command);
    RunCommand(nntp, uint8_t(command + 1));
    if (!nntp.LoggingEnabled()) __builtin_trap();
    return 0;
}
