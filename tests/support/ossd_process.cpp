/*
 * Runs the object storage simulator as a child process for a test. Start stops any earlier child,
 * then forks and execs the binary with the root, port 0, a port file of its own and one --key per
 * entry. It polls the port file until it holds a positive port, and Endpoint builds the loopback
 * address from that port. The child's output goes to a log file beside the root, which
 * RequestsLogged and CountLogLines scan line by line.
 */
#include "ossd_process.h"

#include "temp_dir.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

std::string OssdBinary()
{
    const char *pszDir = getenv("VESK_RUNTIME_DIR");
    if (pszDir != nullptr && *pszDir != '\0')
        return std::string(pszDir) + "/vesk-ossd";
    // Tests are built into the runtime folder too.
    std::error_code ec;
    // Without VESK_RUNTIME_DIR, the binary is taken from the folder of this executable.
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
    m_nPort = 0;
    std::error_code ec;
    std::filesystem::create_directories(strRoot, ec);
    // The stand-in binds port 0 and names the port it got: no other test can take
    // it between a probe and the bind.
    static int s_nStarts = 0;
    // Port and log files are named by pid and a start counter in the root's parent folder, so no
    // two starts share a file. For example, the second start of pid 4242 writes ossd-4242-2.port.
    std::string strBase = std::filesystem::path(strRoot).parent_path().string() + "/ossd-" + std::to_string(getpid()) +
                          "-" + std::to_string(++s_nStarts);
    m_strLog = strBase + ".log";
    std::string strPortFile = strBase + ".port";
    std::vector<std::string> vArgs = {OssdBinary(), "--root", strRoot, "--port", "0", "--port-file", strPortFile};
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
        // If exec fails the child exits with 127, and the poll below sees it end and stops
        // waiting.
        _exit(127);
    }
    auto tDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polling ends on a positive port, on the child ending, or after 10 s. atoi of a missing or
    // empty file is 0, so polling goes on.
    while (m_nPid > 0 && m_nPort <= 0 && std::chrono::steady_clock::now() < tDeadline) {
        m_nPort = atoi(ReadTextFile(strPortFile).c_str());
        int nStatus = 0;
        if (m_nPort <= 0 && waitpid(m_nPid, &nStatus, WNOHANG) == m_nPid) {
            // waitpid has already reaped the child here, so the pid is cleared and Stop will not
            // signal a reused pid.
            m_nPid = -1; // ended before it listened
            break;
        }
        if (m_nPort <= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (m_nPort <= 0) {
        // Stop then prints the log to stderr, so a failed start shows the simulator's own output.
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
    // The wait blocks with no timeout: Stop returns only once the child has ended after SIGTERM.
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

// A line counts only when it starts with "vesk-ossd: " followed directly by a method and a space.
// "vesk-ossd: PUT /b/k" counts 1, "vesk-ossd: LIST /b" counts 0, and a line can match at most one
// method.
int OssdProcess::RequestsLogged() const
{
    static const char *const kMethods[] = {"GET ", "HEAD ", "PUT ", "POST ", "DELETE "};
    std::istringstream ss(Log());
    std::string strLine;
    int nCount = 0;
    const std::string strTag = "vesk-ossd: ";
    while (std::getline(ss, strLine)) {
        if (strLine.compare(0, strTag.size(), strTag) != 0)
            continue;
        for (const char *pszMethod : kMethods)
            nCount += strLine.compare(strTag.size(), strlen(pszMethod), pszMethod) == 0 ? 1 : 0;
    }
    return nCount;
}

// A line counts once when the needle appears anywhere in it, however many times it appears.
int OssdProcess::CountLogLines(const std::string &strNeedle) const
{
    std::istringstream ss(Log());
    std::string strLine;
    int nCount = 0;
    while (std::getline(ss, strLine))
        nCount += strLine.find(strNeedle) != std::string::npos ? 1 : 0;
    return nCount;
}
