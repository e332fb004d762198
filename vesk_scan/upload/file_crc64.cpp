/*
 * Computes the CRC-64 of a file with liblzma's lzma_crc64. It feeds 256 KiB blocks and passes each
 * block's result as the next call's start value. Crc64Text writes the checksum as decimal text.
 */
#include "upload/file_crc64.h"

#include <cinttypes>
#include <cstdio>
#include <lzma.h>
#include <memory>
#include <vector>

namespace
{

constexpr size_t kReadBlock = 256 * 1024;

struct FileClose {
    void operator()(FILE *pFile) const { fclose(pFile); }
};

} // namespace

uint64_t FileCrc64(const std::string &strPath)
{
    std::unique_ptr<FILE, FileClose> pFile(fopen(strPath.c_str(), "rb"));
    if (!pFile)
        return 0;
    std::vector<uint8_t> vBuf(kReadBlock);
    uint64_t nCrc = 0;
    size_t nRead = 0;
    while ((nRead = fread(vBuf.data(), 1, vBuf.size(), pFile.get())) > 0)
        nCrc = lzma_crc64(vBuf.data(), nRead, nCrc);
    // A read error gives 0, the same value as a file that cannot be opened.
    return ferror(pFile.get()) ? 0 : nCrc;
}

std::string Crc64Text(uint64_t nCrc)
{
    char szText[24];
    // 24 bytes hold the 20 digits of the largest uint64_t plus the terminator.
    snprintf(szText, sizeof(szText), "%" PRIu64, nCrc);
    return szText;
}
