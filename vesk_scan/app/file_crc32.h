// CRC-32 of a whole file, in the form 7z lists for an archive's members, so
// that a file and its packed copy can be compared without unpacking.
#pragma once

#include <cstdint>
#include <string>

struct FileStamp {
    int64_t nSize = -1;
    std::string strCrc; // eight upper-case hexadecimal digits
    bool operator==(const FileStamp &o) const { return nSize == o.nSize && strCrc == o.strCrc; }
    bool operator!=(const FileStamp &o) const { return !(*this == o); }
};

// false when the file cannot be read.
bool StampFile(const std::string &strPath, FileStamp &tStamp);

std::string Crc32Text(uint32_t nCrc);
