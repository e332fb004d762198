// Where a project's files lie below the project root (data directory +
// "/project"): one folder per project, named by its guid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::string ProjectFolder(const std::string &strRoot, const std::string &strGuid);
std::string ProjectFilePath(const std::string &strRoot, const std::string &strGuid); // .../project.js
// "location_%02d": 7 gives location_07, 123 gives location_123.
std::string NodeFolderName(int32_t nNodeId);
// root/guid/input/<kind>/location_NN (no trailing '/').
std::string NodeDataFolder(const std::string &strRoot, const std::string &strGuid, const std::string &strKind,
                           int32_t nNodeId);
std::string NodeSummaryFile(const std::string &strRoot, const std::string &strGuid, int32_t nNodeId);
std::string NodeLogFile(const std::string &strRoot, const std::string &strGuid, int32_t nNodeId);
// root/guid/output/location_NN/ and root/guid/output/scene_NN/ (trailing '/').
std::string NodeOutputFolder(const std::string &strRoot, const std::string &strGuid, int32_t nNodeId);
std::string SceneOutputFolder(const std::string &strRoot, const std::string &strGuid, int32_t nSceneId);
// project folder + "/input/device/"
std::string DeviceFolder(const std::string &strProjectFolder);
std::string PreviewPath(const std::string &strRoot, const std::string &strGuid);
std::string ArchiveFolder(const std::string &strRoot, const std::string &strGuid); // trailing '/'

// Input kind folders made on every save.
const std::vector<std::string> &SaveKindFolders();
// Node data folders made when a node is added.
const std::vector<std::string> &NodeKindFolders();
// Node data folders removed with the node ("base" and the outputs stay).
const std::vector<std::string> &RemovedKindFolders();
// Node data folders emptied before a node is scanned again.
const std::vector<std::string> &ClearedKindFolders();
