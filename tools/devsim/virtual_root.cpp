/*
 * Maps client paths onto the real root folder. Normalize folds any path to "/a/b" form, dropping
 * "." and empty parts and never climbing above "/" ("a/./b/../../../c" gives "/c"). RealPath and
 * Writable both work only on that form.
 */
#include "virtual_root.h"

#include <sstream>
#include <vector>

std::string CVirtualRoot::Normalize(const std::string &strPath)
{
    std::vector<std::string> vParts;
    std::stringstream ss(strPath);
    std::string strPart;
    while (std::getline(ss, strPart, '/')) {
        if (strPart.empty() || strPart == ".")
            continue;
        if (strPart == "..") {
            if (!vParts.empty())
                vParts.pop_back();
            continue;
        }
        vParts.push_back(strPart);
    }
    std::string strOut;
    for (const std::string &s : vParts)
        strOut += "/" + s;
    return strOut.empty() ? "/" : strOut;
}

std::string CVirtualRoot::RealPath(const std::string &strClientPath) const
{
    std::string strVirtual = Normalize(strClientPath);
    return strVirtual == "/" ? m_strRealRoot : m_strRealRoot + strVirtual;
}

bool CVirtualRoot::Writable(const std::string &strClientPath)
{
    std::string strVirtual = Normalize(strClientPath);
    // Because of the trailing slash, "/upgrade" itself is not writable, only paths inside it;
    // "/upgrade/../etc" normalizes to "/etc" and fails.
    return strVirtual.rfind("/upgrade/", 0) == 0;
}
