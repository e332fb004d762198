#include "app/crash_handler.h"

#include "app/crash_report.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <execinfo.h>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

CrashSetup g_crashSetup;

namespace
{

// Room for the report itself on top of what the signal frame needs.
constexpr size_t kAltStackSize = 256 * 1024;

struct FatalSignal {
    int nSignal;
    const char *pszName;
};
constexpr FatalSignal kFatalSignals[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},
};

// The thread writing the report; 0 while there is none.
std::atomic<pid_t> g_nReportingThread{0};

// The alternate signal stack of one thread, freed when the thread ends.
class CAltStack
{
public:
    CAltStack()
    {
        void *p = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return;
        stack_t st{};
        st.ss_sp = p;
        st.ss_size = kAltStackSize;
        if (sigaltstack(&st, nullptr) != 0) {
            munmap(p, kAltStackSize);
            return;
        }
        m_pStack = p;
    }
    ~CAltStack()
    {
        if (m_pStack == nullptr)
            return;
        stack_t st{};
        st.ss_flags = SS_DISABLE;
        sigaltstack(&st, nullptr);
        munmap(m_pStack, kAltStackSize);
    }
    CAltStack(const CAltStack &) = delete;
    CAltStack &operator=(const CAltStack &) = delete;

private:
    void *m_pStack = nullptr;
};

[[noreturn]] void ReportAndExit(const CrashCause &cause)
{
    pid_t nExpected = 0;
    if (!g_nReportingThread.compare_exchange_strong(nExpected, cause.nThread)) {
        // A fault inside the report ends the process; another failing
        // thread waits here while the first one writes its report.
        if (nExpected == cause.nThread)
            _exit(1);
        for (;;)
            pause();
    }
    timespec tNow{};
    clock_gettime(CLOCK_REALTIME, &tNow);
    char szName[128];
    CSafeText name(szName, sizeof(szName));
    FormatDumpName(name, tNow.tv_sec, g_crashSetup.nUtcOffset);
    if (!WriteCoreDump(szName, cause.nThread))
        WriteTextReport(szName, cause);
    _exit(1);
}

const char *SignalName(int nSignal)
{
    for (const FatalSignal &s : kFatalSignals)
        if (s.nSignal == nSignal)
            return s.pszName;
    return "signal";
}

// Sent by another process (kill, sigqueue), not raised by a fault of ours.
bool SentFromOutside(const siginfo_t *pInfo)
{
    return pInfo != nullptr && pInfo->si_code <= 0 && pInfo->si_pid != getpid();
}

void OnFatalSignal(int nSignal, siginfo_t *pInfo, void *)
{
    // A second "kill -SEGV" or a watchdog's signal while this thread writes
    // the report breaks nothing: the report goes on and still ends the
    // process. Ending here would lose the report half-written.
    if (SentFromOutside(pInfo) && g_nReportingThread.load() == CrashThreadId())
        return;
    CrashCause cause;
    cause.nSignal = nSignal;
    cause.nCode = pInfo != nullptr ? pInfo->si_code : 0;
    cause.pAddress = pInfo != nullptr ? pInfo->si_addr : nullptr;
    cause.pszReason = SignalName(nSignal);
    cause.nThread = CrashThreadId();
    ReportAndExit(cause);
}

[[noreturn]] void OnTerminate()
{
    CrashCause cause;
    cause.pszReason = "std::terminate";
    cause.nThread = CrashThreadId();
    ReportAndExit(cause);
}

void OnAllocationFailed()
{
    CrashCause cause;
    cause.pszReason = "allocation failed";
    cause.nThread = CrashThreadId();
    ReportAndExit(cause);
}

// gdb as PATH finds it now: the handler cannot search later.
void FindGdb()
{
    g_crashSetup.szGdb[0] = '\0';
    const char *pszPath = getenv("PATH");
    std::string strPath = pszPath != nullptr ? pszPath : "/usr/bin:/bin";
    size_t nStart = 0;
    while (nStart <= strPath.size()) {
        size_t nEnd = strPath.find(':', nStart);
        if (nEnd == std::string::npos)
            nEnd = strPath.size();
        std::string strDir = strPath.substr(nStart, nEnd - nStart);
        std::string strGdb = (strDir.empty() ? std::string(".") : strDir) + "/gdb";
        if (access(strGdb.c_str(), X_OK) == 0 && strGdb.size() < sizeof(g_crashSetup.szGdb)) {
            memcpy(g_crashSetup.szGdb, strGdb.c_str(), strGdb.size() + 1);
            return;
        }
        nStart = nEnd + 1;
    }
}

long LocalUtcOffset()
{
    time_t tNow = time(nullptr);
    tm tLocal{};
    if (localtime_r(&tNow, &tLocal) == nullptr)
        return 0;
    return tLocal.tm_gmtoff;
}

} // namespace

pid_t CrashThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

void PrepareThreadForCrashReport()
{
    thread_local CAltStack altStack;
}

void InstallCrashHandlers()
{
    FindGdb();
    g_crashSetup.nUtcOffset = LocalUtcOffset();
    // backtrace() loads its unwinder on first use, which a handler must not.
    void *pFrame = nullptr;
    backtrace(&pFrame, 1);
    PrepareThreadForCrashReport();

    std::set_terminate(OnTerminate);
    std::set_new_handler(OnAllocationFailed);
    // SA_NODEFER: a fault while the report is written enters the handler
    // again, which then ends the process.
    struct sigaction sa {
    };
    sa.sa_sigaction = OnFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    for (const FatalSignal &s : kFatalSignals)
        sigaction(s.nSignal, &sa, nullptr);
    g_crashSetup.nBacktraceSignal = SIGRTMIN + 5;
    InstallBacktraceAnswer(g_crashSetup.nBacktraceSignal);
}
