#include "project/delete_project.h"

#include "app/file_utils.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr const char *kProjectFile = "project.js";

// The names in the folder, "." and ".." left out.
std::vector<std::string> EntryNames(const std::string &strFolder)
{
    std::vector<std::string> vNames;
    if (DIR *pDir = opendir(strFolder.c_str())) {
        while (const dirent *pEntry = readdir(pDir)) {
            const std::string strName = pEntry->d_name;
            if (strName != "." && strName != "..")
                vNames.push_back(strName);
        }
        closedir(pDir);
    }
    return vNames;
}

} // namespace

bool DeleteProjectFolder(const std::string &strProjectRoot, const std::string &strGuid)
{
    // An empty guid or one with a separator would reach outside its own folder.
    if (strGuid.empty() || strGuid == "." || strGuid == ".." || strGuid.find_first_of("/\\") != std::string::npos)
        return false;
    const bool bSlash = !strProjectRoot.empty() && strProjectRoot.back() == '/';
    const std::string strFolder = strProjectRoot + (bSlash ? "" : "/") + strGuid;
    // The project file goes last: a folder that cannot be removed whole
    // stays a project the list shows and opens, with what is left of it.
    for (const std::string &strName : EntryNames(strFolder)) {
        if (strName == kProjectFile)
            continue;
        const std::string strPath = strFolder + "/" + strName;
        struct stat st {
        };
        if (lstat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            DeleteTree(strPath, true, false);
        else
            unlink(strPath.c_str());
    }
    for (const std::string &strName : EntryNames(strFolder))
        if (strName != kProjectFile)
            return false;
    unlink((strFolder + "/" + kProjectFile).c_str());
    rmdir(strFolder.c_str());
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
