#include "ossd_crc64_combine.h"

namespace {

// The reflected ECMA-182 polynomial that CRC-64/XZ uses.
constexpr uint64_t kCrc64Poly = 0xC96C5795D7870F42ULL;
constexpr int kBits = 64;

// Product of a 64x64 matrix over GF(2) (one column per row entry) with a vector.
uint64_t Gf2Times(const uint64_t *pMatrix, uint64_t nVector)
{
    uint64_t nSum = 0;
    for (; nVector != 0; nVector >>= 1, ++pMatrix) {
        if (nVector & 1)
            nSum ^= *pMatrix;
    }
    return nSum;
}

void Gf2Square(uint64_t *pSquare, const uint64_t *pMatrix)
{
    for (int n = 0; n < kBits; ++n)
        pSquare[n] = Gf2Times(pMatrix, pMatrix[n]);
}

} // namespace

uint64_t Crc64Combine(uint64_t nCrcA, uint64_t nCrcB, uint64_t nLenB)
{
    if (nLenB == 0)
        return nCrcA;
    // Appending zero bytes to A is a linear map on its CRC register; build the
    // map for one zero bit, square it up to one byte, then apply the powers of
    // two that make up nLenB bytes. The register's pre- and post-inversion
    // cancel out, so the result only needs crc(B) added.
    uint64_t aEven[kBits], aOdd[kBits];
    aOdd[0] = kCrc64Poly;
    for (int n = 1; n < kBits; ++n)
        aOdd[n] = uint64_t{1} << (n - 1);
    Gf2Square(aEven, aOdd); // two zero bits
    Gf2Square(aOdd, aEven); // four zero bits
    do {
        Gf2Square(aEven, aOdd); // first pass: one zero byte
        if (nLenB & 1)
            nCrcA = Gf2Times(aEven, nCrcA);
        nLenB >>= 1;
        if (nLenB == 0)
            break;
        Gf2Square(aOdd, aEven);
        if (nLenB & 1)
            nCrcA = Gf2Times(aOdd, nCrcA);
        nLenB >>= 1;
    } while (nLenB != 0);
    return nCrcA ^ nCrcB;
}
