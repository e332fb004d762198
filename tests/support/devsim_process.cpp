/*
 * Runs the device simulator as a child process and tracks it by pid. Start forks, sends the
 * child's output to devsim.log under the root, and execs the simulator with the address, ports and
 * a ports file. It then polls that file until it names all three ports. Running reaps the child
 * without blocking and records its exit status. Stop sends SIGTERM and falls back to SIGKILL after
 * the timeout, and the destructor calls Stop.
 */
#include "devsim_process.h"

#include "temp_dir.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Without VESK_RUNTIME_DIR, the simulator is looked for beside this executable. readlink does not
// terminate the string, so its length n is used. If readlink fails, "./x" is cut at its last '/'
// to ".", giving "./vesk-devsim".
std::string DevsimProgram()
{
    const char *pszDir = getenv("VESK_RUNTIME_DIR");
    if (pszDir && *pszDir)
        return std::string(pszDir) + "/vesk-devsim";
    // Test programs live in the runtime folder too.
    char szSelf[4096];
    ssize_t n = readlink("/proc/self/exe", szSelf, sizeof(szSelf) - 1);
    std::string strSelf = n > 0 ? std::string(szSelf, static_cast<size_t>(n)) : "./x";
    return strSelf.substr(0, strSelf.rfind('/')) + "/vesk-devsim";
}

DevsimProcess::~DevsimProcess()
{
    Stop();
}

bool DevsimProcess::Start(const std::string &strRoot, const std::vector<std::string> &vExtraArgs,
                          const DevsimPorts &tPorts, int nTimeoutMs)
{
    m_strRoot = strRoot;
    m_tPorts = tPorts;
    const std::string strPortsFile = strRoot + "/devsim.ports";
    // A ports file left by an earlier run is removed first, or the poll below could read old ports
    // as this start's.
    unlink(strPortsFile.c_str());
    std::vector<std::string> vArgs = {DevsimProgram(),
                                      "--root",
                                      strRoot,
                                      "--addr",
                                      tPorts.strAddr,
                                      "--scan-port",
                                      std::to_string(tPorts.nScan),
                                      "--system-port",
                                      std::to_string(tPorts.nSystem),
                                      "--sftp-port",
                                      std::to_string(tPorts.nSftp),
                                      "--ports-file",
                                      strPortsFile};
    vArgs.insert(vArgs.end(), vExtraArgs.begin(), vExtraArgs.end());
    std::vector<char *> vArgv;
    for (std::string &s : vArgs)
        vArgv.push_back(s.data());
    vArgv.push_back(nullptr);
    // The log is emptied before the fork because the child opens it with O_APPEND but no O_CREAT,
    // so the file must already exist.
    WriteTextFile(LogPath(), "");
    m_nPid = fork();
    if (m_nPid == 0) {
        int fdLog = open(LogPath().c_str(), O_WRONLY | O_APPEND);
        if (fdLog >= 0) {
            dup2(fdLog, 1);
            dup2(fdLog, 2);
        }
        execv(vArgv[0], vArgv.data());
        dprintf(2, "cannot run %s: %s\n", vArgv[0], strerror(errno));
        // _exit skips the parent's exit handlers and buffers in the child. Status 127 reaches
        // Running as the exit status.
        _exit(127);
    }
    if (m_nPid < 0)
        return false;
    // The simulator writes the file once every port listens (with the ports
    // it took when 0 was asked for): no probing of ports that may not be ours.
    auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    // Polling stops early when the child has already ended, instead of waiting out the whole
    // timeout.
    while (std::chrono::steady_clock::now() < tEnd && Running()) {
        DevsimPorts tTaken = tPorts;
        // All three numbers must parse; a missing or partly written file gives fewer than 3 and
        // polling goes on.
        if (sscanf(ReadTextFile(strPortsFile).c_str(), "ports scan=%d system=%d sftp=%d", &tTaken.nScan,
                   &tTaken.nSystem, &tTaken.nSftp) == 3) {
            m_tPorts = tTaken;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // On timeout or early exit, Stop reaps the child so no zombie is left behind.
    Stop(2000);
    return false;
}

bool DevsimProcess::Running()
{
    if (m_nPid <= 0)
        return false;
    int nStatus = 0;
    // WNOHANG returns 0 while the child lives. A waitpid error or a death by signal records the
    // exit status as -1.
    pid_t n = waitpid(m_nPid, &nStatus, WNOHANG);
    if (n == 0)
        return true;
    m_nExitStatus = (n == m_nPid && WIFEXITED(nStatus)) ? WEXITSTATUS(nStatus) : -1;
    m_nPid = -1;
    return false;
}

bool DevsimProcess::Stop(int nTimeoutMs)
{
    // A child that has already ended counts as stopped well only when it exited with status 0.
    if (!Running())
        return m_nExitStatus == 0;
    kill(m_nPid, SIGTERM);
    auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    while (std::chrono::steady_clock::now() < tEnd) {
        if (!Running())
            return m_nExitStatus == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(m_nPid, SIGKILL);
    // After SIGKILL the blocking waitpid reaps the child, and the exit status is recorded as -1.
    waitpid(m_nPid, nullptr, 0);
    m_nPid = -1;
    m_nExitStatus = -1;
    return false;
}

std::string DevsimProcess::Log() const
{
    return ReadTextFile(LogPath());
}
