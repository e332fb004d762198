/*
 * Writes one timestamped line per call to standard error. The message is formatted into a local
 * buffer outside the lock, then one function-wide mutex covers the print and flush, so lines from
 * different threads never interleave.
 */
#include "sim_log.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

void SimLog(const char *pszFormat, ...)
{
    static std::mutex s_mutex;
    char szText[2048];
    va_list args;
    va_start(args, pszFormat);
    // vsnprintf cuts off anything past 2047 characters rather than overflowing szText.
    vsnprintf(szText, sizeof(szText), pszFormat, args);
    va_end(args);

    auto tNow = std::chrono::system_clock::now();
    time_t tSeconds = std::chrono::system_clock::to_time_t(tNow);
    long nMillis = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(tNow.time_since_epoch()).count() % 1000);
    struct tm tLocal {
    };
    localtime_r(&tSeconds, &tLocal);

    std::lock_guard<std::mutex> lock(s_mutex);
    fprintf(stderr, "%02d:%02d:%02d.%03ld devsim: %s\n", tLocal.tm_hour, tLocal.tm_min, tLocal.tm_sec, nMillis, szText);
    fflush(stderr);
}
