// Average hash of two pictures: whether they are very similar.
#pragma once

#include <string>

// -1 when a picture cannot be read; otherwise the number of differing bits
// of the two 64-bit average hashes.
int ImageHashDistance(const std::string &strPathA, const std::string &strPathB);

// true when the distance is at most 5 ("very similar"); prints the distance.
bool ImageHashDiff(const std::string &strPathA, const std::string &strPathB);
