// Joining CRC-64/XZ values of pieces into the CRC-64 of their concatenation,
// so a multipart object's checksum comes from its parts' checksums instead of
// reading the assembled object again.
#pragma once

#include <cstdint>

// CRC-64 (as lzma_crc64 reports it) of A followed by B, from crc(A), crc(B) and
// the length of B. A few thousand bit operations, independent of the data.
uint64_t Crc64Combine(uint64_t nCrcA, uint64_t nCrcB, uint64_t nLenB);
