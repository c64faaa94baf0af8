// The yEnc data kernel for AVX-512 with VBMI2: 64 bytes a step, the kept
// bytes packed by one compress instruction.

#include "decode/unitYEncKernels.h"

#if defined(__x86_64__)
#include <immintrin.h>

#define TIDORA_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi2,bmi2,popcnt")))

TIDORA_AVX512 size_t YEncDecodeAvx512(const uint8_t* in, size_t length, uint8_t* out, size_t& consumed,
                                      cYEncKernelState& state)
{
    const __m512i eqChar = _mm512_set1_epi8('='), crChar = _mm512_set1_epi8('\r'),
                  lfChar = _mm512_set1_epi8('\n');
    const __m512i offset = _mm512_set1_epi8(42), escapeOffset = _mm512_set1_epi8(64);
    // The carried state lives in a local: stores through `o` may alias the
    // caller's struct, which would keep it in memory on every step.
    cYEncKernelState st = state;
    uint8_t* o = out;
    size_t i = 0;
    while (i + 64 <= length) {
        const __m512i v = _mm512_loadu_si512(in + i);
        const uint64_t eq = _mm512_cmpeq_epi8_mask(v, eqChar);
        const uint64_t cr = _mm512_cmpeq_epi8_mask(v, crChar);
        const uint64_t lf = _mm512_cmpeq_epi8_mask(v, lfChar);
        uint64_t remove, escaped;
        if (!YEncPlanBlock<uint64_t>(eq, cr, lf, st, remove, escaped)) {
            const size_t limit = i + 64;
            o = ScalarStep(in, i, limit, length, o, st);
            if (YEncStoppedShort(i, limit, st)) break;
            continue;
        }
        __m512i d = _mm512_sub_epi8(v, offset);
        d = _mm512_mask_sub_epi8(d, escaped, d, escapeOffset);
        // The whole vector is stored; bytes past the kept ones are
        // overwritten by the next step and never pass the input's length.
        _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(~remove, d));
        o += __builtin_popcountll(~remove);
        i += 64;
    }
    if (!st.KeywordLine && i + 64 > length) o = ScalarStep(in, i, length, length, o, st);
    state = st;
    consumed = i;
    return static_cast<size_t>(o - out);
}

#endif
