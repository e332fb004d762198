#include "project/delete_project.h"

#include "app/file_utils.h"

#include <cerrno>
#include <sys/stat.h>

bool DeleteProjectFolder(const std::string &strProjectRoot, const std::string &strGuid)
{
    // An empty guid or one with a separator would reach outside its own folder.
    if (strGuid.empty() || strGuid == "." || strGuid == ".." || strGuid.find_first_of("/\\") != std::string::npos)
        return false;
    const bool bSlash = !strProjectRoot.empty() && strProjectRoot.back() == '/';
    const std::string strFolder = strProjectRoot + (bSlash ? "" : "/") + strGuid;
    DeleteTree(strFolder, true, false);
    // DeleteTree goes on past what it cannot remove: the folder tells.
    struct stat st {
    };
    return lstat(strFolder.c_str(), &st) != 0 && errno == ENOENT;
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
