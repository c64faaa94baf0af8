#pragma once
// CRC-32 as zip, zlib and yEnc use it (reflected polynomial 0xEDB88320,
// start and final value inverted). Carry-less multiplication where the
// processor has it, slicing-by-8 tables elsewhere.

#include <cstddef>
#include <cstdint>
#include <string>

// The CRC of `data` continued from `crc`, the CRC of what came before (0 for
// nothing): Crc32Update(Crc32Update(0, a), b) is the CRC of a followed by b.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t length);
inline uint32_t Crc32(const void* data, size_t length) { return Crc32Update(0, data, length); }

// The CRC of A followed by B from the CRC of A, the CRC of B and B's length.
uint32_t Crc32Combine(uint32_t crcA, uint32_t crcB, uint64_t lengthB);

// The CRC of the file's whole contents; false when it cannot be read.
bool Crc32OfFile(const std::string& path, uint32_t& crc);
