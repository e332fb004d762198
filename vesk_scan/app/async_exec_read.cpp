// Following a child's output: lines, answers, markers and the time limit.
#include "app/async_exec.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr size_t kReadSize = 4096;
// A partial line that no output follows for this long is handed on (prompts).
constexpr auto kPromptPause = std::chrono::milliseconds(100);
// Without pidfds the end of a child is noticed by polling this often.
constexpr int kFallbackPollMs = 10;

bool Report(const ExecCallback &callback, const std::string &strText, int nCode, void *pContext)
{
    return !callback || callback(strText, nCode, pContext);
}

} // namespace

bool CAsyncExec::AnswerPrompt(const std::string &strLine, const ExecCallback &callback, void *pContext)
{
    if (!m_fdInWrite.Valid())
        return true;
    for (const auto &[strPrompt, strAnswer] : m_mapAnswers) {
        if (strLine.find(strPrompt) == std::string::npos)
            continue;
        std::string strTyped = strAnswer + "\n";
        if (!WriteAll(m_fdInWrite.Get(), strTyped.data(), strTyped.size()))
            fprintf(stderr, "answer not written:%s\n", strAnswer.c_str());
        if (!Report(callback, strAnswer, 0, pContext)) {
            m_nResult = EXEC_RESULT_STOPPED;
            return false;
        }
        break;
    }
    return true;
}

// false when the line ends the wait.
bool CAsyncExec::HandleLine(const std::string &strLine, const ExecCallback &callback, void *pContext)
{
    if (!AnswerPrompt(strLine, callback, pContext))
        return false;
    Report(callback, strLine, 0, pContext);
    for (const auto &[strMarker, nCode] : m_mapMatchers) {
        if (strLine.find(strMarker) == std::string::npos)
            continue;
        m_nResult = nCode;
        fprintf(stderr, "matched:%s:%s\n", strMarker.c_str(), strLine.c_str());
        if (!Report(callback, strMarker, nCode, pContext)) {
            m_nResult = EXEC_RESULT_STOPPED;
            return false;
        }
        if ((nCode & EXEC_PROGRESS_MARKER) == 0)
            return false;
        m_nResult = EXEC_RESULT_ENDED;
    }
    return true;
}

// Whole lines are handed on; what follows the last line end waits for more.
// A carriage return ends a line too when asked (progress lines redrawn in place).
bool CAsyncExec::HandleChunk(const char *pData, size_t nSize, const ExecCallback &callback, void *pContext)
{
    m_strPending.append(pData, nSize);
    const char *pszEnds = m_bSplitOnCr ? "\r\n" : "\n";
    size_t nStart = 0;
    for (size_t nEnd; (nEnd = m_strPending.find_first_of(pszEnds, nStart)) != std::string::npos; nStart = nEnd + 1) {
        size_t nLen = nEnd - nStart;
        if (nLen > 0 && m_strPending[nEnd - 1] == '\r')
            --nLen;
        if (m_bSplitOnCr && nLen == 0)
            continue;
        if (!HandleLine(m_strPending.substr(nStart, nLen), callback, pContext)) {
            m_strPending.erase(0, nEnd + 1);
            return false;
        }
    }
    m_strPending.erase(0, nStart);
    return true;
}

bool CAsyncExec::FlushPartialLine(const ExecCallback &callback, void *pContext)
{
    if (m_strPending.empty())
        return true;
    std::string strLine;
    strLine.swap(m_strPending);
    return HandleLine(strLine, callback, pContext);
}

// Everything the pipe holds now; false when a line ended the wait.
bool CAsyncExec::DrainOutput(const ExecCallback &callback, void *pContext)
{
    char szBuf[kReadSize];
    for (;;) {
        ssize_t nRead = read(m_fdOutRead.Get(), szBuf, sizeof(szBuf));
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead <= 0)
            return true;
        if (!HandleChunk(szBuf, static_cast<size_t>(nRead), callback, pContext))
            return false;
    }
}

// How long to wait for output now: until the time limit, or until a pending
// partial line has waited long enough to count as a prompt.
int CAsyncExec::PollTimeoutMs(Clock::duration tSinceOutput, Clock::duration tLimit) const
{
    auto tWait = tLimit - tSinceOutput;
    if (!m_strPending.empty())
        tWait = std::min<Clock::duration>(tWait, kPromptPause - tSinceOutput);
    int nWaitMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(tWait).count());
    if (!m_fdPid.Valid())
        nWaitMs = std::min(nWaitMs, kFallbackPollMs);
    return std::max(nWaitMs, 0);
}

// One wait for output, the child's end or a stop from another thread;
// reads once when output is there.
CAsyncExec::ReadStep CAsyncExec::ReadOnce(int nWaitMs, const ExecCallback &callback, void *pContext)
{
    pollfd tPoll[3] = {{m_fdOutRead.Get(), POLLIN, 0}, {m_fdStop.Get(), POLLIN, 0}, {m_fdPid.Get(), POLLIN, 0}};
    int nReady = poll(tPoll, 3, nWaitMs);
    if (nReady > 0 && (tPoll[1].revents & POLLIN) != 0) {
        m_nResult = EXEC_RESULT_STOPPED;
        return ReadStep::Stopped;
    }
    if (nReady <= 0 || (tPoll[0].revents & POLLIN) == 0)
        return ReadStep::Quiet;
    char szBuf[kReadSize];
    ssize_t nRead = read(m_fdOutRead.Get(), szBuf, sizeof(szBuf));
    if (nRead <= 0)
        return ReadStep::Quiet;
    if (!HandleChunk(szBuf, static_cast<size_t>(nRead), callback, pContext))
        return ReadStep::Stopped;
    return ReadStep::Output;
}

bool CAsyncExec::ReadOutput(int nTimeLimitMs, const ExecCallback &callback, void *pContext)
{
    if (!m_fdOutRead.Valid()) {
        if (!WaitForChildEnd(nTimeLimitMs))
            m_nResult = EXEC_RESULT_TIMEOUT;
        return true;
    }
    {
        std::lock_guard lock(m_mutex);
        m_reader = std::this_thread::get_id();
        uint64_t nStale = 0; // a stop meant for an earlier wait
        while (m_fdStop.Valid() && read(m_fdStop.Get(), &nStale, sizeof(nStale)) > 0) {
        }
    }
    ReadLoop(nTimeLimitMs, callback, pContext);
    {
        std::lock_guard lock(m_mutex);
        m_reader = std::thread::id();
        ++m_nReadsEnded;
        // Another thread's Terminate left the child to us.
        if (m_bStopAsked)
            TerminateLocked();
    }
    m_cvReader.notify_all();
    return true;
}

void CAsyncExec::ReadLoop(int nTimeLimitMs, const ExecCallback &callback, void *pContext)
{
    // Whole lines left over from an earlier wait come first.
    if (!HandleChunk("", 0, callback, pContext))
        return;
    auto tLastOutput = Clock::now();
    const Clock::duration tLimit = std::chrono::milliseconds(nTimeLimitMs);
    for (;;) {
        // The child's end is checked before reading, so that output it wrote
        // just before ending is never lost: the drain takes all of it.
        if (ChildEnded()) {
            if (DrainOutput(callback, pContext))
                FlushPartialLine(callback, pContext);
            return;
        }
        if (Clock::now() - tLastOutput >= tLimit) {
            m_nResult = EXEC_RESULT_TIMEOUT;
            return;
        }
        ReadStep eStep = ReadOnce(PollTimeoutMs(Clock::now() - tLastOutput, tLimit), callback, pContext);
        if (eStep == ReadStep::Stopped)
            return;
        if (eStep == ReadStep::Output) {
            tLastOutput = Clock::now();
            continue;
        }
        // A prompt ends without a line feed: hand it on once output pauses.
        bool bPaused = Clock::now() - tLastOutput >= kPromptPause;
        if (bPaused && !m_strPending.empty() && !FlushPartialLine(callback, pContext))
            return;
    }
}
