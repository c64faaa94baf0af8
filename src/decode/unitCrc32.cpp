/*
 * Computes the reflected CRC-32 of a byte range, of a file, or of two blocks joined from their
 * separate results. Crc32Update inverts the running value on entry and exit, so a start of 0 gives
 * the usual preset and final inversion, and data fed in pieces gives the same value as one call.
 * UpdateInverted sends runs of 64 or more bytes to carry-less multiplication folding when the
 * processor supports it, and the rest to slicing-by-8 tables. Crc32Combine works in the same
 * polynomial arithmetic, so two results can be joined without reading their data again.
 */
#include "decode/unitCrc32.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TIDORA_CRC_CLMUL 1
#endif

namespace {
constexpr uint32_t Polynomial = 0xEDB88320u;

using tTables = std::array<std::array<uint32_t, 256>, 8>;

// Tables[0][i] is byte i run through eight shift steps. Tables[s][i] runs that value through s
// more zero bytes, so a byte that has s bytes after it in an 8-byte block is looked up in
// Tables[s].
constexpr tTables MakeTables()
{
    tTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = c & 1 ? (c >> 1) ^ Polynomial : c >> 1;
        t[0][i] = c;
    }
    for (int s = 1; s < 8; ++s)
        for (int i = 0; i < 256; ++i) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    return t;
}
constexpr tTables Tables = MakeTables();

// Slicing-by-8 on the inverted register value.
uint32_t UpdateTables(uint32_t c, const uint8_t* p, size_t n)
{
    for (; n >= 8; n -= 8, p += 8) {
        uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        // The register meets the block's first four bytes. Each of the eight bytes then goes
        // through the table for the number of bytes after it: Tables[7] for the first byte,
        // Tables[0] for the last.
        lo ^= c;
        c = Tables[7][lo & 0xFF] ^ Tables[6][(lo >> 8) & 0xFF] ^ Tables[5][(lo >> 16) & 0xFF] ^
            Tables[4][lo >> 24] ^ Tables[3][hi & 0xFF] ^ Tables[2][(hi >> 8) & 0xFF] ^
            Tables[1][(hi >> 16) & 0xFF] ^ Tables[0][hi >> 24];
    }
    // Fewer than 8 bytes remain, so they go one byte and one look-up at a time.
    for (; n > 0; --n) c = (c >> 8) ^ Tables[0][(c ^ *p++) & 0xFF];
    return c;
}

#ifdef TIDORA_CRC_CLMUL
// Folding with carry-less multiplication (the method of Intel's "Fast CRC
// computation using PCLMULQDQ" paper, constants for the reflected
// polynomial): four 128-bit lanes folded 64 bytes at a time, reduced to one
// lane, then to 32 bits by Barrett reduction. Needs n >= 64, n % 16 == 0.
#define TIDORA_CLMUL __attribute__((target("pclmul,sse4.1")))

TIDORA_CLMUL inline __m128i Load(const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); }

// x times the two constants of k, folded onto `next`.
TIDORA_CLMUL inline __m128i Fold(__m128i x, __m128i k, __m128i next)
{
    const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(hi, lo), next);
}

TIDORA_CLMUL uint32_t FoldClmul(uint32_t c, const uint8_t* p, size_t n)
{
    alignas(16) static const uint64_t k1k2[2] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const uint64_t k3k4[2] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const uint64_t k5k0[2] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const uint64_t poly[2] = {0x01db710641, 0x01f7011641};
    // The running value enters by XOR into the low 32 bits of the first block, as the table path
    // XORs it into the first four bytes.
    __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
    __m128i x2 = Load(p + 16), x3 = Load(p + 32), x4 = Load(p + 48);
    p += 64;
    n -= 64;
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    for (; n >= 64; n -= 64, p += 64) {
        x1 = Fold(x1, k, Load(p));
        x2 = Fold(x2, k, Load(p + 16));
        x3 = Fold(x3, k, Load(p + 32));
        x4 = Fold(x4, k, Load(p + 48));
    }
    // The four lanes reduce to one, then the remaining 16-byte blocks fold in; since n is a
    // multiple of 16, nothing is left over for the tables.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    x1 = Fold(x1, k, x2);
    x1 = Fold(x1, k, x3);
    x1 = Fold(x1, k, x4);
    for (; n >= 16; n -= 16, p += 16) x1 = Fold(x1, k, Load(p));

    // 128 bits to 64.
    const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
    __m128i x2b = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2b);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x2b = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x00), x2b);

    // Barrett reduction to 32 bits.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2b = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x10);
    x2b = _mm_clmulepi64_si128(_mm_and_si128(x2b, mask32), k, 0x00);
    x1 = _mm_xor_si128(x1, x2b);
    return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool HasClmul()
{
    // The check runs on the first call only; the static keeps its answer.
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}
#endif

uint32_t UpdateInverted(uint32_t c, const uint8_t* p, size_t n)
{
#ifdef TIDORA_CRC_CLMUL
    if (n >= 64 && HasClmul()) {
        // Only a multiple of 16 bytes is folded, at least 64 since n is: for 100 bytes, 96 are
        // folded and the last 4 go to the tables.
        const size_t folded = n & ~size_t(15);
        c = FoldClmul(c, p, folded);
        p += folded;
        n -= folded;
    }
#endif
    return UpdateTables(c, p, n);
}

// Polynomial arithmetic modulo the CRC polynomial, bit-reflected: the
// product of a and b, both x^k with bit 31 for x^0.
uint32_t MultiplyModP(uint32_t a, uint32_t b)
{
    uint32_t product = 0;
    // The bits of a are tested from x^0 (bit 31) upward. b is multiplied by x after each bit, so
    // each set bit of a adds b times that power.
    for (uint32_t m = 1u << 31; m != 0; m >>= 1) {
        if (a & m) product ^= b;
        b = b & 1 ? (b >> 1) ^ Polynomial : b >> 1;
    }
    return product;
}

// x^(8 * bytes) modulo the polynomial, by squaring.
uint32_t PowerOfXForBytes(uint64_t bytes)
{
    // Square runs through x^8, x^16, x^32 and so on, and is multiplied into result for each 1 bit
    // of bytes: 3 bytes give x^8 times x^16, which is x^24.
    uint32_t result = 1u << 31;     // x^0
    uint32_t square = 1u << 23;     // x^8: one byte
    for (; bytes != 0; bytes >>= 1) {
        if (bytes & 1) result = MultiplyModP(square, result);
        square = MultiplyModP(square, square);
    }
    return result;
}
}

uint32_t Crc32Update(uint32_t crc, const void* data, size_t length)
{
    // With the inversion on both sides, Crc32Update(Crc32Update(0, a), b) equals the CRC of a
    // followed by b.
    return ~UpdateInverted(~crc, static_cast<const uint8_t*>(data), length);
}

uint32_t Crc32Combine(uint32_t crcA, uint32_t crcB, uint64_t lengthB)
{
    // Advances crcA past lengthB zero bytes and XORs in crcB; the length of A is not needed. When
    // lengthB is 0 the power is x^0, so the result is crcA ^ crcB.
    return MultiplyModP(PowerOfXForBytes(lengthB), crcA) ^ crcB;
}

bool Crc32OfFile(const std::string& path, uint32_t& crc)
{
    // The unique_ptr closes the file on every return.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return false;
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    uint32_t c = 0;
    size_t got;
    while ((got = std::fread(buffer.get(), 1, 1 << 20, file.get())) > 0) c = Crc32Update(c, buffer.get(), got);
    // A read error returns false and leaves crc untouched; an empty file gives 0 and true.
    if (std::ferror(file.get())) return false;
    crc = c;
    return true;
}
