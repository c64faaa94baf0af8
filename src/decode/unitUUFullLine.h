#pragma once
// The line that makes up nearly all of a uuencoded file: "M" (45 bytes)
// and 60 characters, sometimes with a check character after them. The
// series decoder takes runs of them here; every other line goes through
// its general rules.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

inline constexpr size_t UUFullLineBytes = 45;

// Decodes the run of full lines at the start of `text`, each with its line
// break (CR, LF or CR LF), while the text goes on for more than 64
// characters after the line's start. A line counts only when all of its 60
// characters are in the uuencode alphabet (a blank and the grave accent
// read 0, "!" to "_" 1 to 63) and a line break follows them or the one
// check character. Writes 45 bytes per line at `out` (`written`; the last
// line may write 3 spare bytes after them) and returns the characters
// taken.
using tUUFullLinesKernel = size_t (*)(std::string_view text, uint8_t* out, size_t& written);
size_t UUDecodeFullLines(std::string_view text, uint8_t* out, size_t& written);

// Every kernel this build has that this processor runs, scalar first
// (UUDecodeFullLines uses the last).
std::span<const tUUFullLinesKernel> UUFullLinesKernels();
