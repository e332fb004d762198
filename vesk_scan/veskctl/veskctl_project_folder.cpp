/*
 * Turns a folder named on the command line into an opened project: the path is made absolute and
 * normalised, its parent becomes the root given to CProject, and its last element is the name
 * passed to Open. A path with no last element, such as "/", fails before Open is tried.
 */
#include "veskctl/veskctl_project_folder.h"

#include <cstdio>
#include <filesystem>

std::unique_ptr<CProject> OpenProjectFolder(const std::string &strFolder)
{
    std::filesystem::path tPath = std::filesystem::absolute(strFolder).lexically_normal();
    // "GUID/" normalises to an empty last element.
    if (!tPath.has_filename())
        tPath = tPath.parent_path();
    auto pProject = std::make_unique<CProject>(tPath.parent_path().string());
    if (tPath.filename().empty() || !pProject->Open(tPath.filename().string())) {
        fprintf(stderr, "veskctl: cannot read the project in %s\n", strFolder.c_str());
        return nullptr;
    }
    return pProject;
}
