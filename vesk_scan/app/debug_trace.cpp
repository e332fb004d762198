#include "app/debug_trace.h"

#include "app/text_encoding.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr size_t kMaxTrace = 4095;

void WriteTrace(const char *szText)
{
    // The debugger shows every call as a line of its own; on a terminal that
    // needs a line feed. One write per trace keeps threads' lines apart.
    char szLine[kMaxTrace + 2];
    size_t nLen = strnlen(szText, kMaxTrace);
    memcpy(szLine, szText, nLen);
    if (nLen == 0 || szLine[nLen - 1] != '\n')
        szLine[nLen++] = '\n';
    fwrite(szLine, 1, nLen, stderr);
    fflush(stderr);
}

} // namespace

void DebugTrace(const char *pszFormat, ...)
{
    // A few bytes beyond the limit show whether the cut falls inside a character.
    char szText[kMaxTrace + 8];
    va_list args;
    va_start(args, pszFormat);
    int nLen = vsnprintf(szText, sizeof(szText), pszFormat, args);
    va_end(args);
    if (nLen > static_cast<int>(kMaxTrace)) {
        const size_t nHave = std::min(static_cast<size_t>(nLen), sizeof(szText) - 1);
        szText[Utf8Prefix(std::string_view(szText, nHave), kMaxTrace).size()] = '\0';
    }
    WriteTrace(szText);
}

void DebugTraceFn(const char *pszFunction, const char *pszText)
{
    DebugTrace("%s()->%s", pszFunction, pszText);
}

bool IsTracingOn()
{
    const char *pszTrace = getenv("VESK_TRACE");
    return pszTrace != nullptr && *pszTrace != '\0';
}
