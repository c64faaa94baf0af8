/*
 * Chooses the yEnc data kernels this processor can run, and holds the scalar kernel and the names
 * of kernels and verdicts. FindKernels appends each kernel only when the processor reports every
 * instruction set it needs, slowest first. Kernels builds that list once, on first use.
 * YEncPackTable gives byte-shuffle indices for each 8-bit mask. The scalar kernel keeps its place
 * in cYEncKernelState, so the input can be split between chunks at any byte.
 */
#include "decode/unitYEnc.h"

#include "decode/unitCrc32.h"
#include "decode/unitYEncKernels.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {
std::vector<tYEncKernel> FindKernels()
{
    std::vector<tYEncKernel> kernels{&YEncDecodeScalar};
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt"))
        kernels.push_back(&YEncDecodeSsse3);
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2"))
        kernels.push_back(&YEncDecodeAvx2);
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2"))
        kernels.push_back(&YEncDecodeAvx512);
#endif
#endif
    return kernels;
}

const std::vector<tYEncKernel>& Kernels()
{
    static const std::vector<tYEncKernel> kernels = FindKernels();
    return kernels;
}
}

namespace {
// Row `mask` lists the positions of its set bits in ascending order. For example, mask 5 (bits 0
// and 2) gives 0, 2, then six 0x80.
constexpr std::array<std::array<uint8_t, 8>, 256> MakePackTable()
{
    std::array<std::array<uint8_t, 8>, 256> t{};
    for (int mask = 0; mask < 256; ++mask) {
        int n = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (mask & (1 << bit)) t[mask][n++] = static_cast<uint8_t>(bit);
        for (; n < 8; ++n) t[mask][n] = 0x80;  // shuffles in a zero
    }
    return t;
}
}

alignas(64) const std::array<std::array<uint8_t, 8>, 256> YEncPackTable = MakePackTable();

// ---- Kernels

uint8_t* YEncScalarRange(const uint8_t* in, size_t& pos, size_t limit, size_t length, uint8_t* out,
                         cYEncKernelState& state)
{
    // The loop stops at `limit` or at a break. `pos` is left at the first byte not consumed.
    for (; pos < limit; ++pos) {
        const uint8_t c = in[pos];
        if (state.Escape) {
            state.Escape = false;
            state.LineStart = c == '\n';
            // The subtraction wraps modulo 256. For example, the byte 214 encodes to 0, is escaped
            // as "=" and 0x40, and 0x40 - 106 wraps back to 214.
            if (c != '\n' && c != '\r') *out++ = static_cast<uint8_t>(c - 106);
            // else: a dangling "=" at the end of a line is dropped
        } else if (c == '\n' || c == '\r') {
            // Only LF starts a line, so "\r\n" leaves LineStart true, while a lone CR clears it.
            state.LineStart = c == '\n';
        } else if (c == '=') {
            if (state.LineStart) {
                // The break leaves `pos` at the "=", so the caller holds that byte back.
                if (pos + 1 >= length) break;  // "=y" or an escape: the next byte tells
                if (in[pos + 1] == 'y') {
                    state.KeywordLine = true;
                    break;
                }
            }
            // A line-start "=" that is not followed by "y" escapes the next byte like any other
            // "=".
            state.Escape = true;
            state.LineStart = false;
        } else {
            *out++ = static_cast<uint8_t>(c - 42);
            state.LineStart = false;
        }
    }
    return out;
}

size_t YEncDecodeScalar(const uint8_t* in, size_t length, uint8_t* out, size_t& consumed,
                        cYEncKernelState& state)
{
    size_t pos = 0;
    uint8_t* end = YEncScalarRange(in, pos, length, length, out, state);
    consumed = pos;
    return static_cast<size_t>(end - out);
}

// The fastest kernel is last, because FindKernels appends the kernels in order of speed.
tYEncKernel YEncBestKernel() { return Kernels().back(); }

std::span<const tYEncKernel> YEncAvailableKernels() { return Kernels(); }

const char* YEncKernelName(tYEncKernel kernel)
{
    if (kernel == &YEncDecodeScalar) return "scalar";
#if defined(__x86_64__) || defined(__i386__)
    if (kernel == &YEncDecodeSsse3) return "ssse3";
    if (kernel == &YEncDecodeAvx2) return "avx2";
#if defined(__x86_64__)
    if (kernel == &YEncDecodeAvx512) return "avx512vbmi2";
#endif
#endif
    return "unknown";
}

const char* YEncVerdictText(eYEncVerdict verdict)
{
    switch (verdict) {
    case eYEncVerdict::Complete: return "complete";
    case eYEncVerdict::NoHeader: return "no =ybegin line";
    case eYEncVerdict::Incomplete: return "incomplete (no =yend line)";
    case eYEncVerdict::SizeMismatch: return "size mismatch";
    case eYEncVerdict::CrcMismatch: return "CRC mismatch";
    }
    // A value outside the enumerators gives an empty string.
    return "";
}
