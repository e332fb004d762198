// One image position of a scan: renders its pictures from the node's pose and
// puts every file the device keeps for it into the node folder.
#pragma once

#include "capture_plan.h"
#include "node_files.h"
#include "scene_renderer.h"

#include <string>

struct CaptureSettings {
    int nColorWidth = 1280, nColorHeight = 1024;
    int nDepthWidth = 320, nDepthHeight = 240;
    bool bColor3 = false;
    int nMaxDynamicFrames = 32;
    std::string strStaging;
    DepthEffects tEffects; // sensor noise and outliers of the depth camera
    int nNode = 0;         // with (h, v), which part of the seed's stream an image gets
};

// Exposure factors of "_color.jpg", "_color_2.jpg", "_color_3.jpg".
constexpr double EXPOSURES[3] = {1.0, 0.4, 2.5};

// Writes the position's files; strWords gets the kind words of the
// notification ("color depth align ..."). False with a reason when a file
// could not be made.
bool CapturePositionFiles(const CVirtualScene &tScene, const NodePose &tPose, const SweepPlan &tSweep,
                          const CapturePosition &tPos, const CaptureSettings &tSettings, CNodeFiles &tFiles,
                          std::string &strWords, std::string &strError);

// The stream of the seed that the depth image of a position draws from.
uint64_t DepthStream(int nNode, int h, int v);

// "h<h>_v<v>", the stem of every file of a position.
std::string PositionStem(int h, int v);
