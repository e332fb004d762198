/*
 * Wraps the 7z program for packing files, extracting device archives and checking what an archive
 * holds. Run7z is the blocking step shared by adding and extracting; it turns a failed start or a
 * nonzero exit into an error text. ListArchiveMembers instead streams "7z l -slt" through a
 * CAsyncExec and collects member blocks. ArchiveHoldsFolder compares those blocks with a walk of
 * the folder. No state is kept between calls.
 */
#include "processing/pack_7z_files.h"

#include "app/async_exec.h"
#include "app/child_process.h"
#include "app/debug_trace.h"
#include "app/external_programs.h"
#include "app/file_utils.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace
{

// Runs 7z; true when it exited 0. strError names the failure otherwise.
bool Run7z(const std::vector<std::string> &vArgs, std::string &strError)
{
    DebugTrace("%s\n", FormatCommandLine("7z", vArgs).c_str());
    int nExit = -1;
    // A false return from ShellRunAndWait is reported as the program being missing, not as an exit
    // code.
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
    // A side name of our own: a leftover of a killed run is simply made anew.
    const std::string strSide = strArchive + ".packing";
    // 7z's add command updates an archive that already exists, so a side file left by a killed run
    // is removed first to keep its old members out of the new archive.
    std::remove(strSide.c_str());
    std::vector<std::string> vArgs = {"a", "-t7z", "-mx=0", strSide};
    vArgs.insert(vArgs.end(), vInputs.begin(), vInputs.end());
    vArgs.insert(vArgs.end(), vSwitches.begin(), vSwitches.end());
    bool bOk = Run7z(vArgs, strError);
    // An exit code of 0 with an empty side file is still counted as a failure.
    if (bOk && FileSize(strSide) == 0) {
        strError = "7z left no archive";
        bOk = false;
    }
    // The rename replaces any existing archive of that name in one step, so readers see either the
    // old archive or the complete new one.
    if (bOk && std::rename(strSide.c_str(), strArchive.c_str()) != 0) {
        strError = "the archive could not be renamed into place";
        bOk = false;
    }
    if (!bOk) {
        std::remove(strSide.c_str());
        // On failure the real archive is removed too, so an older archive never stays behind after
        // a reported failure.
        std::remove(strArchive.c_str());
        DebugTrace("7z failed for %s: %s\n", strArchive.c_str(), strError.c_str());
    }
    return bOk;
}

bool ListArchiveMembers(const std::string &strArchive, std::map<std::string, FileStamp> &mMembers)
{
    mMembers.clear();
    std::string strPath;
    FileStamp tStamp;
    bool bFolder = false;
    // Each member is a block of "Name = value" lines ending in a blank line;
    // folders carry attribute D. Only the headers are read.
    auto fnEndBlock = [&] {
        if (!strPath.empty() && !bFolder)
            mMembers[strPath] = tStamp;
        strPath.clear();
        tStamp = FileStamp();
        bFolder = false;
    };
    CAsyncExec exec;
    if (!exec.Execute("7z", {"l", "-slt", "-ba", strArchive}))
        return false;
    // Output lines are parsed as they arrive, with a 60-second limit on the listing.
    exec.Wait(
        60000,
        [&](const std::string &strLine, int, void *) {
            // rfind with position 0 works as a prefix test, so only lines that start with the key
            // are matched.
            if (strLine.rfind("Path = ", 0) == 0) {
                fnEndBlock();
                strPath = strLine.substr(7);
            } else if (strLine.rfind("Size = ", 0) == 0) {
                tStamp.nSize = std::strtoll(strLine.c_str() + 7, nullptr, 10);
            } else if (strLine.rfind("CRC = ", 0) == 0) {
                tStamp.strCrc = strLine.substr(6);
            } else if (strLine.rfind("Attributes = D", 0) == 0) {
                bFolder = true;
            }
            return true;
        },
        nullptr);
    // The final block has no following "Path = " line, so it is stored here.
    fnEndBlock();
    exec.Terminate();
    // Success depends only on the exit code; members parsed before a failing exit stay in the map.
    return exec.GetExitCode() == 0;
}

bool ArchiveHoldsFolder(const std::string &strArchive, const std::string &strFolder, bool bSkip7z)
{
    namespace fs = std::filesystem;
    std::map<std::string, uintmax_t> mWanted;
    const fs::path tFolder(strFolder);
    const std::string strTop = tFolder.filename().string();
    std::error_code ec;
    // An error from the iterator, is_regular_file, relative or file_size sets ec, which ends the
    // walk. The check after the loop then turns it into false.
    for (fs::recursive_directory_iterator it(tFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || (bSkip7z && it->path().extension() == ".7z"))
            continue;
        // The key repeats how 7z names a packed folder: a file sub/a.bin below the folder
        // "node_01" becomes "node_01/sub/a.bin".
        mWanted[strTop + "/" + fs::relative(it->path(), tFolder, ec).string()] = it->file_size(ec);
    }
    if (ec)
        return false;
    std::map<std::string, FileStamp> mMembers;
    if (!ListArchiveMembers(strArchive, mMembers))
        return false;
    std::map<std::string, uintmax_t> mHeld;
    // Only names and sizes are compared; the CRCs are ignored. Map equality means one extra
    // member, one missing member or one size difference makes the result false.
    for (const auto &[strName, tStamp] : mMembers)
        mHeld[strName] = static_cast<uintmax_t>(tStamp.nSize);
    return mHeld == mWanted;
}

bool Pack7zFiles(const std::vector<std::string> &vFiles, const std::string &strArchive)
{
    std::string strError;
    return Run7zAdd(strArchive, vFiles, {}, strError);
}

int UnpackDeviceArchives(const std::string &strFolder)
{
    std::unique_ptr<FolderNode> pListing = ListFolder(strFolder, 1);
    // A folder that cannot be listed counts as zero failures.
    if (!pListing)
        return 0;
    int nFailed = 0;
    for (const FolderEntry &tFile : pListing->vFiles) {
        // Only regular entries with the exact ".vesk" extension are extracted.
        if (tFile.bIsFolder || tFile.strExt != ".vesk")
            continue;
        std::string strError;
        // "-o" takes the folder joined to it without a space, and "-y" answers yes to every
        // prompt, so existing files are overwritten without waiting for input.
        if (!Run7z({"x", tFile.strPath, "-o" + strFolder, "-y"}, strError)) {
            DebugTrace("Unpack %s failed: %s\n", tFile.strPath.c_str(), strError.c_str());
            ++nFailed;
        }
    }
    return nFailed;
}
