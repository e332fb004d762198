// Devices scanning with "-y" store the first bytes (up to 4096) of each colour
// image permuted; the console restores them only in the copies it shows.
#pragma once

#include <string>

// Permutes the head of a whole file's bytes in place, so that the console's
// restore (even stored bytes backwards form the first half, odd ones backwards
// the second, each XORed with the low byte of the file size) gives them back.
void PermuteImageHead(std::string &strBytes);
