// The archives packing makes of a project: per node one of each data kind,
// then base.7z.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CProject;

// The archive paths packing of the node (-1: every node) hands on when all
// goes well, base.7z last.
std::vector<std::string> ProjectArchivePaths(const CProject &project, int32_t nNodeId);
