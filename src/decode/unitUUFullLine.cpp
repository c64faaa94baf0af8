#include "decode/unitUUFullLine.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TIDORA_UU_SSSE3 1
#endif

namespace {
constexpr size_t Characters = 60;
constexpr size_t Readable = 64;  // the vector kernel reads 64 characters from the 60's start

inline bool IsBreak(char c) { return c == '\r' || c == '\n'; }

// Length of the full line at `line` before its break (61 or 62), 0 when
// it is no full line as far as its length tells.
inline size_t FullLineLength(const char* line)
{
    if (line[0] != 'M') return 0;
    return IsBreak(line[61]) ? 61 : IsBreak(line[62]) ? 62 : 0;
}

// After the line: its break, CR LF counted as one.
inline size_t PastBreak(std::string_view text, size_t at)
{
    return at + 1 + (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n');
}

// A character is in the alphabet when code - 32 lies in 0..64; its value
// is that, modulo 64 (the grave accent, 64, reads 0).
bool DecodeLineScalar(const char* in, uint8_t* out)
{
    unsigned outside = 0;
    for (size_t k = 0; k < Characters; k += 4, out += 3) {
        unsigned v[4];
        for (int j = 0; j < 4; ++j) {
            const unsigned c = static_cast<uint8_t>(in[k + j]) - 32u;
            outside |= c > 64 ? 1u : 0u;
            v[j] = c & 63;
        }
        out[0] = static_cast<uint8_t>(v[0] << 2 | v[1] >> 4);
        out[1] = static_cast<uint8_t>(v[1] << 4 | v[2] >> 2);
        out[2] = static_cast<uint8_t>(v[2] << 6 | v[3]);
    }
    return outside == 0;
}

size_t DecodeScalar(std::string_view text, uint8_t* out, size_t& written)
{
    size_t at = 0;
    written = 0;
    while (text.size() - at > Readable) {
        const size_t length = FullLineLength(text.data() + at);
        if (length == 0 || !DecodeLineScalar(text.data() + at + 1, out + written)) break;
        written += UUFullLineBytes;
        at = PastBreak(text, at + length);
    }
    return at;
}

#ifdef TIDORA_UU_SSSE3
#define TIDORA_SSSE3 __attribute__((target("ssse3")))

// Sixteen characters to twelve bytes: the values are joined in pairs
// (a * 64 + b), then the pairs (ab * 4096 + cd), and the three bytes of
// each group taken in order from its 32-bit lane.
TIDORA_SSSE3 inline __m128i Block(__m128i text, __m128i& outside)
{
    const __m128i values = _mm_sub_epi8(text, _mm_set1_epi8(32));
    outside = _mm_or_si128(outside, _mm_subs_epu8(values, _mm_set1_epi8(64)));
    const __m128i six = _mm_and_si128(values, _mm_set1_epi8(63));
    const __m128i pairs = _mm_maddubs_epi16(six, _mm_set1_epi32(0x01400140));
    const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
    return _mm_shuffle_epi8(groups, _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
}

// Writes 48 bytes at out, of which the first 45 are the line's.
TIDORA_SSSE3 inline bool DecodeLineSsse3(const char* in, uint8_t* out)
{
    auto load = [in](size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at)); };
    auto store = [out](size_t at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), v); };
    __m128i outside = _mm_setzero_si128();
    // Stored front to back: each store's last four bytes are spare.
    store(0, Block(load(0), outside));
    store(12, Block(load(16), outside));
    store(24, Block(load(32), outside));
    __m128i tail = _mm_setzero_si128();
    const __m128i last = Block(load(48), tail);  // 12 of the line's characters, 4 past it
    std::memcpy(out + 36, &last, 12);
    outside = _mm_or_si128(outside, _mm_and_si128(tail, _mm_setr_epi32(-1, -1, -1, 0)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(outside, _mm_setzero_si128())) == 0xFFFF;
}

TIDORA_SSSE3 size_t DecodeSsse3(std::string_view text, uint8_t* out, size_t& written)
{
    size_t at = 0;
    written = 0;
    while (text.size() - at > Readable) {
        const size_t length = FullLineLength(text.data() + at);
        if (length == 0 || !DecodeLineSsse3(text.data() + at + 1, out + written)) break;
        written += UUFullLineBytes;
        at = PastBreak(text, at + length);
    }
    return at;
}
#endif

std::span<const tUUFullLinesKernel> Available()
{
    static const tUUFullLinesKernel all[] = {&DecodeScalar,
#ifdef TIDORA_UU_SSSE3
                                             &DecodeSsse3
#endif
    };
    static const size_t count = [] {
#ifdef TIDORA_UU_SSSE3
        __builtin_cpu_init();
        if (__builtin_cpu_supports("ssse3")) return size_t(2);
#endif
        return size_t(1);
    }();
    return {all, count};
}
}  // namespace

std::span<const tUUFullLinesKernel> UUFullLinesKernels() { return Available(); }

size_t UUDecodeFullLines(std::string_view text, uint8_t* out, size_t& written)
{
    static const tUUFullLinesKernel best = Available().back();
    return best(text, out, written);
}
