#include "project/delete_project.h"

#include "app/file_utils.h"

bool DeleteProjectFolder(const std::string &strProjectRoot, const std::string &strGuid)
{
    // An empty guid or one with a separator would reach outside its own folder.
    if (strGuid.empty() || strGuid == "." || strGuid == ".." || strGuid.find_first_of("/\\") != std::string::npos)
        return false;
    const bool bSlash = !strProjectRoot.empty() && strProjectRoot.back() == '/';
    DeleteTree(strProjectRoot + (bSlash ? "" : "/") + strGuid, true, false);
    return true;
}

bool DeleteProject(std::map<std::string, std::string> &mapCatalogue, const std::string &strProjectRoot,
                   const std::string &strGuid)
{
    auto it = mapCatalogue.find(strGuid);
    if (it == mapCatalogue.end() || !DeleteProjectFolder(strProjectRoot, strGuid))
        return false;
    mapCatalogue.erase(it);
    return true;
}
