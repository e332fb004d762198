/*
 * Makes project ids from the local time plus a counter kept in a file, and formats the current
 * local time as text. MakeProjectGuid reads the counter with ReadCounter, adds one, writes it back
 * through WriteFileAtomic and appends it to LocalTimeText's output, all under one function-local
 * mutex.
 */
#include "project/project_guid.h"

#include "app/regular_file.h"
#include "project/atomic_file.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace
{

std::string LocalTimeText(const char *pszFormat)
{
    time_t tNow = time(nullptr);
    struct tm tmNow {
    };
    localtime_r(&tNow, &tmNow);
    char szText[64];
    strftime(szText, sizeof(szText), pszFormat, &tmNow);
    return szText;
}

uint32_t ReadCounter(const std::string &strIdFile)
{
    std::string strBytes;
    // A failed read or fewer than 4 bytes restarts the count at 0, and bytes past the fourth are
    // ignored.
    if (!ReadRegularFileOrWarn(strIdFile, strBytes, 4096) || strBytes.size() < 4)
        return 0;
    const auto *aBytes = reinterpret_cast<const unsigned char *>(strBytes.data());
    return aBytes[0] | (aBytes[1] << 8) | (aBytes[2] << 16) | (static_cast<uint32_t>(aBytes[3]) << 24);
}

} // namespace

std::string NowText()
{
    return LocalTimeText("%Y-%m-%d %H:%M:%S");
}

std::string MakeProjectGuid(const std::string &strIdFile)
{
    static std::mutex s_mutex;
    // Serialises the read, increment and write within the process, so two threads never get the
    // same counter.
    std::lock_guard<std::mutex> lock(s_mutex);
    const size_t nSlash = strIdFile.rfind('/');
    RemoveStaleSideFiles(nSlash == std::string::npos ? "." : strIdFile.substr(0, nSlash),
                         nSlash == std::string::npos ? strIdFile : strIdFile.substr(nSlash + 1));
    // Unsigned arithmetic: a stored 4294967295 wraps to 0.
    uint32_t nCounter = ReadCounter(strIdFile) + 1;
    const unsigned char aBytes[4] = {static_cast<unsigned char>(nCounter), static_cast<unsigned char>(nCounter >> 8),
                                     static_cast<unsigned char>(nCounter >> 16),
                                     static_cast<unsigned char>(nCounter >> 24)};
    WriteFileAtomic(strIdFile, aBytes, sizeof(aBytes));
    char szCounter[16];
    // A counter of 42 gives "-042", and one of 1234 gives "-1234".
    snprintf(szCounter, sizeof(szCounter), "-%03u", nCounter);
    return LocalTimeText("%y%m%d-%H%M") + szCounter;
}
