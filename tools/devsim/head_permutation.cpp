/*
 * Scrambles the head of a file in place: the first half is reversed onto the even positions and
 * the second half onto the odd ones, each byte XORed with the low byte of the whole size. For
 * example, abcde with k = 5 becomes c^k e^k b^k d^k a^k.
 */
#include "head_permutation.h"

#include <algorithm>
#include <cstdint>

void PermuteImageHead(std::string &strBytes)
{
    size_t n = std::min<size_t>(strBytes.size(), 4096);
    uint8_t k = static_cast<uint8_t>(strBytes.size() & 0xFF);
    size_t m = (n + 1) / 2;
    std::string strHead = strBytes.substr(0, n);
    for (size_t j = 0; j < m; ++j)
        strBytes[2 * j] = static_cast<char>(static_cast<uint8_t>(strHead[m - 1 - j]) ^ k);
    for (size_t j = 0; j < n - m; ++j)
        strBytes[2 * j + 1] = static_cast<char>(static_cast<uint8_t>(strHead[n - 1 - j]) ^ k);
}
