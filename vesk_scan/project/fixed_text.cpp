#include "project/fixed_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

size_t CopyFixedText(char *pszField, size_t nCapacity, std::string_view svText, size_t nMaxBytes)
{
    if (nCapacity == 0)
        return 0;
    // Text ends at an embedded NUL as it would in the C field.
    svText = svText.substr(0, svText.find('\0'));
    size_t n = std::min({svText.size(), nCapacity - 1, nMaxBytes});
    if (n < svText.size()) {
        // Step back over continuation bytes to the start of the cut character.
        while (n > 0 && (static_cast<unsigned char>(svText[n]) & 0xC0) == 0x80)
            --n;
    }
    memcpy(pszField, svText.data(), n);
    pszField[n] = '\0';
    return n;
}
