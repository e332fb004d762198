#include "project/fixed_text.h"

#include "app/text_encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

size_t CopyFixedText(char *pszField, size_t nCapacity, std::string_view svText, size_t nMaxBytes)
{
    if (nCapacity == 0)
        return 0;
    // Text ends at an embedded NUL as it would in the C field.
    svText = svText.substr(0, svText.find('\0'));
    size_t n = Utf8Prefix(svText, std::min(nCapacity - 1, nMaxBytes)).size();
    memcpy(pszField, svText.data(), n);
    pszField[n] = '\0';
    return n;
}
