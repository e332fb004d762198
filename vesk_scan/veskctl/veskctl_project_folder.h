// A project folder named on the command line, ".../data/project/GUID": the
// console's project root is its parent and the project's id its name.
#pragma once

#include "project/project.h"

#include <memory>
#include <string>

// The opened project; nullptr, with a line on standard error, when the folder
// holds no readable project.
std::unique_ptr<CProject> OpenProjectFolder(const std::string &strFolder);
