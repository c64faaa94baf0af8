/*
 * Wraps a transport in raw deflate for both directions. Reads fill Input from the inner transport
 * and inflate into the caller's buffer, at most ReadChunkSize bytes per call, looping until some
 * output appears. Writes compress one whole call with a sync flush into Output and hand it to the
 * inner transport in a single Write. Damaged input shuts the inner connection and throws
 * cSocketError.
 */
#include "nntp/unitDeflateTransport.h"

#include "nntp/LiteSocket.h"

#include <algorithm>
#include <zlib.h>

namespace {

// Raw deflate, as the command asks for: no zlib header, a 32 KB window.
constexpr int RawDeflateWindowBits = -15;

}  // namespace

struct cDeflateTransport::cStreams {
    z_stream In{};
    z_stream Out{};
    bool InReady = false, OutReady = false;
    ~cStreams()
    {
        if (InReady) inflateEnd(&In);
        if (OutReady) deflateEnd(&Out);
    }
};

cDeflateTransport::cDeflateTransport(std::unique_ptr<cSocketTransport> inner,
                                     std::string_view pending)
    : Inner(std::move(inner)), Streams(std::make_unique<cStreams>()), Input(pending)
{
    // One buffer for the whole connection: reads land in it as they are.
    Input.resize(std::max(Input.size(), ReadChunkSize));
    Streams->InReady = inflateInit2(&Streams->In, RawDeflateWindowBits) == Z_OK;
    Streams->OutReady = deflateInit2(&Streams->Out, Z_DEFAULT_COMPRESSION, Z_DEFLATED,
                                     RawDeflateWindowBits, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    // Streams is already built when this throws, so its destructor ends whichever stream did
    // initialise.
    if (!Streams->InReady || !Streams->OutReady)
        throw cSocketError("The compression library could not be set up.");
    Streams->In.next_in = reinterpret_cast<Bytef*>(Input.data());
    Streams->In.avail_in = uInt(pending.size());
}

cDeflateTransport::~cDeflateTransport() = default;

bool cDeflateTransport::InflateReady() const
{
    // Without OutputFull, output that inflate still holds after using all its input would wait for
    // new network bytes.
    return OutputFull || Streams->In.avail_in > 0;
}

void cDeflateTransport::WaitForData(int ms)
{
    if (!InflateReady()) Inner->WaitForData(ms);
}

std::ptrdiff_t cDeflateTransport::Read(char* buffer, std::size_t max)
{
    for (;;) {
        if (!InflateReady()) {
            const std::ptrdiff_t n = Inner->Read(Input.data(), Input.size());
            // A close or failure from the inner transport passes through unchanged.
            if (n <= 0) return n;
            // Compressed bytes after the server's end of stream count as damage.
            if (Ended) Damaged();
            Streams->In.next_in = reinterpret_cast<Bytef*>(Input.data());
            Streams->In.avail_in = uInt(n);
        }
        const std::ptrdiff_t produced = InflateInto(buffer, max);
        if (produced > 0) return produced;
    }
}

// Input that inflates to nothing (a block header, a flush marker) is used
// up, and Read asks the connection for more.
std::ptrdiff_t cDeflateTransport::InflateInto(char* buffer, std::size_t max)
{
    z_stream& in = Streams->In;
    if (Ended) Damaged();
    in.next_out = reinterpret_cast<Bytef*>(buffer);
    in.avail_out = uInt(std::min<std::size_t>(max, ReadChunkSize));
    const uInt room = in.avail_out;
    // Z_BUF_ERROR only means no progress without more input, so Read goes back for more bytes.
    const int rc = inflate(&in, Z_SYNC_FLUSH);
    const std::ptrdiff_t produced = std::ptrdiff_t(room - in.avail_out);
    OutputFull = in.avail_out == 0;
    if (rc == Z_STREAM_END) {
        // Nothing may follow the end of the server's stream.
        if (in.avail_in > 0) Damaged();
        Ended = true;
        OutputFull = false;
        // An end that produced nothing reports the server as closed.
        return produced > 0 ? produced : cSocketTransport::PeerClosed;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) Damaged();
    return produced;
}

void cDeflateTransport::Damaged()
{
    Inner->Shutdown();
    // Leftover input and OutputFull are cleared, so no later inflate runs on damaged data.
    Streams->In.avail_in = 0;
    OutputFull = false;
    throw cSocketError(DamagedCompressionMessage);
}

std::size_t cDeflateTransport::Write(std::string_view data)
{
    z_stream& out = Streams->Out;
    out.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    out.avail_in = uInt(data.size());
    Output.clear();
    char block[4096];
    // Repeats while a pass fills the whole block. For example, 10000 compressed bytes take blocks
    // of 4096, 4096 and 1808.
    do {
        out.next_out = reinterpret_cast<Bytef*>(block);
        out.avail_out = sizeof block;
        if (deflate(&out, Z_SYNC_FLUSH) == Z_STREAM_ERROR) return 0;
        Output.append(block, sizeof block - out.avail_out);
    } while (out.avail_out == 0);
    // All or nothing: the caller's length only when every compressed byte was written, otherwise
    // 0.
    return Inner->Write(Output) == Output.size() ? data.size() : 0;
}
