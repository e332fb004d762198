// Reading a whole file that comes from outside the program (project.js,
// config.js, the registry and LOCAL files, node summaries, map.txt): only a
// regular file is read, and only up to a size no real file of that kind
// reaches, so a FIFO cannot hang the caller and a link to a device file
// cannot exhaust memory.
#pragma once

#include <cstddef>
#include <string>

// Larger than any project.js, config.js or summary file the program meets.
constexpr size_t MAX_TEXT_FILE_BYTES = 64u * 1024 * 1024;

enum class FileReadResult {
    Ok,
    Missing,    // no such file (or a folder on the way is missing)
    Refused,    // not a regular file, or larger than the cap
    ReadFailed, // an I/O error
};

// Reads the file into strText. On anything but Ok, strError (when given)
// holds a line naming the file and the reason, for the caller to report.
FileReadResult ReadRegularFile(const std::string &strPath, std::string &strText, std::string *pstrError = nullptr,
                               size_t nMaxBytes = MAX_TEXT_FILE_BYTES);

// The same, true only for Ok; a refused file is reported on standard error.
bool ReadRegularFileOrWarn(const std::string &strPath, std::string &strText, size_t nMaxBytes = MAX_TEXT_FILE_BYTES);
