/*
 * Writes the client's log lines. Each line is built in a stack buffer: a local timestamp with
 * milliseconds, the kernel thread id and the source name and line, then the printf-style message.
 * The line ends with exactly one newline and is written with a single fwrite to the chosen file,
 * or to standard error.
 */
#include "upload/oss/aos_log.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

namespace
{

constexpr size_t kMaxLogLine = 4090;
// Atomic, so the output can be switched while other threads are logging.
std::atomic<FILE *> g_pLogFile{nullptr};

size_t FormatPrefix(char *pszOut, size_t nSize, const char *pszSource, int nLine)
{
    timeval tNow{};
    gettimeofday(&tNow, nullptr);
    tm tLocal{};
    localtime_r(&tNow.tv_sec, &tLocal);
    int n =
        snprintf(pszOut, nSize, "[%04d-%02d-%02d %02d:%02d:%02d.%03d] %lld %s:%d ", tLocal.tm_year + 1900,
                 tLocal.tm_mon + 1, tLocal.tm_mday, tLocal.tm_hour, tLocal.tm_min, tLocal.tm_sec,
                 static_cast<int>(tNow.tv_usec / 1000), static_cast<long long>(syscall(SYS_gettid)), pszSource, nLine);
    // snprintf reports the length it wanted, so the result is clamped to what actually fits in the
    // buffer.
    return n < 0 ? 0 : (static_cast<size_t>(n) < nSize ? static_cast<size_t>(n) : nSize - 1);
}

} // namespace

void aos_log_format(const char *pszSource, int nLine, const char *pszFormat, ...)
{
    // The message is formatted into at most 4091 bytes (4090 characters plus NUL). The second
    // spare byte leaves room for the newline added after the last character.
    char szLine[kMaxLogLine + 2];
    size_t nLen = FormatPrefix(szLine, kMaxLogLine + 1, pszSource, nLine);
    va_list args;
    va_start(args, pszFormat);
    int n = vsnprintf(szLine + nLen, kMaxLogLine + 1 - nLen, pszFormat, args);
    va_end(args);
    // vsnprintf returns the untruncated length, so the real length is measured instead, capped at
    // 4090.
    if (n > 0)
        nLen = strnlen(szLine, kMaxLogLine);
    // Many callers end their format with "\n"; stripping those makes every line end with exactly
    // one newline.
    while (nLen > 0 && szLine[nLen - 1] == '\n')
        --nLen;
    szLine[nLen++] = '\n';
    FILE *pOut = g_pLogFile.load();
    if (pOut == nullptr)
        pOut = stderr;
    // One write per line keeps the lines of concurrent part threads apart.
    fwrite(szLine, 1, nLen, pOut);
    fflush(pOut);
}

void aos_log_set_output(FILE *pFile)
{
    g_pLogFile.store(pFile);
}
