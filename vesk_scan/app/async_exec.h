// Runs an external program as a child process and follows its output line by
// line: markers end (or mark) the wait with a result code, answers are typed
// into the child when a prompt is seen, a callback sees every line.
#pragma once

#include "app/unique_fd.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

constexpr int EXEC_RESULT_ENDED = 0;   // the child ended (or nothing ended the wait yet)
constexpr int EXEC_RESULT_TIMEOUT = 1; // no output for the time limit
constexpr int EXEC_RESULT_STOPPED = 9; // the callback asked to stop
// A marker code with this bit is reported and the wait goes on.
constexpr int EXEC_PROGRESS_MARKER = 0x08000000;

// (each output line, 0), (an answer just written, 0), (a matched marker, its
// code). false for an answer or a marker stops the wait with result 9.
using ExecCallback = std::function<bool(const std::string &strText, int nCode, void *pContext)>;

class CAsyncExec
{
public:
    CAsyncExec();
    // Ends what is left of the last child's process group and reaps it.
    ~CAsyncExec();
    CAsyncExec(const CAsyncExec &) = delete;
    CAsyncExec &operator=(const CAsyncExec &) = delete;

    // Keys are tested in byte-wise key order; a key already present keeps its value.
    void AddMatcher(const std::string &strText, int nCode);
    void AddAnswer(const std::string &strText, const std::string &strAnswer);
    // The child gets the inherited value + ":" + strValue (our own environment is not changed).
    void AddEnvironment(const std::string &strName, const std::string &strValue);
    void ClearMatchers() { m_mapMatchers.clear(); }
    void ClearAnswers() { m_mapAnswers.clear(); }
    // A lone carriage return ends a line as well (rsync's progress lines).
    void SetSplitOnCarriageReturn(bool bSplit) { m_bSplitOnCr = bSplit; }
    void ClearEnvironment() { m_mapEnv.clear(); }

    // Starts the program (searched in PATH when it has no '/') in a process
    // group of its own. false, with "Execute err:..." on standard output, when
    // it cannot be started.
    bool Execute(const std::string &strProgram, const std::vector<std::string> &vArgs);
    // Follows the output until the child ends, a marker ends the wait, the
    // callback stops it, or nTimeLimitMs pass without output. Always true.
    bool ReadOutput(int nTimeLimitMs, const ExecCallback &callback = nullptr, void *pContext = nullptr);
    // ReadOutput when the output pipe exists; otherwise waits for the child's
    // end and returns false (result 1) when it did not end in time.
    bool Wait(int nTimeLimitMs, const ExecCallback &callback = nullptr, void *pContext = nullptr);
    // Ends the child's process group and forgets the child. Safe from
    // another thread while ReadOutput runs: the group is ended at once, the
    // reading thread's wait ends with result 9 and that thread reaps the
    // child as it leaves; the call waits up to a second for that.
    void Terminate();
    // Ends this program's own processes named like the last program started.
    void KillByName();

    int GetResult() const { return m_nResult; }
    void SetResult(int nResult) { m_nResult = nResult; }
    // The last child's exit code (128 + signal when a signal ended it); -1
    // while it runs or when none ended yet.
    int GetExitCode() const;
    bool IsRunning();
    pid_t GetProcessId() const;
    const std::string &GetProgramName() const { return m_strProgram; }
    const std::string &GetCommandLine() const { return m_strCommandLine; }

private:
    using Clock = std::chrono::steady_clock;
    enum class ReadStep { Quiet, Output, Stopped };
    int PollTimeoutMs(Clock::duration tSinceOutput, Clock::duration tLimit) const;
    ReadStep ReadOnce(int nWaitMs, const ExecCallback &callback, void *pContext);
    bool HandleChunk(const char *pData, size_t nSize, const ExecCallback &callback, void *pContext);
    bool HandleLine(const std::string &strLine, const ExecCallback &callback, void *pContext);
    bool AnswerPrompt(const std::string &strLine, const ExecCallback &callback, void *pContext);
    bool FlushPartialLine(const ExecCallback &callback, void *pContext);
    bool DrainOutput(const ExecCallback &callback, void *pContext);
    bool ChildEnded();
    bool WaitForChildEnd(int nTimeLimitMs);
    // Under m_mutex.
    bool ChildEndedLocked();
    bool WaitForChildEndLocked(int nTimeLimitMs);
    void ReapChildLocked();
    void TerminateLocked();
    void ReadLoop(int nTimeLimitMs, const ExecCallback &callback, void *pContext);

    CUniqueFd m_fdOutRead, m_fdOutWrite, m_fdInRead, m_fdInWrite;
    CUniqueFd m_fdPid;  // readable when the child ends
    CUniqueFd m_fdStop; // eventfd: another thread's Terminate wakes the reader
    // Guards the child's state (pid, descriptor, end) between the reading
    // thread and a thread that terminates.
    mutable std::mutex m_mutex;
    std::condition_variable m_cvReader;
    std::thread::id m_reader;        // the thread inside ReadOutput, if any
    bool m_bStopAsked = false;       // the reader ends the child when it leaves
    unsigned long m_nReadsEnded = 0; // ReadOutput calls that returned
    pid_t m_pid = -1;
    bool m_bEnded = false;
    int m_nExitCode = -1;
    int m_nResult = EXEC_RESULT_ENDED;
    std::string m_strProgram, m_strCommandLine;
    std::string m_strPending; // output after the last line feed
    bool m_bSplitOnCr = false;
    std::map<std::string, int> m_mapMatchers;
    std::map<std::string, std::string> m_mapAnswers;
    std::map<std::string, std::string> m_mapEnv;
};

// Ends (SIGKILL) every process that this program started, directly or through
// its children, whose executable is named exactly strName (a trailing ".exe"
// is ignored), then waits until those processes have ended (at most 2 s; no
// wait when none was found). Returns how many were signalled.
int KillByName(const std::string &strName);

// Runs the program with its output discarded and waits for its end; false
// when it could not be started. The exit code as GetExitCode gives it.
bool ShellRunAndWait(const std::string &strProgram, const std::vector<std::string> &vArgs, int *pnExitCode = nullptr);
