/*
 * Removes folders by first renaming them to a unique hidden name beside them and then deleting
 * that copy on a detached thread. A counter of pending removals, guarded by a mutex and paired
 * with a condition variable, lets WaitForBackgroundRemovals block until every thread has finished
 * or the time-out passes.
 */
#include "project/folder_remover.h"

#include "app/debug_trace.h"
#include "app/file_utils.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace
{

struct PendingRemovals {
    std::mutex mutex;
    std::condition_variable cvDone;
    int nPending = 0;
};

// Never destroyed: removal threads may still run while the process exits.
PendingRemovals &Pending()
{
    static PendingRemovals *s_pPending = new PendingRemovals;
    return *s_pPending;
}

std::string HiddenName(const std::string &strFolder)
{
    static std::atomic<unsigned> s_nSequence{0};
    size_t nSlash = strFolder.rfind('/');
    std::string strParent = nSlash == std::string::npos ? "." : strFolder.substr(0, nSlash);
    std::string strName = nSlash == std::string::npos ? strFolder : strFolder.substr(nSlash + 1);
    // The pid and a process-wide sequence keep names distinct: removing "root/7" twice gives
    // "root/.removing-7-<pid>-0" and then "-1".
    return strParent + "/.removing-" + strName + "-" + std::to_string(getpid()) + "-" +
           std::to_string(s_nSequence.fetch_add(1));
}

} // namespace

void RemoveFolderInBackground(const std::string &strFolder)
{
    std::string strVictim = HiddenName(strFolder);
    if (rename(strFolder.c_str(), strVictim.c_str()) != 0) {
        if (errno == ENOENT)
            return;
        DebugTrace("Rename %s failed, removing in place\n", strFolder.c_str());
        // Any rename failure other than a missing folder still removes the folder, under its own
        // name.
        strVictim = strFolder;
    }
    {
        std::lock_guard<std::mutex> lock(Pending().mutex);
        // Counted before the thread starts, so a wait that begins right after this call already
        // sees the removal.
        ++Pending().nPending;
    }
    std::thread([strVictim] {
        DeleteTree(strVictim, true, false);
        std::lock_guard<std::mutex> lock(Pending().mutex);
        --Pending().nPending;
        Pending().cvDone.notify_all();
    }).detach();
}

bool WaitForBackgroundRemovals(int nTimeoutMs)
{
    std::unique_lock<std::mutex> lock(Pending().mutex);
    return Pending().cvDone.wait_for(lock, std::chrono::milliseconds(nTimeoutMs),
                                     [] { return Pending().nPending == 0; });
}
