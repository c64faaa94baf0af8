// The yEnc decoder on arbitrary text: every kernel this processor runs must
// give the scalar kernel's bytes, CRC and verdict, whole and in pieces.

#include "decode/unitYEnc.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace {
struct cOutcome {
    std::string Data;
    uint32_t Crc;
    eYEncVerdict Verdict;
    bool operator==(const cOutcome&) const = default;
};

cOutcome Decode(std::string_view text, size_t piece, tYEncKernel kernel)
{
    cYEncDecoder decoder(kernel);
    cOutcome o;
    for (size_t i = 0; i < text.size(); i += piece) decoder.Feed(text.substr(i, piece), o.Data);
    o.Verdict = decoder.Finish();
    o.Crc = decoder.DecodedCrc();
    return o;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const size_t piece = 1 + data[0] % 97;
    // Inputs start at the data phase more often when they begin "=ybegin".
    const std::string text = "=ybegin line=128 size=10 name=f\r\n" +
                             std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
    const cOutcome expected = Decode(text, text.size(), &YEncDecodeScalar);
    for (tYEncKernel kernel : YEncAvailableKernels())
        if (!(Decode(text, text.size(), kernel) == expected) || !(Decode(text, piece, kernel) == expected))
            std::abort();
    const std::string_view raw = std::string_view(text).substr(text.find('\n') + 1);
    if (!(Decode(raw, piece, YEncBestKernel()) == Decode(raw, raw.size(), &YEncDecodeScalar))) std::abort();
    return 0;
}
