// Arbitrary bytes as an NZB file: no crash, and a file that is accepted
// keeps every bound, holds only ids that can be sent, has its segments in
// order, and reads back the same once written.

#include "decode/unitNzb.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool Valid(const cNzb& nzb, const cNzbLimits& limits)
{
    if (nzb.Files.empty() || nzb.Files.size() > limits.MaxFiles) return false;
    for (const auto& f : nzb.Files) {
        if (f.Segments.empty() || f.Groups.size() > limits.MaxGroupsPerFile) return false;
        for (size_t i = 0; i < f.Segments.size(); ++i) {
            const auto& s = f.Segments[i];
            if (!IsSendableMessageID(s.MessageID) || s.Number < 1 || s.Number > limits.MaxSegmentsPerFile) return false;
            if (i > 0 && s.Number <= f.Segments[i - 1].Number) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    cNzbLimits limits;
    limits.MaxFiles = 50;
    limits.MaxSegmentsPerFile = 200;
    cNzb nzb;
    std::string error;
    if (!ParseNzb(text, nzb, error, limits)) {
        if (error.rfind("line ", 0) != 0 || !nzb.Files.empty()) __builtin_trap();
        return 0;
    }
    if (!Valid(nzb, limits)) __builtin_trap();
    std::string written;
    cNzb again;
    if (!WriteNzb(nzb, written, error) || !ParseNzb(written, again, error)) __builtin_trap();
    if (again.Files != nzb.Files) __builtin_trap();
    return 0;
}
