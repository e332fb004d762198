// The text report of a crash, for machines without gdb: the reason, the
// faulting address, a backtrace of every thread that answers and the
// memory map.
#include "app/crash_report.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{

constexpr int kMaxFrames = 128;
// How long AskThread waits for one thread's answer, half a second, before it writes "(no answer)".
constexpr long kAnswerWaitNs = 500L * 1000 * 1000;

// Shared with AnswerBacktrace on other threads. It holds the report's descriptor only while
// WriteOtherThreads runs and -1 otherwise, so a backtrace signal outside that window writes
// nothing.
std::atomic<int> g_fdReport{-1};
// The one thread whose answer is wanted now, or 0 between requests. An answer that arrives after
// its timeout is therefore dropped instead of landing under another thread's heading.
std::atomic<pid_t> g_nAskedThread{0};
std::atomic<bool> g_bAnswered{false};

// Retries after EINTR and continues after short writes; any other error or a zero-byte write ends
// it quietly.
void WriteAll(int fd, const char *pData, size_t nSize)
{
    while (nSize > 0) {
        ssize_t n = write(fd, pData, nSize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        pData += n;
        nSize -= static_cast<size_t>(n);
    }
}

void WriteText(int fd, const CSafeText &text)
{
    WriteAll(fd, text.Get(), text.Length());
}

// backtrace_symbols_fd writes the symbol lines straight to fd, instead of returning allocated
// strings as backtrace_symbols does.
void WriteBacktrace(int fd)
{
    void *frames[kMaxFrames];
    int nFrames = backtrace(frames, kMaxFrames);
    backtrace_symbols_fd(frames, nFrames, fd);
}

// Runs on the thread asked for its backtrace.
void AnswerBacktrace(int, siginfo_t *, void *)
{
    // errno is saved and restored because this handler interrupts whatever the thread was doing,
    // and the writes inside backtrace_symbols_fd can change it.
    int nSavedErrno = errno;
    int fd = g_fdReport.load();
    if (fd >= 0 && g_nAskedThread.load() == CrashThreadId()) {
        WriteBacktrace(fd);
        g_bAnswered.store(true);
    }
    errno = nSavedErrno;
}

void AskThread(int fd, pid_t nThread)
{
    char szLine[96];
    CSafeText line(szLine, sizeof(szLine));
    line.Add("\nThread ").AddDecimal(nThread).Add(":\n");
    WriteText(fd, line);
    // The flag is cleared before the thread ID is published and the signal sent. Otherwise a
    // leftover true from the previous thread could end this wait early.
    g_bAnswered.store(false);
    g_nAskedThread.store(nThread);
    // A zero signal means no answer handler was set up. tgkill can fail, for example, when the
    // thread has ended since /proc was read.
    if (g_crashSetup.nBacktraceSignal == 0 ||
        syscall(SYS_tgkill, getpid(), nThread, g_crashSetup.nBacktraceSignal) != 0) {
        WriteAll(fd, "(cannot be asked)\n", 18);
        return;
    }
    timespec tStart{};
    clock_gettime(CLOCK_MONOTONIC, &tStart);
    for (;;) {
        if (g_bAnswered.load())
            break;
        timespec tNow{};
        clock_gettime(CLOCK_MONOTONIC, &tNow);
        long nElapsed = (tNow.tv_sec - tStart.tv_sec) * 1000000000L + (tNow.tv_nsec - tStart.tv_nsec);
        if (nElapsed > kAnswerWaitNs) {
            WriteAll(fd, "(no answer)\n", 12);
            break;
        }
        timespec tPause{0, 5 * 1000 * 1000};
        nanosleep(&tPause, nullptr);
    }
    g_nAskedThread.store(0);
}

// Every other thread of the process, read from /proc/self/task.
void WriteOtherThreads(int fd, pid_t nSelf)
{
    // A raw getdents64 on a plain descriptor keeps this walk free of allocation.
    int fdTasks = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdTasks < 0)
        return;
    alignas(8) char buf[4096];
    for (;;) {
        long nRead = syscall(SYS_getdents64, fdTasks, buf, sizeof(buf));
        if (nRead <= 0)
            break;
        for (long nPos = 0; nPos < nRead;) {
            auto *pEntry = reinterpret_cast<struct dirent64 *>(buf + nPos);
            nPos += pEntry->d_reclen;
            pid_t nThread = 0;
            const char *p = pEntry->d_name;
            // Names are parsed as decimal thread IDs. "." and ".." stop at a dot and fail the
            // terminator check. The failed thread is skipped, since its backtrace is already
            // written.
            for (; *p >= '0' && *p <= '9'; ++p)
                nThread = nThread * 10 + (*p - '0');
            if (*p == '\0' && nThread > 0 && nThread != nSelf)
                AskThread(fd, nThread);
        }
    }
    close(fdTasks);
}

void CopyFile(int fd, const char *pszPath)
{
    int fdIn = open(pszPath, O_RDONLY | O_CLOEXEC);
    if (fdIn < 0)
        return;
    char buf[4096];
    for (;;) {
        ssize_t n = read(fdIn, buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        WriteAll(fd, buf, static_cast<size_t>(n));
    }
    close(fdIn);
}

} // namespace

void InstallBacktraceAnswer(int nSignal)
{
    struct sigaction sa {
    };
    sa.sa_sigaction = AnswerBacktrace;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(nSignal, &sa, nullptr);
}

void WriteTextReport(const char *pszFile, const CrashCause &cause)
{
    int fd = open(pszFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    char szHead[512];
    CSafeText head(szHead, sizeof(szHead));
    head.Add("VeskOperator crash report\nreason: ").Add(cause.pszReason);
    if (cause.nSignal != 0)
        head.Add(" (signal ").AddDecimal(cause.nSignal).Add(", code ").AddDecimal(cause.nCode).Add(")");
    head.Add("\nfault address: ").AddHex(reinterpret_cast<uintptr_t>(cause.pAddress));
    head.Add("\nprocess: ").AddDecimal(getpid()).Add("\n\nThread ").AddDecimal(cause.nThread).Add(" (failed):\n");
    WriteText(fd, head);
    WriteBacktrace(fd);
    // Published only after the failed thread's own part is written, and withdrawn before the
    // memory map, so the other threads' answers land between these two steps.
    g_fdReport.store(fd);
    WriteOtherThreads(fd, cause.nThread);
    g_fdReport.store(-1);
    WriteAll(fd, "\nMemory map:\n", 13);
    CopyFile(fd, "/proc/self/maps");
    close(fd);
}
