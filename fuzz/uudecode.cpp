// Both uuencode decoders on arbitrary text: the stream decoder (through
// TUUCode and fed in pieces) and the series decoder. Pieces must never
// change the result.

#include "decode/UUCode.h"
#include "decode/UUCode2.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

namespace {
// Piece sizes come from the input's first byte so the fuzzer explores them.
template <class tDecoder>
std::string InPieces(std::string_view text, size_t piece)
{
    tDecoder decoder;
    std::string out;
    for (size_t i = 0; i < text.size(); i += piece) decoder.Feed(text.substr(i, piece), out);
    decoder.Finish(out);
    return out;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const size_t piece = 1 + data[0] % 64;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    // The series decoder reads every input, also one the stream decoder
    // refuses.
    const std::string series = InPieces<cUUSeriesDecoder>(text, text.size() + 1);
    if (InPieces<cUUSeriesDecoder>(text, piece) != series) std::abort();

    std::string stream;
    try {
        std::istringstream in{std::string(text)};
        std::ostringstream out;
        TUUCode().DecodeStream(in, out);
        stream = out.str();
    } catch (const EUUError&) {
        // Empty input or no begin line: reported, nothing to compare.
        return 0;
    }
    if (InPieces<cUUDecoder>(text, piece) != stream) std::abort();
    return 0;
}
