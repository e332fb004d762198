#include "ossd_crc64_combine.h"

#include <array>

namespace
{

// The reflected ECMA-182 polynomial that CRC-64/XZ uses. In the reflected
// form the top bit stands for x^0.
constexpr uint64_t kCrc64Poly = 0xC96C5795D7870F42ULL;
constexpr uint64_t kXPow0 = uint64_t{1} << 63;

// a * b modulo the polynomial, over GF(2).
uint64_t MultModP(uint64_t nA, uint64_t nB)
{
    uint64_t nProduct = 0;
    for (uint64_t nMask = kXPow0; nMask != 0; nMask >>= 1) {
        if (nA & nMask)
            nProduct ^= nB;
        nB = (nB & 1) ? (nB >> 1) ^ kCrc64Poly : nB >> 1;
    }
    return nProduct;
}

// x^(2^k) modulo the polynomial for k = 0..63: the powers repeat with period 64 at most.
const std::array<uint64_t, 64> &PowerTable()
{
    static const std::array<uint64_t, 64> s_aTable = [] {
        std::array<uint64_t, 64> aTable{};
        uint64_t nPower = kXPow0 >> 1; // x^1
        for (uint64_t &nEntry : aTable) {
            nEntry = nPower;
            nPower = MultModP(nPower, nPower);
        }
        return aTable;
    }();
    return s_aTable;
}

// x^(n * 2^k) modulo the polynomial.
uint64_t XPowModP(uint64_t n, unsigned k)
{
    const std::array<uint64_t, 64> &aTable = PowerTable();
    uint64_t nResult = kXPow0;
    for (; n != 0; n >>= 1, ++k) {
        if (n & 1)
            nResult = MultModP(aTable[k & 63], nResult);
    }
    return nResult;
}

} // namespace

uint64_t Crc64Combine(uint64_t nCrcA, uint64_t nCrcB, uint64_t nLenB)
{
    // Appending nLenB zero bytes to A multiplies its CRC register by x^(8 nLenB);
    // the register's pre- and post-inversion cancel out, so crc(B) is simply added.
    return MultModP(XPowModP(nLenB, 3), nCrcA) ^ nCrcB;
}
