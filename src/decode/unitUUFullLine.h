#pragma once
// The line that makes up nearly all of a uuencoded file: "M" (45 bytes)
// and 60 characters. The series decoder takes it in one step; every other
// line goes through the general rules.

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr size_t UUFullLineCharacters = 60;
inline constexpr size_t UUFullLineBytes = 45;
// Characters the vector step reads from the start of the 60: four more
// than the line holds, so a caller hands it only text that goes on.
inline constexpr size_t UUFullLineReadable = 64;

// Decodes the 60 characters at `in` (UUFullLineReadable of them readable)
// into 45 bytes at `out`. False, with `out` undefined, when one of the 60
// lies outside the uuencode alphabet (a blank and the grave accent read 0,
// "!" to "_" 1 to 63).
bool UUDecodeFullLine(const char* in, uint8_t* out);

// The same, by one kernel: every one this build has that this processor
// runs, scalar first (UUDecodeFullLine uses the last).
using tUUFullLineKernel = bool (*)(const char* in, uint8_t* out);
std::span<const tUUFullLineKernel> UUFullLineKernels();
