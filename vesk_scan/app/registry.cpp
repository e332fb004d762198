/*
 * Reads single values from the key=value settings file, loading the whole file again on every
 * call. Both public readers share ReadValue and differ only in whether a miss is reported on
 * standard error.
 */
#include "app/registry.h"

#include "app/debug_trace.h"
#include "app/key_value_store.h"

#include <cstdio>
#include <cstdlib>

std::string RegistryFilePath()
{
    const char *pszFile = getenv("VESK_REGISTRY_FILE");
    if (pszFile != nullptr && *pszFile != '\0')
        return pszFile;
    return "/etc/veskscan/registry.conf";
}

namespace
{

std::string ReadValue(const std::string &strValueName, bool bReportMissing)
{
    std::string strFile = RegistryFilePath();
    CKeyValueStore tStore;
    std::string strValue;
    // A file that cannot be loaded and a name that is absent both give an empty string, so the
    // caller cannot tell an empty stored value from a missing one.
    if (!tStore.Load(strFile) || !tStore.Get(strValueName, strValue)) {
        // Standard output belongs to veskctl's results.
        if (bReportMissing) {
            fprintf(stderr, "Get reg key error:<%s> <%s>\n", strFile.c_str(), strValueName.c_str());
            fflush(stderr);
        }
        return "";
    }
    return strValue;
}

} // namespace

std::string ReadRegistryValue(const std::string &strValueName)
{
    return ReadValue(strValueName, true);
}

std::string ReadOptionalRegistryValue(const std::string &strValueName)
{
    return ReadValue(strValueName, IsTracingOn());
}
