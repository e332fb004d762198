#include "processing/pack_7z_files.h"

#include "app/async_exec.h"
#include "app/child_process.h"
#include "app/debug_trace.h"
#include "app/external_programs.h"
#include "app/file_utils.h"

#include <cstdio>

namespace
{

// Runs 7z; true when it exited 0. strError names the failure otherwise.
bool Run7z(const std::vector<std::string> &vArgs, std::string &strError)
{
    DebugTrace("%s\n", FormatCommandLine("7z", vArgs).c_str());
    int nExit = -1;
    if (!ShellRunAndWait("7z", vArgs, &nExit)) {
        strError = MissingProgramMessage("7z.exe");
        return false;
    }
    if (nExit != 0) {
        strError = "7z exit code " + std::to_string(nExit);
        return false;
    }
    return true;
}

} // namespace

bool Run7zAdd(const std::string &strArchive, const std::vector<std::string> &vInputs,
              const std::vector<std::string> &vSwitches, std::string &strError)
{
    std::vector<std::string> vArgs = {"a", "-mx=0", strArchive};
    vArgs.insert(vArgs.end(), vInputs.begin(), vInputs.end());
    vArgs.insert(vArgs.end(), vSwitches.begin(), vSwitches.end());
    bool bOk = Run7z(vArgs, strError);
    if (bOk && FileSize(strArchive) == 0) {
        strError = "7z left no archive";
        bOk = false;
    }
    if (!bOk) {
        std::remove(strArchive.c_str());
        DebugTrace("7z failed for %s: %s\n", strArchive.c_str(), strError.c_str());
    }
    return bOk;
}

bool Pack7zFiles(const std::vector<std::string> &vFiles, const std::string &strArchive)
{
    std::string strError;
    return Run7zAdd(strArchive, vFiles, {}, strError);
}

int UnpackDeviceArchives(const std::string &strFolder)
{
    std::unique_ptr<FolderNode> pListing = ListFolder(strFolder, 1);
    if (!pListing)
        return 0;
    int nFailed = 0;
    for (const FolderEntry &tFile : pListing->vFiles) {
        if (tFile.bIsFolder || tFile.strExt != ".vesk")
            continue;
        std::string strError;
        if (!Run7z({"x", tFile.strPath, "-o" + strFolder, "-y"}, strError)) {
            DebugTrace("Unpack %s failed: %s\n", tFile.strPath.c_str(), strError.c_str());
            ++nFailed;
        }
    }
    return nFailed;
}
