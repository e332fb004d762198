// Files made by the Windows console hold GBK text; everything in memory is UTF-8.
#pragma once

#include <string>
#include <string_view>

bool IsValidUtf8(std::string_view svText);
// The text itself when it is valid UTF-8, otherwise the text read as GBK and
// converted (bytes that are not GBK either become '?').
std::string TextToUtf8(const std::string &strText);

// The longest prefix of at most nMaxBytes bytes that does not end inside a
// UTF-8 character (fixed-size texts are cut there, never inside a character).
std::string_view Utf8Prefix(std::string_view svText, size_t nMaxBytes);
