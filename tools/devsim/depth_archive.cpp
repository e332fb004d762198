/*
 * Builds a 7z archive of depth frames: the frames are written into a work folder under the staging
 * folder, the external 7z program runs there, and the archive is read back into memory. RunQuiet
 * forks, sends the child's standard streams to /dev/null and execs the program FindProgram located
 * on PATH, since execv does not search PATH. FolderGuard deletes the work folder on every return
 * path, after the archive bytes have been read.
 */
#include "depth_archive.h"

#include "file_drop.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

std::string FindProgram(const std::string &strName)
{
    const char *pszPath = getenv("PATH");
    std::string strPath = pszPath ? pszPath : "/usr/bin:/bin";
    size_t nStart = 0;
    // The <= test and the empty-entry rule make an empty element, such as the end of "/usr/bin:",
    // stand for the current folder: that path tries /usr/bin/7z, then ./7z.
    while (nStart <= strPath.size()) {
        size_t nEnd = strPath.find(':', nStart);
        std::string strDir = strPath.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart);
        std::string strCandidate = (strDir.empty() ? "." : strDir) + "/" + strName;
        if (access(strCandidate.c_str(), X_OK) == 0)
            return strCandidate;
        if (nEnd == std::string::npos)
            break;
        nStart = nEnd + 1;
    }
    return "";
}

// Removes a staging folder when the archive step ends, however it ends.
struct FolderGuard {
    std::string strPath;
    ~FolderGuard()
    {
        std::error_code ec;
        fs::remove_all(strPath, ec);
    }
};

} // namespace

bool RunQuiet(const std::vector<std::string> &vArgs, const std::string &strWorkDir)
{
    std::string strProgram = FindProgram(vArgs.at(0));
    if (strProgram.empty())
        return false;
    std::vector<char *> vArgv;
    for (const std::string &s : vArgs)
        vArgv.push_back(const_cast<char *>(s.c_str()));
    vArgv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        int fdNull = open("/dev/null", O_RDWR);
        if (fdNull >= 0) {
            dup2(fdNull, 0);
            dup2(fdNull, 1);
            dup2(fdNull, 2);
        }
        // The program runs only if chdir worked. Any failure exits with 127, which the parent
        // reads as a failure, and _exit skips the copied process's exit handlers.
        if (chdir(strWorkDir.c_str()) == 0)
            execv(strProgram.c_str(), vArgv.data());
        _exit(127);
    }
    int nStatus = 0;
    // Retries when a signal interrupts the wait. A child killed by a signal yields false.
    while (waitpid(pid, &nStatus, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}

bool MakeDepthArchive(const std::string &strStaging, const std::string &strFrameFolder,
                      const std::vector<std::string> &vFramePngs, std::string &strArchive, std::string &strError)
{
    FolderGuard tWork{StagingName(strStaging, "archive")};
    std::error_code ec;
    fs::create_directories(tWork.strPath + "/" + strFrameFolder, ec);
    for (size_t i = 0; i < vFramePngs.size(); ++i) {
        char szName[32];
        // Names are zero-padded to three digits (frame_000.png, frame_001.png, ...), so they sort
        // in order up to 999.
        snprintf(szName, sizeof(szName), "/frame_%03zu.png", i);
        if (!DropFile(strStaging, tWork.strPath + "/" + strFrameFolder + szName, vFramePngs[i])) {
            strError = "cannot write the frames";
            return false;
        }
    }
    if (!RunQuiet({"7z", "a", "-t7z", "-mx=1", "-bd", "-y", "frames.7z", strFrameFolder}, tWork.strPath)) {
        strError = "7z failed (Debian package p7zip-full)";
        return false;
    }
    if (!ReadWholeFile(tWork.strPath + "/frames.7z", strArchive)) {
        strError = "7z left no archive";
        return false;
    }
    return true;
}
