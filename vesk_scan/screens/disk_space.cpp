/*
 * Reads the space of a folder's file system with statvfs and formats the menu's usage line from
 * it. The formatter takes a plain DiskSpace, so any source can feed it.
 */
#include "screens/disk_space.h"

#include <cstdio>
#include <sys/statvfs.h>

std::optional<DiskSpace> StatvfsDiskSpace(const std::string &strPath)
{
    struct statvfs tStat {
    };
    if (strPath.empty() || statvfs(strPath.c_str(), &tStat) != 0 || tStat.f_blocks == 0)
        return std::nullopt;
    DiskSpace tSpace;
    // f_frsize is the unit in which the block counts are given; f_bsize is used when it reads
    // zero.
    tSpace.nBlockSize = tStat.f_frsize != 0 ? tStat.f_frsize : tStat.f_bsize;
    // f_bavail leaves out blocks reserved for the superuser, so "free" is what the console can
    // actually write.
    tSpace.nFreeBlocks = tStat.f_bavail;
    tSpace.nTotalBlocks = tStat.f_blocks;
    return tSpace;
}

std::string FormatDiskUsage(const DiskSpace &tSpace)
{
    // A file system that reports no blocks would divide by zero.
    if (tSpace.nTotalBlocks == 0)
        return std::string();
    const double dFreeGB = static_cast<double>(tSpace.nFreeBlocks) * static_cast<double>(tSpace.nBlockSize) /
                           static_cast<double>(1ULL << 30);
    const double dFreePercent =
        100.0 * static_cast<double>(tSpace.nFreeBlocks) / static_cast<double>(tSpace.nTotalBlocks);
    char szText[96];
    // With 500000 free of 2000000 blocks of 4096 bytes, free space is 1.907 GB and the line reads
    // " 75.00% Used / 1.9GB Free ", without the mark because 1.907 is at least 1.5. The percent
    // sign is passed as an argument.
    std::snprintf(szText, sizeof(szText), " %.2f%s Used / %.1fGB Free ", 100.0 - dFreePercent, "%", dFreeGB);
    std::string strText = szText;
    if (dFreeGB < kDiskWarnFreeGB)
        strText += " <!>";
    return strText;
}
