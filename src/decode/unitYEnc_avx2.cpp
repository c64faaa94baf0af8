// The yEnc data kernels for SSSE3 (16 bytes a step) and AVX2 (32 bytes),
// each compiled for its own instruction set and chosen at run time.

#include "decode/unitYEncKernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstring>

namespace {
#define TIDORA_SSSE3 __attribute__((target("ssse3,popcnt")))
#define TIDORA_AVX2 __attribute__((target("avx2,bmi2,popcnt")))

// Packs the kept bytes of a 16-byte lane (`keep`: bit i keeps byte i) to the
// front of `out`; returns the bytes written. Each half is packed by the
// table and stored with one 8-byte write.
TIDORA_SSSE3 inline uint8_t* PackLane(__m128i data, unsigned keep, uint8_t* out)
{
    const unsigned lo = keep & 0xFF, hi = (keep >> 8) & 0xFF;
    __m128i shuffle = _mm_unpacklo_epi64(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(YEncPackTable[lo].data())),
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(YEncPackTable[hi].data())));
    shuffle = _mm_add_epi8(shuffle, _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8));
    const __m128i packed = _mm_shuffle_epi8(data, shuffle);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
    out += __builtin_popcount(lo);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_unpackhi_epi64(packed, packed));
    return out + __builtin_popcount(hi);
}

// A byte mask (0xFF where bit i of `bits` is set) for 16 bytes.
TIDORA_SSSE3 inline __m128i ExpandBits16(unsigned bits)
{
    const __m128i spread = _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(bits)),
                                            _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1));
    const __m128i select = _mm_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
    return _mm_cmpeq_epi8(_mm_and_si128(spread, select), select);
}

TIDORA_AVX2 inline __m256i ExpandBits32(uint32_t bits)
{
    const __m256i spread = _mm256_shuffle_epi8(
        _mm256_set1_epi32(static_cast<int>(bits)),
        _mm256_setr_epi64x(0x0000000000000000ll, 0x0101010101010101ll, 0x0202020202020202ll,
                           0x0303030303030303ll));
    const __m256i select = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, select), select);
}
}

TIDORA_SSSE3 size_t YEncDecodeSsse3(const uint8_t* in, size_t length, uint8_t* out, size_t& consumed,
                                    cYEncKernelState& state)
{
    const __m128i eqChar = _mm_set1_epi8('='), crChar = _mm_set1_epi8('\r'), lfChar = _mm_set1_epi8('\n');
    const __m128i offset = _mm_set1_epi8(42), escapeOffset = _mm_set1_epi8(64);
    // The carried state lives in a local: stores through `o` may alias the
    // caller's struct, which would keep it in memory on every step.
    cYEncKernelState st = state;
    uint8_t* o = out;
    size_t i = 0;
    while (i + 16 <= length) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const auto eq = static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, eqChar)));
        const auto cr = static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, crChar)));
        const auto lf = static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lfChar)));
        uint16_t remove, escaped;
        if (!YEncPlanBlock<uint16_t>(eq, cr, lf, st, remove, escaped)) {
            const size_t limit = i + 16;
            o = ScalarStep(in, i, limit, length, o, st);
            if (YEncStoppedShort(i, limit, st)) break;
            continue;
        }
        // Branch-free, as in the AVX2 kernel below.
        __m128i d = _mm_sub_epi8(v, offset);
        d = _mm_sub_epi8(d, _mm_and_si128(ExpandBits16(escaped), escapeOffset));
        o = PackLane(d, static_cast<uint16_t>(~remove), o);
        i += 16;
    }
    if (!st.KeywordLine && i + 16 > length) o = ScalarStep(in, i, length, length, o, st);
    state = st;
    consumed = i;
    return static_cast<size_t>(o - out);
}

TIDORA_AVX2 size_t YEncDecodeAvx2(const uint8_t* in, size_t length, uint8_t* out, size_t& consumed,
                                  cYEncKernelState& state)
{
    const __m256i eqChar = _mm256_set1_epi8('='), crChar = _mm256_set1_epi8('\r'),
                  lfChar = _mm256_set1_epi8('\n');
    const __m256i offset = _mm256_set1_epi8(42), escapeOffset = _mm256_set1_epi8(64);
    // The carried state lives in a local: stores through `o` may alias the
    // caller's struct, which would keep it in memory on every step.
    cYEncKernelState st = state;
    uint8_t* o = out;
    size_t i = 0;
    while (i + 32 <= length) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const auto eq = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, eqChar)));
        const auto cr = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, crChar)));
        const auto lf = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, lfChar)));
        uint32_t remove, escaped;
        if (!YEncPlanBlock<uint32_t>(eq, cr, lf, st, remove, escaped)) {
            const size_t limit = i + 32;
            o = ScalarStep(in, i, limit, length, o, st);
            if (YEncStoppedShort(i, limit, st)) break;
            continue;
        }
        // Branch-free: escapes and line breaks fall in about half the
        // blocks, too often and too irregularly to predict.
        __m256i d = _mm256_sub_epi8(v, offset);
        d = _mm256_sub_epi8(d, _mm256_and_si256(ExpandBits32(escaped), escapeOffset));
        const uint32_t keep = ~remove;
        o = PackLane(_mm256_castsi256_si128(d), keep & 0xFFFF, o);
        o = PackLane(_mm256_extracti128_si256(d, 1), keep >> 16, o);
        i += 32;
    }
    if (!st.KeywordLine && i + 32 > length) o = ScalarStep(in, i, length, length, o, st);
    state = st;
    consumed = i;
    return static_cast<size_t>(o - out);
}

#endif
