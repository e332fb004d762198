// Deleting a project: its folder under the project root, and its catalogue entry.
#pragma once

#include <map>
#include <string>

// Removes project root + "/" + guid with everything in it. false for a guid
// that is empty or not a single folder name, and when the folder is still
// there afterwards (something in it could not be removed; the project file
// is removed last, so it is kept then).
bool DeleteProjectFolder(const std::string &strProjectRoot, const std::string &strGuid);
// The same for a project of the catalogue (guid -> guid), which loses the
// entry only when the folder is gone; false when the guid is not in the
// catalogue or the folder could not be removed.
bool DeleteProject(std::map<std::string, std::string> &mapCatalogue, const std::string &strProjectRoot,
                   const std::string &strGuid);
