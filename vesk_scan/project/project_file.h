// The project file "project.js": one JSON object describing a project's header,
// scenes, nodes and marks. Written whole at every save; read whole by the full
// loader (opening a project) and header-only by the summary reader (lists).
#pragma once

#include "project/project_types.h"

#include <json/value.h>
#include <map>
#include <string>

struct ProjectContent {
    ProjectInfo tInfo;
    std::map<int32_t, SceneInfo> mapScenes;
    std::map<int32_t, NodeInfo> mapNodes; // ascending id order everywhere
    std::map<int32_t, MarkInfo> mapMarks;
};

// The file's object. The three id lists and their records are only written
// when there is at least one element.
Json::Value ProjectToJson(const ProjectContent &tContent);

// The full loader. false when the file cannot be opened, is not valid JSON or
// is not an object; then tContent is left as it was. Members of another JSON
// type than the file format gives read as absent (see the .cpp).
bool LoadProjectFile(const std::string &strPath, ProjectContent &tContent);
bool ProjectFromJson(const Json::Value &jsRoot, ProjectContent &tContent);

// Header members only, for project lists; pNodeCount (optional) receives the
// length of the node list. false when the file cannot be parsed.
bool ReadProjectSummary(const std::string &strPath, ProjectInfo &tInfo, int32_t *pNodeCount = nullptr);
// The same through the full parser (slower; ReadProjectSummary uses it for text
// its one-pass reader refuses, so both accept the same files).
bool ReadProjectSummaryWhole(const std::string &strPath, ProjectInfo &tInfo, int32_t *pNodeCount = nullptr);
