// Free and total space of the file system holding a folder, and the scan
// control menu's disk usage text made from them. The source is a function so
// that tests can stand in for a nearly full drive.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct DiskSpace {
    uint64_t nBlockSize = 0;  // bytes
    uint64_t nFreeBlocks = 0; // available to this user
    uint64_t nTotalBlocks = 0;
};

using DiskSpaceSource = std::function<std::optional<DiskSpace>(const std::string &strPath)>;

// statvfs of the folder; none when it cannot be read or reports no blocks.
std::optional<DiskSpace> StatvfsDiskSpace(const std::string &strPath);

// Below this many free gigabytes the line carries the warning mark.
constexpr double kDiskWarnFreeGB = 1.5;

// " %.2f%% Used / %.1fGB Free " (used percent, free GB of 2^30 bytes), with
// " <!>" appended when less than kDiskWarnFreeGB is free; empty when the
// space reports no blocks.
std::string FormatDiskUsage(const DiskSpace &tSpace);
