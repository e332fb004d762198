/*
 * Builds each path of a project's folder tree by joining strings below root/guid, without touching
 * any file. The kind lists are function-local static vectors built on first use, so every call
 * returns the same vector.
 */
#include "project/project_paths.h"

#include <cstdio>

std::string ProjectFolder(const std::string &strRoot, const std::string &strGuid)
{
    // No separator is trimmed, so a root ending in '/' gives a doubled slash.
    return strRoot + "/" + strGuid;
}

std::string ProjectFilePath(const std::string &strRoot, const std::string &strGuid)
{
    return ProjectFolder(strRoot, strGuid) + "/project.js";
}

std::string NodeFolderName(int32_t nNodeId)
{
    char szName[32];
    // %02d pads only to two digits; a negative id gives location_-1.
    snprintf(szName, sizeof(szName), "location_%02d", nNodeId);
    return szName;
}

std::string NodeDataFolder(const std::string &strRoot, const std::string &strGuid, const std::string &strKind,
                           int32_t nNodeId)
{
    return ProjectFolder(strRoot, strGuid) + "/input/" + strKind + "/" + NodeFolderName(nNodeId);
}

std::string NodeSummaryFile(const std::string &strRoot, const std::string &strGuid, int32_t nNodeId)
{
    // The summary lies beside the node's base folder, not inside it:
    // .../input/base/location_07.js.
    return NodeDataFolder(strRoot, strGuid, "base", nNodeId) + ".js";
}

std::string NodeLogFile(const std::string &strRoot, const std::string &strGuid, int32_t nNodeId)
{
    return NodeDataFolder(strRoot, strGuid, "base", nNodeId) + ".log";
}

std::string NodeOutputFolder(const std::string &strRoot, const std::string &strGuid, int32_t nNodeId)
{
    return ProjectFolder(strRoot, strGuid) + "/output/" + NodeFolderName(nNodeId) + "/";
}

std::string SceneOutputFolder(const std::string &strRoot, const std::string &strGuid, int32_t nSceneId)
{
    char szName[32];
    // Padded like node folders: scene 3 gives scene_03.
    snprintf(szName, sizeof(szName), "scene_%02d", nSceneId);
    return ProjectFolder(strRoot, strGuid) + "/output/" + szName + "/";
}

std::string DeviceFolder(const std::string &strProjectFolder)
{
    return strProjectFolder + "/input/device/";
}

std::string PreviewPath(const std::string &strRoot, const std::string &strGuid)
{
    return ProjectFolder(strRoot, strGuid) + "/output/preview.jpg";
}

std::string ArchiveFolder(const std::string &strRoot, const std::string &strGuid)
{
    return ProjectFolder(strRoot, strGuid) + "/zipdata/";
}

const std::vector<std::string> &SaveKindFolders()
{
    // Unlike NodeKindFolders, this list also holds "device", and its order differs.
    static const std::vector<std::string> s_v = {"align",  "color", "color2", "color_enfused", "depth", "depth2",
                                                 "depth3", "ir",    "device", "base",          "log"};
    return s_v;
}

const std::vector<std::string> &NodeKindFolders()
{
    static const std::vector<std::string> s_v = {"align",  "color_enfused", "color", "color2", "depth",
                                                 "depth2", "depth3",        "ir",    "base",   "log"};
    return s_v;
}

const std::vector<std::string> &RemovedKindFolders()
{
    // NodeKindFolders without "base".
    static const std::vector<std::string> s_v = {"align",  "color_enfused", "color", "color2", "depth",
                                                 "depth2", "depth3",        "ir",    "log"};
    return s_v;
}

const std::vector<std::string> &ClearedKindFolders()
{
    // Only these five are emptied for a rescan; ir, color_enfused, base and log keep their files.
    static const std::vector<std::string> s_v = {"align", "depth", "color", "depth2", "color2"};
    return s_v;
}
