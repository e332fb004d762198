// Nodes of the simulator's house rendered straight into a project folder:
// the depth images a scan would deliver, with the calibration files the
// console copies into every project.
#pragma once

#include "camera_model.h"
#include "depth_effects.h"
#include "virtual_scene.h"

#include <string>
#include <vector>

// Six horizontal stops at three levels, as the Canon template scans.
constexpr int SIM_SWEEPS = 6;

// input/device/ of the project: the simulator's calibration files and
// extrinsics_motor.txt for six sweeps.
bool WriteSimCalibration(const std::string &strProjectFolder);

// input/depth/location_NN/h<h>_v<v>_depth_0.png for every position.
bool RenderSimNode(const std::string &strProjectFolder, int nNodeId, const NodePose &tPose);
// The same in a furnished scene, with the sensor effects the simulator adds.
bool RenderSimNode(const std::string &strProjectFolder, int nNodeId, const NodePose &tPose, const CVirtualScene &tScene,
                   const DepthEffects &tEffects);

// A walk of 20 poses through the four rooms, passing every door.
std::vector<NodePose> SimWalk20();
// That walk and a second round through the rooms at other places and headings.
std::vector<NodePose> SimWalk40();

// The earlier node (index below n) nearest to node n, as the operator's tap
// on the layout would choose it; -1 for the first.
int NearestEarlier(const std::vector<NodePose> &vPath, int n);

// Runs a projection tool with an argument vector; its output lines and exit code.
struct ToolRun {
    int nExit = -1;
    std::vector<std::string> vLines;
    bool Succeeded() const;
};
ToolRun RunTool(const std::string &strProgram, const std::vector<std::string> &vArgs);

// The folder with the built projection tools: VESK_RUNTIME_DIR (or the
// folder of the running program) + "/projection".
std::string ProjectionToolDir();
