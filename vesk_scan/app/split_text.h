#pragma once

#include <string>
#include <vector>

// Splits at every separator, keeping empty fields: "a,,b" gives three.
std::vector<std::string> SplitText(const std::string &strText, char cSep);
