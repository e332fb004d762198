/*
 * Reads a file in 1 MiB blocks, feeding each to zlib's crc32_z while summing the bytes read, then
 * stores the size and the CRC as eight upper-case hexadecimal digits. A read error returns false
 * and leaves tStamp unchanged.
 */
#include "app/file_crc32.h"

#include "app/unique_fd.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

std::string Crc32Text(uint32_t nCrc)
{
    char szText[16];
    snprintf(szText, sizeof(szText), "%08X", nCrc);
    return szText;
}

bool StampFile(const std::string &strPath, FileStamp &tStamp)
{
    CUniqueFd fd(open(strPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid())
        return false;
    std::vector<unsigned char> vBuf(1 << 20);
    // A null buffer makes crc32_z return the initial CRC value.
    uLong nCrc = crc32_z(0L, Z_NULL, 0);
    int64_t nSize = 0;
    for (;;) {
        const ssize_t nRead = read(fd.Get(), vBuf.data(), vBuf.size());
        if (nRead < 0)
            return false;
        if (nRead == 0)
            break;
        nCrc = crc32_z(nCrc, vBuf.data(), static_cast<z_size_t>(nRead));
        nSize += nRead;
    }
    tStamp.nSize = nSize;
    tStamp.strCrc = Crc32Text(static_cast<uint32_t>(nCrc));
    return true;
}
