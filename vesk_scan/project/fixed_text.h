// Copying text into the fixed-size fields of the project records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Copies at most nMaxBytes bytes of the text (and never more than nCapacity - 1)
// into the field and terminates it. The text is cut at a UTF-8 character
// boundary, never inside a character. Returns the number of bytes copied.
size_t CopyFixedText(char *pszField, size_t nCapacity, std::string_view svText, size_t nMaxBytes = SIZE_MAX);

template <size_t N> size_t CopyFixedText(char (&szField)[N], std::string_view svText, size_t nMaxBytes = SIZE_MAX)
{
    return CopyFixedText(szField, N, svText, nMaxBytes);
}
