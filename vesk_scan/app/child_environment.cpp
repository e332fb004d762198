/*
 * Puts the start directory into PATH and CWRSYNCHOME and fills HOME from the password database, so
 * that child processes inherit them; it also owns the mutex that every reader and writer of the
 * process environment shares.
 */
#include "app/config.h"
#include "app/env_lock.h"

#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <string>
#include <unistd.h>

// A function-local static is built on the first call, so the mutex is ready even when other files
// use it during their own static initialisation.
std::mutex &EnvironmentMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

namespace
{

// Each ':'-separated entry is compared whole: "/opt" does not match "/opt/bin", and an empty
// entry, as in "a::b", compares as empty.
bool PathHasFolder(const std::string &strPath, const std::string &strFolder)
{
    size_t nStart = 0;
    // "<=" lets the entry after the last ':' be checked; at nStart == size that entry is empty,
    // then nStart becomes size + 1 and the loop ends.
    while (nStart <= strPath.size()) {
        size_t nEnd = strPath.find(':', nStart);
        if (nEnd == std::string::npos)
            nEnd = strPath.size();
        if (strPath.compare(nStart, nEnd - nStart, strFolder) == 0)
            return true;
        nStart = nEnd + 1;
    }
    return false;
}

} // namespace

void PrepareChildEnvironment(const std::string &strStartDir)
{
    std::string strDir = strStartDir;
    if (strDir.empty()) {
        char szDir[4096];
        strDir = getcwd(szDir, sizeof(szDir)) != nullptr ? szDir : ".";
    }
    std::lock_guard lock(EnvironmentMutex());
    const char *pszPath = getenv("PATH");
    std::string strPath = pszPath != nullptr ? pszPath : "";
    // Both the worker and the upload thread prepare the environment; the
    // start directory is added once, and the inherited value is kept whole.
    if (!PathHasFolder(strPath, strDir)) {
        strPath = strPath.empty() ? strDir : strPath + ":" + strDir;
        setenv("PATH", strPath.c_str(), 1);
    }
    const char *pszRsyncHome = getenv("CWRSYNCHOME");
    if (pszRsyncHome == nullptr || strDir != pszRsyncHome)
        setenv("CWRSYNCHOME", strDir.c_str(), 1);
    const char *pszHome = getenv("HOME");
    if (pszHome == nullptr || *pszHome == '\0') {
        const passwd *pw = getpwuid(getuid());
        if (pw != nullptr && pw->pw_dir != nullptr)
            setenv("HOME", pw->pw_dir, 1);
    }
}
