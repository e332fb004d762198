// Deleting a project: its folder under the project root, and its catalogue entry.
#pragma once

#include <map>
#include <string>

// Removes project root + "/" + guid with everything in it. false for a guid
// that is empty or not a single folder name.
bool DeleteProjectFolder(const std::string &strProjectRoot, const std::string &strGuid);
// The same for a project of the catalogue (guid -> guid), which loses the
// entry; false when the guid is not in the catalogue.
bool DeleteProject(std::map<std::string, std::string> &mapCatalogue, const std::string &strProjectRoot,
                   const std::string &strGuid);
