/*
 * Writes a file whole by putting its bytes in a staging file with a unique name, then renaming it
 * into place; it also reads files whole. StagingName supplies the staging names that DropFile
 * uses. The staging folder must be on the same file system as the target for the rename to replace
 * the file in one step.
 */
#include "file_drop.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

std::string StagingName(const std::string &strStaging, const std::string &strHint)
{
    // The counter is shared by all threads. Together with the process id, it keeps names distinct
    // across threads and across processes that use one staging folder.
    static std::atomic<unsigned long> s_nCounter{0};
    return strStaging + "/" + std::to_string(getpid()) + "-" + std::to_string(++s_nCounter) + "-" + strHint;
}

bool DropFile(const std::string &strStaging, const std::string &strPath, const std::string &strBytes)
{
    std::error_code ec;
    // A failure here is ignored. The rename below then fails and DropFile reports false.
    fs::create_directories(fs::path(strPath).parent_path(), ec);
    std::string strTemp = StagingName(strStaging, fs::path(strPath).filename().string());
    {
        std::ofstream out(strTemp, std::ios::binary | std::ios::trunc);
        out.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
        out.flush();
        if (!out) {
            fs::remove(strTemp, ec);
            return false;
        }
    }
    fs::rename(strTemp, strPath, ec);
    if (ec) {
        fs::remove(strTemp, ec);
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::string &strPath, std::string &strBytes)
{
    std::ifstream in(strPath, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    strBytes = ss.str();
    return true;
}
