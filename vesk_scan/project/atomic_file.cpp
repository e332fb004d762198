/*
 * Replaces a file by writing a uniquely named temporary file beside it, giving it the old file's
 * permissions, flushing and closing it, renaming it over the target and then flushing the folder
 * entry. The temporary name carries the writer's pid. RemoveStaleSideFiles reads that pid back to
 * tell whether a left-behind file belongs to a process that has ended, and names without a pid
 * fall back to an age test. A process-wide hook, stored atomically, lets tests run code between
 * the flush and the rename.
 */
#include "project/atomic_file.h"

#include "app/debug_trace.h"
#include "app/unique_fd.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Loaded once per save, so SetAtomicWriteHook may be called from another thread; nullptr means no
// hook.
std::atomic<AtomicWriteHook> s_pfnHook{nullptr};

std::string FolderOf(const std::string &strPath)
{
    size_t nSlash = strPath.rfind('/');
    if (nSlash == std::string::npos)
        return ".";
    return nSlash == 0 ? "/" : strPath.substr(0, nSlash);
}

// Keeps the permissions of the file being replaced; a new file gets 0644.
mode_t TargetMode(const std::string &strPath)
{
    struct stat st {
    };
    if (stat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    return 0644;
}

// The rename itself is only durable once the folder's entry is on disk.
void SyncFolder(const std::string &strFolder)
{
    CUniqueFd fd(open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Valid())
        fsync(fd.Get());
}

bool WriteTemp(int fd, const std::string &strPath, const void *pData, size_t nSize)
{
    return fchmod(fd, TargetMode(strPath)) == 0 && WriteAll(fd, pData, nSize) && fsync(fd) == 0;
}

} // namespace

bool WriteFileAtomic(const std::string &strPath, const void *pData, size_t nSize)
{
    // mkostemp replaces the trailing six X's in place, so the name is copied into a writable
    // NUL-terminated buffer; for pid 1234 and "p.js" the template is "p.js.tmp-1234-XXXXXX".
    std::string strTemplate = strPath + ".tmp-" + std::to_string(getpid()) + "-XXXXXX";
    std::vector<char> vTemp(strTemplate.begin(), strTemplate.end());
    vTemp.push_back('\0');
    CUniqueFd fd(mkostemp(vTemp.data(), O_CLOEXEC));
    if (!fd.Valid()) {
        DebugTrace("Write %s failed: %s\n", strPath.c_str(), strerror(errno));
        return false;
    }
    bool bOk = WriteTemp(fd.Get(), strPath, pData, nSize);
    // The close result counts too, and the operand order makes the close run even when the write
    // already failed.
    bOk = close(fd.Release()) == 0 && bOk;
    if (bOk) {
        if (AtomicWriteHook pfnHook = s_pfnHook.load())
            pfnHook(vTemp.data());
        bOk = rename(vTemp.data(), strPath.c_str()) == 0;
    }
    if (!bOk) {
        DebugTrace("Write %s failed: %s\n", strPath.c_str(), strerror(errno));
        unlink(vTemp.data());
        return false;
    }
    SyncFolder(FolderOf(strPath));
    return true;
}

bool WriteFileAtomic(const std::string &strPath, const std::string &strData)
{
    return WriteFileAtomic(strPath, strData.data(), strData.size());
}

void SetAtomicWriteHook(AtomicWriteHook pfnHook)
{
    s_pfnHook.store(pfnHook);
}

bool IsWriterGone(long nPid)
{
    // Signal 0 only probes. The writer counts as gone only when the probe fails with ESRCH, so
    // EPERM (alive but not ours) keeps the file, and so does a pid of 0 or below.
    return nPid > 0 && kill(static_cast<pid_t>(nPid), 0) != 0 && errno == ESRCH;
}

int RemoveStaleSideFiles(const std::string &strFolder, const std::string &strName)
{
    const std::string strPrefix = strName + ".tmp-";
    std::unique_ptr<DIR, int (*)(DIR *)> pDir(opendir(strFolder.c_str()), closedir);
    if (!pDir)
        return 0;
    std::vector<std::string> vStale;
    while (dirent *pEntry = readdir(pDir.get())) {
        const std::string strEntry = pEntry->d_name;
        if (strEntry.compare(0, strPrefix.size(), strPrefix) != 0)
            continue;
        const std::string strPath = strFolder + "/" + strEntry;
        struct stat st {
        };
        if (lstat(strPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // "<pid>-XXXXXX" now; a bare "XXXXXX" from before pids were part of the name.
        const char *pszRest = strEntry.c_str() + strPrefix.size();
        char *pEnd = nullptr;
        long nPid = strtol(pszRest, &pEnd, 10);
        const bool bHasPid = pEnd != pszRest && *pEnd == '-';
        // With a pid, the file is stale once that process has ended. Without one, as in
        // "p.js.tmp-Ab12Cd", strtol reads no digits and the file must be more than 60 seconds old.
        if (bHasPid ? IsWriterGone(nPid) : time(nullptr) - st.st_mtime > 60)
            vStale.push_back(strPath);
    }
    // Paths are collected during the scan and unlinked afterwards, so the folder does not change
    // while readdir walks it.
    int nRemoved = 0;
    for (const std::string &strPath : vStale) {
        if (unlink(strPath.c_str()) == 0) {
            DebugTrace("Removed stale %s\n", strPath.c_str());
            ++nRemoved;
        }
    }
    return nRemoved;
}
