// Thumbnails and layout projection of a verified node: runs the projection
// tools on the worker thread and tells the main screen when the scene's
// files are ready (node event 8).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class CAsyncExec;
class CInfoPanelText;
class CProject;
class IScanSessionHost;

// Marker codes of the tools' result lines; both only mark, the run goes on.
constexpr int PROJECTION_RESULT_FAILED = 0x8000006;
constexpr int PROJECTION_RESULT_SUCCESS = 0x8000000;
constexpr int PROJECTION_TIME_LIMIT_MS = 30000;

struct ProjectionSetup {
    CProject &project;
    CInfoPanelText &info;
    IScanSessionHost &host;
    CAsyncExec &exec; // the main screen's runner
    // Client size of the main screen's layout widget.
    std::function<std::pair<int, int>()> fnLayoutSize;
    // Folder of the tools; empty: "projection" below the start directory.
    std::string strToolDir;
};

// Runs projection/vesk_increment for the node, then sends node event 8.
void BuildNodeProjection(const ProjectionSetup &s, const std::string &strGuid, int32_t nNodeId);
// Runs projection/single_fusion for the node alone, then sends node event 8.
void BuildSingleFusion(const ProjectionSetup &s, const std::string &strGuid, int32_t nNodeId);

// "output/scene_NN/mirror_marks.txt": the scene's mirror marks ("x y x2 y2"
// in layout pixels), which the increment tool leaves out of what it sees.
bool WriteMirrorMarks(CProject &project, const std::string &strProjectFolder, int32_t nSceneId);

// The argument lists of the two tools (also shown in the information panel).
std::vector<std::string> IncrementArguments(const std::string &strProjectFolder, int32_t nSceneId, int32_t nNodeId,
                                            int32_t nParentId, int32_t nType, int32_t nHSweep, int32_t nDynamicDepth,
                                            int nWidth, int nHeight);
std::vector<std::string> SingleFusionArguments(const std::string &strProjectFolder, int32_t nNodeId, int32_t nHSweep,
                                               int32_t nDynamicDepth, int nWidth, int nHeight);
