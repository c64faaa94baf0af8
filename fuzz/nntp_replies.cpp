// Arbitrary server bytes against every NNTP command, through an in-memory
// transport: no crash, no hang, memory bounded by what the server sends.
//
// Input: byte 0 picks the command, byte 1 seeds how the reply is cut into
// chunks, bytes 2-3 give an article range; the rest is what the server
// sends after a fixed greeting (or, for command 0, instead of it).

#include "nntp/LiteNNTP2.h"

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

namespace {

// Hands out the server's bytes in chunks of pseudo-random size, then closes.
class cFuzzTransport : public cSocketTransport {
public:
    cFuzzTransport(std::string bytes, uint32_t seed) : Bytes(std::move(bytes)), State(seed | 1) {}

    void WaitForData(int) override {}
    std::ptrdiff_t Read(char* buffer, std::size_t max) override
    {
        if (Pos >= Bytes.size()) return PeerClosed;
        size_t n = std::min<size_t>(NextChunkSize(), max);
        n = std::min(n, Bytes.size() - Pos);
        std::memcpy(buffer, Bytes.data() + Pos, n);
        Pos += n;
        return std::ptrdiff_t(n);
    }
    std::size_t Write(std::string_view data) override { return data.size(); }
    void Shutdown() override { Pos = Bytes.size(); }

private:
    size_t NextChunkSize()
    {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        // Mostly small cuts, so line ends and end lines fall across chunks.
        return State % 4 == 0 ? 1 + State % 1024 : 1 + State % 7;
    }

    std::string Bytes;
    size_t Pos = 0;
    uint32_t State;
};

void RunCommand(TLiteNNTP2& nntp, uint8_t command, uint32_t seed, int32_t first, int32_t last)
{
    switch (command % 8) {
    case 1: nntp.Authenticate(); break;
    case 2: nntp.SelectGroup("alt.test"); break;
    case 3: {
        cStringList groups;
        nntp.GetGroupsList(groups);
        break;
    }
    case 4: {
        cXOverBlocks blocks;
        nntp.XOver(first, last, blocks);
        if (int64_t(blocks.size()) > std::max<int64_t>(0, int64_t(last) - first + 1)) __builtin_trap();
        break;
    }
    case 5: case 6: {
        std::ostringstream out;
        nntp.GetArticle(ArticleKind(seed % 3), first, out);
        break;
    }
    case 7: nntp.Post({"Subject: fuzz", "", ".dot", "."}); break;
    default: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    const uint8_t command = data[0];
    const uint32_t seed = data[1];
    const int32_t first = data[2];
    const int32_t last = int32_t(data[2]) + data[3] - 64;
    std::string reply(reinterpret_cast<const char*>(data + 4), size - 4);
    if (command % 8 != 0) reply = "200 fuzz server ready\r\n" + reply;

    TLiteNNTP2 nntp;
    nntp.UserName = "user";
    nntp.Password = "pass";
    nntp.TransportFactory = [&](std::string&) -> std::unique_ptr<cSocketTransport> {
        return std::make_unique<cFuzzTransport>(reply, seed);
    };
    if (!nntp.Connect()) return 0;
    RunCommand(nntp, command, seed, first, last);
    // Whatever the first command left behind, the next must cope with it.
    RunCommand(nntp, uint8_t(command + 1), seed, first, last);
    if (!nntp.LoggingEnabled()) __builtin_trap();
    return 0;
}
