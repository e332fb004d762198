// Ending tools by name, limited to the processes this program started.
#include "app/async_exec.h"
#include "app/debug_trace.h"
#include "app/unique_fd.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// A SIGKILLed process is gone within milliseconds unless the kernel holds it
// (a hung file system); then the caller goes on after this long.
constexpr int kGoneLimitMs = 2000;

struct ProcInfo {
    pid_t nParent = 0;
    char cState = '?';
    std::string strComm;
};

// "pid (comm) state ppid ...": comm may hold blanks and parentheses.
bool ReadStat(pid_t pid, ProcInfo &tInfo)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string strStat;
    if (!std::getline(in, strStat))
        return false;
    size_t nOpen = strStat.find('('), nClose = strStat.rfind(')');
    if (nOpen == std::string::npos || nClose == std::string::npos || nClose < nOpen)
        return false;
    tInfo.strComm = strStat.substr(nOpen + 1, nClose - nOpen - 1);
    std::istringstream rest(strStat.substr(nClose + 1));
    return static_cast<bool>(rest >> tInfo.cState >> tInfo.nParent);
}

std::map<pid_t, ProcInfo> AllProcesses()
{
    std::map<pid_t, ProcInfo> mapProcs;
    DIR *pDir = opendir("/proc");
    if (pDir == nullptr)
        return mapProcs;
    while (dirent *pEntry = readdir(pDir)) {
        char *pEnd = nullptr;
        long nPid = strtol(pEntry->d_name, &pEnd, 10);
        ProcInfo tInfo;
        if (nPid > 0 && *pEnd == '\0' && ReadStat(static_cast<pid_t>(nPid), tInfo))
            mapProcs.emplace(static_cast<pid_t>(nPid), tInfo);
    }
    closedir(pDir);
    return mapProcs;
}

std::set<pid_t> Descendants(const std::map<pid_t, ProcInfo> &mapProcs, pid_t nRoot)
{
    std::set<pid_t> setFound{nRoot};
    for (bool bGrew = true; bGrew;) {
        bGrew = false;
        for (const auto &[pid, tInfo] : mapProcs) {
            if (setFound.count(tInfo.nParent) != 0 && setFound.insert(pid).second)
                bGrew = true;
        }
    }
    setFound.erase(nRoot);
    return setFound;
}

// The children of every thread of pid, from the kernel's own list: far
// cheaper than reading every process of the machine. false when the kernel
// keeps no such list.
bool ChildrenOf(pid_t pid, std::vector<pid_t> &vChildren)
{
    const std::string strTasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *pDir = opendir(strTasks.c_str());
    if (pDir == nullptr)
        return false;
    bool bListed = false;
    while (dirent *pEntry = readdir(pDir)) {
        if (pEntry->d_name[0] == '.')
            continue;
        std::ifstream in(strTasks + "/" + pEntry->d_name + "/children");
        bListed = bListed || in.is_open();
        for (pid_t nChild; in >> nChild;)
            vChildren.push_back(nChild);
    }
    closedir(pDir);
    return bListed;
}

// This program's descendants with their status.
std::map<pid_t, ProcInfo> OwnDescendants()
{
    std::map<pid_t, ProcInfo> mapFound;
    std::vector<pid_t> vQueue;
    if (!ChildrenOf(getpid(), vQueue)) {
        const std::map<pid_t, ProcInfo> mapAll = AllProcesses();
        for (pid_t pid : Descendants(mapAll, getpid()))
            mapFound.emplace(pid, mapAll.at(pid));
        return mapFound;
    }
    while (!vQueue.empty()) {
        const pid_t pid = vQueue.back();
        vQueue.pop_back();
        ProcInfo tInfo;
        if (mapFound.count(pid) == 0 && ReadStat(pid, tInfo)) {
            mapFound.emplace(pid, tInfo);
            ChildrenOf(pid, vQueue);
        }
    }
    return mapFound;
}

std::string ExecutableName(pid_t pid)
{
    char szTarget[4096];
    ssize_t nLen = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), szTarget, sizeof(szTarget) - 1);
    if (nLen <= 0)
        return "";
    std::string strExe(szTarget, static_cast<size_t>(nLen));
    return strExe.substr(strExe.rfind('/') + 1);
}

// The executable's file name, or the name it was started under (a script's
// name, where the executable is its interpreter). comm keeps 15 characters.
bool NameMatches(pid_t pid, const ProcInfo &tInfo, const std::string &strName)
{
    return ExecutableName(pid) == strName || tInfo.strComm == strName.substr(0, 15);
}

// What the next start needs is that the killed processes are gone (their
// files closed, their sessions ended), not a fixed pause: wait for exactly
// those, and not at all when none was killed.
void WaitUntilGone(std::vector<CUniqueFd> &vKilled)
{
    const auto tDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGoneLimitMs);
    while (!vKilled.empty()) {
        std::vector<pollfd> vPoll;
        for (const CUniqueFd &fd : vKilled)
            vPoll.push_back({fd.Get(), POLLIN, 0});
        const auto nLeft =
            std::chrono::duration_cast<std::chrono::milliseconds>(tDeadline - std::chrono::steady_clock::now()).count();
        if (nLeft <= 0) {
            DebugTrace("KillByName: %d killed processes still there after %d ms\n", static_cast<int>(vKilled.size()),
                       kGoneLimitMs);
            return;
        }
        if (poll(vPoll.data(), vPoll.size(), static_cast<int>(nLeft)) < 0 && errno != EINTR)
            return;
        for (size_t i = vPoll.size(); i-- > 0;)
            if (vPoll[i].revents != 0)
                vKilled.erase(vKilled.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

} // namespace

int KillByName(const std::string &strName)
{
    std::string strWanted = strName.substr(strName.rfind('/') + 1);
    if (strWanted.size() > 4 && strWanted.compare(strWanted.size() - 4, 4, ".exe") == 0)
        strWanted.resize(strWanted.size() - 4);
    if (strWanted.empty())
        return 0;
    std::vector<CUniqueFd> vKilled;
    int nKilled = 0;
    bool bUnwatched = false;
    for (const auto &[pid, tInfo] : OwnDescendants()) {
        if (tInfo.cState == 'Z' || !NameMatches(pid, tInfo, strWanted))
            continue;
        // The handle pins the process we matched: a pid freed and reused meanwhile is not signalled.
        CUniqueFd fd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
        ProcInfo tAgain;
        if (fd.Valid() &&
            (!ReadStat(pid, tAgain) || tAgain.nParent != tInfo.nParent || !NameMatches(pid, tAgain, strWanted)))
            continue;
        const bool bSent =
            fd.Valid() ? syscall(SYS_pidfd_send_signal, fd.Get(), SIGKILL, nullptr, 0) == 0 : kill(pid, SIGKILL) == 0;
        if (!bSent)
            continue;
        ++nKilled;
        if (fd.Valid())
            vKilled.push_back(std::move(fd));
        else
            bUnwatched = true;
    }
    WaitUntilGone(vKilled);
    if (bUnwatched) // a kernel without pidfds: the old fixed pause
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return nKilled;
}
