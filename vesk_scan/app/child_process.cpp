/*
 * Starts programs with posix_spawn rather than a shell. The program is looked up in the PATH of
 * the child's own environment, string vectors become the null-ended pointer arrays posix_spawn
 * takes, and standard input, output and error go to the given descriptors or to /dev/null. The
 * environment is copied under EnvironmentMutex so the copy cannot race a setenv. After the start,
 * the child is watched through a pidfd or by peeking at its exit with waitid, which leaves it
 * unreaped.
 */
#include "app/child_process.h"

#include "app/env_lock.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// An empty argument, or one with a blank, tab or quote, is wrapped in double quotes, with '"' and
// '\' escaped: a "b" becomes "a \"b\"". Backslashes in unquoted arguments pass unchanged.
std::string FormatCommandLine(const std::string &strProgram, const std::vector<std::string> &vArgs)
{
    std::string strLine = strProgram;
    for (const std::string &strArg : vArgs) {
        strLine += ' ';
        if (!strArg.empty() && strArg.find_first_of(" \t\"'") == std::string::npos) {
            strLine += strArg;
            continue;
        }
        strLine += '"';
        for (char c : strArg) {
            if (c == '"' || c == '\\')
                strLine += '\\';
            strLine += c;
        }
        strLine += '"';
    }
    return strLine;
}

// An empty PATH entry stands for the current directory, so an empty strPath still tries "./" +
// strProgram once.
std::string ResolveProgram(const std::string &strProgram, const std::string &strPath)
{
    if (strProgram.empty())
        return "";
    if (strProgram.find('/') != std::string::npos)
        return access(strProgram.c_str(), X_OK) == 0 ? strProgram : "";
    size_t nStart = 0;
    while (nStart <= strPath.size()) {
        size_t nEnd = strPath.find(':', nStart);
        if (nEnd == std::string::npos)
            nEnd = strPath.size();
        std::string strDir = strPath.substr(nStart, nEnd - nStart);
        std::string strCandidate = (strDir.empty() ? std::string(".") : strDir) + "/" + strProgram;
        if (access(strCandidate.c_str(), X_OK) == 0)
            return strCandidate;
        nStart = nEnd + 1;
    }
    return "";
}

// Each addition is matched by its "NAME=" prefix: PATH=/bin plus "/opt" gives PATH=/bin:/opt,
// while an existing empty value takes the addition without a ':'.
std::vector<std::string> EnvironmentWithAdditions(const std::map<std::string, std::string> &mapAdditions)
{
    std::vector<std::string> vEnv;
    {
        std::lock_guard lock(EnvironmentMutex());
        for (char **pp = environ; pp != nullptr && *pp != nullptr; ++pp)
            vEnv.emplace_back(*pp);
    }
    for (const auto &[strName, strValue] : mapAdditions) {
        std::string strPrefix = strName + "=";
        auto it = vEnv.begin();
        while (it != vEnv.end() && it->compare(0, strPrefix.size(), strPrefix) != 0)
            ++it;
        if (it == vEnv.end())
            vEnv.push_back(strPrefix + strValue);
        else if (it->size() == strPrefix.size())
            *it += strValue;
        else
            *it += ":" + strValue;
    }
    return vEnv;
}

namespace
{

std::string EnvValue(const std::vector<std::string> &vEnv, const char *pszName)
{
    std::string strPrefix = std::string(pszName) + "=";
    for (const std::string &strEntry : vEnv) {
        if (strEntry.compare(0, strPrefix.size(), strPrefix) == 0)
            return strEntry.substr(strPrefix.size());
    }
    return "";
}

// The pointers point into vTexts' own buffers and stay valid only while vTexts lives unchanged,
// which is why SpawnChild keeps its vectors alive across posix_spawn.
std::vector<char *> PointerArray(std::vector<std::string> &vTexts)
{
    std::vector<char *> vPointers;
    for (std::string &str : vTexts)
        vPointers.push_back(str.data());
    vPointers.push_back(nullptr);
    return vPointers;
}

class CSpawnSetup
{
public:
    CSpawnSetup()
    {
        posix_spawn_file_actions_init(&m_actions);
        posix_spawnattr_init(&m_attr);
    }
    ~CSpawnSetup()
    {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attr);
    }
    CSpawnSetup(const CSpawnSetup &) = delete;
    CSpawnSetup &operator=(const CSpawnSetup &) = delete;

    void Streams(int fdStdin, int fdStdout)
    {
        if (fdStdin >= 0)
            posix_spawn_file_actions_adddup2(&m_actions, fdStdin, 0);
        else
            posix_spawn_file_actions_addopen(&m_actions, 0, "/dev/null", O_RDONLY, 0);
        if (fdStdout >= 0) {
            // File actions run in order: descriptor 1 is set first, then copied to 2, so standard
            // error always shares standard output.
            posix_spawn_file_actions_adddup2(&m_actions, fdStdout, 1);
            posix_spawn_file_actions_adddup2(&m_actions, fdStdout, 2);
        } else {
            posix_spawn_file_actions_addopen(&m_actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_adddup2(&m_actions, 1, 2);
        }
        // Nothing else of ours leaks into the child.
        posix_spawn_file_actions_addclosefrom_np(&m_actions, 3);
    }
    // The child starts with no blocked signals and every signal at its default action, whatever
    // this process blocks or ignores; a process group of 0 makes the child the leader of a new
    // group.
    void Attributes(bool bNewGroup)
    {
        sigset_t empty, all;
        sigemptyset(&empty);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&m_attr, &empty);
        posix_spawnattr_setsigdefault(&m_attr, &all);
        short nFlags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (bNewGroup) {
            nFlags |= POSIX_SPAWN_SETPGROUP;
            posix_spawnattr_setpgroup(&m_attr, 0);
        }
        posix_spawnattr_setflags(&m_attr, nFlags);
    }
    const posix_spawn_file_actions_t *Actions() const { return &m_actions; }
    const posix_spawnattr_t *Attr() const { return &m_attr; }

private:
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attr;
};

} // namespace

pid_t SpawnChild(const SpawnSpec &tSpec)
{
    std::string strResolved = ResolveProgram(tSpec.strProgram, EnvValue(tSpec.vEnv, "PATH"));
    if (strResolved.empty()) {
        errno = ENOENT;
        return -1;
    }
    // argv[0] is the name as given, not the resolved path.
    std::vector<std::string> vArgv{tSpec.strProgram};
    vArgv.insert(vArgv.end(), tSpec.vArgs.begin(), tSpec.vArgs.end());
    std::vector<std::string> vEnv = tSpec.vEnv;
    std::vector<char *> vArgPtrs = PointerArray(vArgv);
    std::vector<char *> vEnvPtrs = PointerArray(vEnv);

    CSpawnSetup setup;
    setup.Streams(tSpec.fdStdin, tSpec.fdStdout);
    setup.Attributes(tSpec.bNewGroup);
    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno, so it is copied into errno
    // here.
    int nErr = posix_spawn(&pid, strResolved.c_str(), setup.Actions(), setup.Attr(), vArgPtrs.data(), vEnvPtrs.data());
    if (nErr != 0) {
        errno = nErr;
        return -1;
    }
    return pid;
}

int OpenPidFd(pid_t pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

bool PeekChildExit(pid_t pid, int &nExitCode)
{
    siginfo_t info{};
    // WNOWAIT keeps the child waitable, so a later wait can still reap it and read its status.
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        // Reaped elsewhere: it has ended, with a status nobody can tell now.
        nExitCode = -1;
        return errno == ECHILD;
    }
    // With WNOHANG and no exit yet, waitid succeeds and leaves si_pid zero, which reads as still
    // running.
    if (info.si_pid != pid)
        return false;
    // A child killed by signal 9 gives 137.
    nExitCode = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    return true;
}
