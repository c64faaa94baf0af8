// The compressed connection: what the server's deflate stream carries comes
// out whole however its bytes are cut, never more per read than asked for,
// damaged data ends the connection, and what is written reaches the server
// flushed, command by command.

#include "nntp/unitDeflateTransport.h"

#include <gtest/gtest.h>

#include <random>
#include <zlib.h>

namespace {

// A raw deflate stream as a server writes it: each piece flushed on its own.
std::string Deflate(const std::vector<std::string>& pieces, int level = Z_DEFAULT_COMPRESSION)
{
    z_stream s{};
    // Window bits of -15 select raw deflate, with no zlib header or checksum.
    deflateInit2(&s, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out;
    for (const auto& piece : pieces) {
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        s.avail_in = uInt(piece.size());
        char block[1024];
        do {
            s.next_out = reinterpret_cast<Bytef*>(block);
            s.avail_out = sizeof block;
            // Z_SYNC_FLUSH closes each piece on a byte boundary, so a reader can inflate it
            // without waiting for later input.
            deflate(&s, Z_SYNC_FLUSH);
            out.append(block, sizeof block - s.avail_out);
        } while (s.avail_out == 0);
    }
    deflateEnd(&s);
    return out;
}

std::string Inflate(const std::string& wire)
{
    z_stream s{};
    // Decodes a whole raw stream in one pass, to compare what the transport wrote with what was
    // sent.
    inflateInit2(&s, -15);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(wire.data()));
    s.avail_in = uInt(wire.size());
    std::string out;
    char block[1024];
    do {
        s.next_out = reinterpret_cast<Bytef*>(block);
        s.avail_out = sizeof block;
        inflate(&s, Z_SYNC_FLUSH);
        out.append(block, sizeof block - s.avail_out);
    } while (s.avail_out == 0);
    inflateEnd(&s);
    return out;
}

// The server's bytes in memory, handed out in the cuts given (cycled).
class cMemoryTransport : public cSocketTransport {
public:
    cMemoryTransport(std::string bytes, std::vector<size_t> cuts, std::string* written)
        : Bytes(std::move(bytes)), Cuts(std::move(cuts)), Written(written) {}
    void WaitForData(int) override {}
    std::ptrdiff_t Read(char* buffer, std::size_t max) override
    {
        // Once every byte is handed out, or after Shutdown, each further read reports PeerClosed.
        if (Shut || At == Bytes.size()) return PeerClosed;
        // Each read returns the smallest of the caller's max, the next cut in the cycle and the
        // bytes left. With cuts {3, 700} and max 7, the reads give 3, 7, 3, 7 and so on.
        const size_t n = std::min({max, Cuts[Reads++ % Cuts.size()], Bytes.size() - At});
        std::copy_n(Bytes.data() + At, n, buffer);
        At += n;
        return std::ptrdiff_t(n);
    }
    std::size_t Write(std::string_view data) override
    {
        Written->append(data);
        return data.size();
    }
    // Shutdown only sets a flag, so any read after it reports the peer as closed.
    void Shutdown() override { Shut = true; }

private:
    std::string Bytes;
    std::vector<size_t> Cuts;
    std::string* Written;
    size_t At = 0, Reads = 0;
    bool Shut = false;
};

// Everything the transport yields until the server's end, read in pieces of
// at most max bytes; fails the test when a read is larger.
std::string ReadAll(cDeflateTransport& transport, size_t max)
{
    std::string out;
    std::vector<char> buffer(max);
    for (;;) {
        const std::ptrdiff_t n = transport.Read(buffer.data(), max);
        if (n == cSocketTransport::PeerClosed) return out;
        // NothingYet means no decoded bytes are ready yet, so the loop reads again.
        if (n == cSocketTransport::NothingYet) continue;
        EXPECT_LE(size_t(n), max);
        out.append(buffer.data(), size_t(n));
    }
}

std::string RandomText(size_t size, unsigned seed)
{
    // A fixed seed makes every run produce the same text.
    std::mt19937 random(seed);
    const std::string alphabet = "abc .\r\n\t\0xyz";
    std::string text;
    for (size_t i = 0; i < size; ++i) text += alphabet[random() % alphabet.size()];
    return text;
}

}  // namespace

TEST(DeflateTransport, ServerStreamComesOutWholeHoweverItIsCut)
{
    const std::vector<std::string> replies = {"224 overview follows\r\n",
                                              RandomText(200'000, 1) + "\r\n.\r\n",
                                              "222 0 <a@b>\r\n.\r\n"};
    std::string plain;
    for (const auto& r : replies) plain += r;
    const std::string wire = Deflate(replies);
    // pending is the number of deflate bytes that arrived together with the status line. They go
    // to the constructor, and the inner transport supplies only the rest.
    struct Case { const char* name; size_t pending; std::vector<size_t> cuts; size_t readMax; };
    const Case cases[] = {
        {"whole", 0, {1 << 20}, 64 * 1024},
        {"one byte at a time", 0, {1}, 64 * 1024},
        {"odd cuts, small reads", 0, {3, 700, 1, 65536}, 7},
        {"the first bytes came with the status line", 5, {1000}, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string written;
        cDeflateTransport transport(
            std::make_unique<cMemoryTransport>(wire.substr(c.pending), c.cuts, &written),
            std::string_view(wire).substr(0, c.pending));
        // Every case must yield exactly the concatenated replies, whatever the cuts and read
        // sizes.
        EXPECT_EQ(ReadAll(transport, c.readMax), plain);
    }
}

TEST(DeflateTransport, SmallStreamThatInflatesHugelyComesInBoundedReads)
{
    // 20 MiB of one repeated byte compresses below 64 KiB, so one small input chunk has to be
    // spread over more than 300 reads of at most 64 KiB each.
    const std::string wire = Deflate({std::string(20u << 20, 'x')}, Z_BEST_COMPRESSION);
    ASSERT_LT(wire.size(), 64u * 1024);
    std::string written;
    cDeflateTransport transport(std::make_unique<cMemoryTransport>(wire, std::vector<size_t>{1 << 20}, &written), {});
    std::vector<char> buffer(64 * 1024);
    size_t total = 0;
    // The loop stops on PeerClosed, or on any other value that is not positive.
    for (std::ptrdiff_t n; (n = transport.Read(buffer.data(), buffer.size())) > 0;) {
        ASSERT_LE(size_t(n), buffer.size());
        total += size_t(n);
    }
    EXPECT_EQ(total, 20u << 20);
}

TEST(DeflateTransport, DamagedStreamThrowsAndShutsTheConnection)
{
    const std::string good = Deflate({"224 overview follows\r\n"});
    struct Case { const char* name; std::string wire; };
    const Case cases[] = {
        {"reserved block type", std::string("\x07garbage", 8)},
        {"stored block with wrong length check", std::string("\x00\x05\x00\x05\x00hello", 10)},
        {"good reply, then a reserved block", good + "\x07"},
    };
    // In the third case the valid reply is already decoded, but the error still ends ReadAll and
    // what was read is discarded.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string written;
        auto inner = std::make_unique<cMemoryTransport>(c.wire, std::vector<size_t>{1 << 20}, &written);
        // The raw pointer is taken before ownership moves to the transport, so the inner transport
        // can still be read after the error.
        cMemoryTransport* memory = inner.get();
        cDeflateTransport transport(std::move(inner), {});
        try {
            ReadAll(transport, 4096);
            ADD_FAILURE() << "damaged data was read without an error";
        } catch (const cSocketError& e) {
            EXPECT_STREQ(e.what(), DamagedCompressionMessage);
        }
        char byte;
        EXPECT_EQ(memory->Read(&byte, 1), cSocketTransport::PeerClosed) << "the connection stays open";
    }
}

TEST(DeflateTransport, EachWriteReachesTheServerFlushed)
{
    std::string written;
    // The server sends nothing here: only the bytes written to it are checked.
    cDeflateTransport transport(std::make_unique<cMemoryTransport>("", std::vector<size_t>{1}, &written), {});
    const std::string commands[] = {"GROUP alt.test\r\n", "OVER 1-100\r\n", RandomText(100'000, 2)};
    std::string sent;
    for (const auto& command : commands) {
        // Write must report the whole command length as accepted, including the 100000-byte one.
        EXPECT_EQ(transport.Write(command), command.size());
        sent += command;
        // Without a flush the server would wait for bytes still held back.
        EXPECT_EQ(Inflate(written), sent);
    }
}
