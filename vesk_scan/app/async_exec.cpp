/*
 * Runs one child at a time, its standard input and output on two pipes made once per object, and
 * notices the child's end through a pidfd when one opens, otherwise by polling. m_mutex guards the
 * pid, pidfd, end flag and exit code shared by the reading thread and a terminating one; the
 * Locked methods expect it held. Execute comes before Wait or ReadOutput. Terminate, also run by
 * the destructor, kills the child's whole process group and reaps it, or leaves the reaping to the
 * reading thread.
 */
#include "app/async_exec.h"

#include "app/child_process.h"
#include "app/debug_trace.h"
#include "app/external_programs.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr size_t kPipeSize = 65536;
// Without pidfds the end of a child is noticed by polling this often.
constexpr int kFallbackPollMs = 10;

bool MakePipe(CUniqueFd &fdRead, CUniqueFd &fdWrite)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    fdRead.Reset(fds[0]);
    fdWrite.Reset(fds[1]);
    // A failed resize is ignored and the pipe keeps its default size.
    fcntl(fds[0], F_SETPIPE_SZ, static_cast<int>(kPipeSize));
    return true;
}

int MsLeft(Clock::time_point tDeadline)
{
    auto nLeft = std::chrono::duration_cast<std::chrono::milliseconds>(tDeadline - Clock::now()).count();
    // A deadline already past reads as 0, which WaitForChildEndLocked takes as time being up.
    return nLeft < 0 ? 0 : static_cast<int>(nLeft);
}

} // namespace

CAsyncExec::CAsyncExec()
{
    // A failure is only reported; Wait then finds m_fdOutRead invalid and waits for the child's
    // end without reading.
    if (!MakePipe(m_fdOutRead, m_fdOutWrite)) {
        fprintf(stderr, "Failed::create stdout PIPE \n");
    } else {
        fcntl(m_fdOutRead.Get(), F_SETFL, O_NONBLOCK);
    }
    if (!MakePipe(m_fdInRead, m_fdInWrite)) {
        fprintf(stderr, "Failed::create stdin PIPE \n");
    } else {
        // An answer is never worth blocking the runner for.
        fcntl(m_fdInWrite.Get(), F_SETFL, O_NONBLOCK);
    }
    // If eventfd fails, m_fdStop stays invalid and Terminate skips the wake-up write.
    m_fdStop.Reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
}

CAsyncExec::~CAsyncExec()
{
    Terminate();
}

void CAsyncExec::AddMatcher(const std::string &strText, int nCode)
{
    m_mapMatchers.emplace(strText, nCode);
}

void CAsyncExec::AddAnswer(const std::string &strText, const std::string &strAnswer)
{
    m_mapAnswers.emplace(strText, strAnswer);
}

void CAsyncExec::AddEnvironment(const std::string &strName, const std::string &strValue)
{
    m_mapEnv.emplace(strName, strValue);
}

bool CAsyncExec::Execute(const std::string &strProgram, const std::vector<std::string> &vArgs)
{
    std::lock_guard lock(m_mutex);
    // A child left from an earlier start could not be reached any more.
    if (m_pid > 0)
        TerminateLocked();
    m_strProgram = strProgram;
    m_strCommandLine = FormatCommandLine(strProgram, vArgs);
    m_nExitCode = -1;
    m_bEnded = false;

    // The child reads from the input pipe's read end and writes to the output pipe's write end.
    SpawnSpec tSpec{strProgram, vArgs, EnvironmentWithAdditions(m_mapEnv), m_fdInRead.Get(), m_fdOutWrite.Get(), true};
    pid_t pid = SpawnChild(tSpec);
    if (pid < 0) {
        // Saved at once, since fprintf may change errno.
        int nErr = errno;
        // Standard error: standard output carries veskctl's results.
        fprintf(stderr, "Execute err:%s:%s\n", strProgram.c_str(), m_strCommandLine.c_str());
        if (nErr == ENOENT)
            fprintf(stderr, "%s\n", MissingProgramMessage(strProgram).c_str());
        return false;
    }
    m_pid = pid;
    // When no pidfd can be opened, waits fall back to sleeping kFallbackPollMs at a time.
    m_fdPid.Reset(OpenPidFd(pid));
    return true;
}

pid_t CAsyncExec::GetProcessId() const
{
    std::lock_guard lock(m_mutex);
    return m_pid;
}

int CAsyncExec::GetExitCode() const
{
    std::lock_guard lock(m_mutex);
    return m_nExitCode;
}

bool CAsyncExec::IsRunning()
{
    std::lock_guard lock(m_mutex);
    return m_pid > 0 && !ChildEndedLocked();
}

bool CAsyncExec::ChildEnded()
{
    std::lock_guard lock(m_mutex);
    return ChildEndedLocked();
}

bool CAsyncExec::ChildEndedLocked()
{
    // No child counts as ended; once seen, the end is kept in m_bEnded.
    if (m_pid <= 0 || m_bEnded)
        return true;
    m_bEnded = PeekChildExit(m_pid, m_nExitCode);
    return m_bEnded;
}

void CAsyncExec::ReapChildLocked()
{
    if (m_pid > 0) {
        int nStatus = 0;
        // waitpid is retried only when a signal interrupted it; any other error ends the loop.
        while (waitpid(m_pid, &nStatus, 0) < 0 && errno == EINTR) {
        }
    }
    m_pid = -1;
    m_fdPid.Reset();
}

bool CAsyncExec::WaitForChildEnd(int nTimeLimitMs)
{
    std::lock_guard lock(m_mutex);
    return WaitForChildEndLocked(nTimeLimitMs);
}

bool CAsyncExec::WaitForChildEndLocked(int nTimeLimitMs)
{
    // With a 500 ms limit and a pidfd, poll sleeps up to the time left and wakes when the child
    // ends; without one, the end is checked at most about 50 times.
    auto tDeadline = Clock::now() + std::chrono::milliseconds(nTimeLimitMs);
    while (!ChildEndedLocked()) {
        int nLeft = MsLeft(tDeadline);
        if (nLeft == 0)
            return false;
        if (m_fdPid.Valid()) {
            pollfd tPoll{m_fdPid.Get(), POLLIN, 0};
            poll(&tPoll, 1, nLeft);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(nLeft, kFallbackPollMs)));
        }
    }
    return true;
}

void CAsyncExec::Terminate()
{
    std::unique_lock lock(m_mutex);
    // Only when another thread is inside ReadOutput; otherwise the child is ended here.
    if (m_reader != std::thread::id() && m_reader != std::this_thread::get_id()) {
        // The reader polls the child's descriptors: end the child and ask the
        // reader to stop; it reaps the child itself as it leaves.
        if (m_pid > 0 && !m_bEnded)
            kill(-m_pid, SIGKILL);
        m_bStopAsked = true;
        uint64_t nOne = 1;
        if (m_fdStop.Valid())
            (void)!write(m_fdStop.Get(), &nOne, sizeof(nOne));
        const unsigned long nRead = m_nReadsEnded;
        // wait_for releases the lock so the reader can finish and bump m_nReadsEnded; after one
        // second this returns anyway.
        m_cvReader.wait_for(lock, std::chrono::seconds(1), [&] { return m_nReadsEnded != nRead; });
        return;
    }
    TerminateLocked();
}

void CAsyncExec::TerminateLocked()
{
    m_bStopAsked = false;
    if (m_pid <= 0)
        return;
    // The group goes too: helpers the child started must not outlive it. The
    // child is not reaped yet, so its pid still names its group.
    bool bWasRunning = !ChildEndedLocked();
    kill(-m_pid, SIGKILL);
    if (bWasRunning && !WaitForChildEndLocked(500)) {
        ::KillByName(m_strProgram);
        DebugTrace("%s()->Kill %s", "CAsyncExec::Terminate", m_strProgram.c_str());
    }
    // The pid and pidfd are forgotten even when the end was not seen.
    if (ChildEndedLocked())
        ReapChildLocked();
    m_pid = -1;
    m_fdPid.Reset();
}

void CAsyncExec::KillByName()
{
    ::KillByName(m_strProgram);
}

bool CAsyncExec::Wait(int nTimeLimitMs, const ExecCallback &callback, void *pContext)
{
    if (m_fdOutRead.Valid())
        return ReadOutput(nTimeLimitMs, callback, pContext);
    // No child was started, so there is nothing to wait for.
    if (GetProcessId() <= 0)
        return true;
    if (!WaitForChildEnd(nTimeLimitMs)) {
        m_nResult = EXEC_RESULT_TIMEOUT;
        return false;
    }
    return true;
}
