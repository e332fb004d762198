// MD5 of a whole file: raw, 32 hexadecimal characters, or the 16-character short form.
#pragma once

#include <string>

// With bHex false: the 16 raw digest bytes. With bHex true: nLength 32 gives the
// lower-case hexadecimal digest, 16 the hexadecimal of digest bytes 4 to 11; any
// other length fails. Failure (including a file that cannot be opened, reported as
// "fopen %s failed" on standard error) gives an empty string.
std::string FileMd5(const std::string &strPath, int nLength, bool bHex);

// Lower-case hexadecimal of raw bytes.
std::string HexLower(const std::string &strRaw);
