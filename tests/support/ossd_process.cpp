#include "ossd_process.h"

#include "temp_dir.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <thread>

namespace {

std::string OssdBinary()
{
    const char *pszDir = getenv("VESK_RUNTIME_DIR");
    if (pszDir != nullptr && *pszDir != '\0')
        return std::string(pszDir) + "/vesk-ossd";
    // Tests are built into the runtime folder too.
    std::error_code ec;
    return (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "vesk-ossd").string();
}

} // namespace

OssdProcess::~OssdProcess()
{
    Stop();
}

bool OssdProcess::Start(const std::string &strRoot, const std::vector<std::string> &vKeys,
                        const std::vector<std::string> &vExtraArgs)
{
    Stop();
    m_nPort = FreeLoopbackPort();
    std::error_code ec;
    std::filesystem::create_directories(strRoot, ec);
    m_strLog = std::filesystem::path(strRoot).parent_path().string() + "/ossd-" + std::to_string(m_nPort) + ".log";
    std::vector<std::string> vArgs = {OssdBinary(), "--root", strRoot, "--port", std::to_string(m_nPort)};
    for (const std::string &strKey : vKeys) {
        vArgs.push_back("--key");
        vArgs.push_back(strKey);
    }
    vArgs.insert(vArgs.end(), vExtraArgs.begin(), vExtraArgs.end());
    std::vector<char *> vArgv;
    for (std::string &strArg : vArgs)
        vArgv.push_back(strArg.data());
    vArgv.push_back(nullptr);
    m_nPid = fork();
    if (m_nPid == 0) {
        int nLog = open(m_strLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(nLog, STDERR_FILENO);
        dup2(nLog, STDOUT_FILENO);
        execv(vArgv[0], vArgv.data());
        _exit(127);
    }
    if (m_nPid < 0 || !WaitForTcpPort("127.0.0.1", m_nPort, 5000)) {
        Stop();
        fprintf(stderr, "vesk-ossd did not come up; its log:\n%s\n", Log().c_str());
        return false;
    }
    return true;
}

void OssdProcess::Stop()
{
    if (m_nPid <= 0)
        return;
    kill(m_nPid, SIGTERM);
    int nStatus = 0;
    waitpid(m_nPid, &nStatus, 0);
    m_nPid = -1;
}

std::string OssdProcess::Endpoint() const
{
    return "127.0.0.1:" + std::to_string(m_nPort);
}

std::string OssdProcess::Log() const
{
    return ReadTextFile(m_strLog);
}

int OssdProcess::CountLogLines(const std::string &strNeedle) const
{
    std::istringstream ss(Log());
    std::string strLine;
    int nCount = 0;
    while (std::getline(ss, strLine))
        nCount += strLine.find(strNeedle) != std::string::npos ? 1 : 0;
    return nCount;
}
