// The pieces of a crash report, shared by the handlers. Everything called
// after a crash is async-signal-safe: no allocation, no locks, no stdio.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

struct CrashCause {
    int nSignal = 0; // 0 for std::terminate and a failed allocation
    int nCode = 0;   // si_code of the signal
    const void *pAddress = nullptr;
    const char *pszReason = "";
    pid_t nThread = 0; // the failing thread
};

// Text appended into a fixed buffer, cut at its end; always terminated.
class CSafeText
{
public:
    CSafeText(char *pBuf, size_t nSize);
    CSafeText &Add(const char *psz);
    // Zero-padded to nWidth digits.
    CSafeText &AddDecimal(long long n, int nWidth = 0);
    CSafeText &AddHex(uintptr_t n);
    const char *Get() const { return m_pBuf; }
    size_t Length() const { return m_nLen; }

private:
    char *m_pBuf;
    size_t m_nSize;
    size_t m_nLen = 0;
};

// "crash_%Y%m%d%H%M%S_20902.dmp" for the given time, nUtcOffset seconds
// ahead of UTC.
void FormatDumpName(CSafeText &out, long long nEpochSeconds, long nUtcOffset);

// What the installation prepares for the handlers.
struct CrashSetup {
    char szGdb[4096] = {}; // empty: no gdb, text reports only
    long nUtcOffset = 0;
    int nBacktraceSignal = 0; // asks another thread for its backtrace
};
extern CrashSetup g_crashSetup;

pid_t CrashThreadId();
// A core image of the process in pszFile, written by gdb from a child
// process; false when none was made.
bool WriteCoreDump(const char *pszFile, pid_t nThread);
// The text report in pszFile.
void WriteTextReport(const char *pszFile, const CrashCause &cause);
// The handler other threads answer the text report's backtrace request with.
void InstallBacktraceAnswer(int nSignal);
