#include "app/registry.h"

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

std::string ReadRegistryValue(const std::string &strValueName)
{
    std::string strFile = RegistryFilePath();
    CKeyValueStore tStore;
    std::string strValue;
    if (!tStore.Load(strFile) || !tStore.Get(strValueName, strValue)) {
        printf("Get reg key error:<%s> <%s>\n", strFile.c_str(), strValueName.c_str());
        fflush(stdout);
        return "";
    }
    return strValue;
}
