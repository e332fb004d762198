// Where the scanner stands for each node: a path of poses through the virtual
// scene. Node N stands at entry N (counted from 1, wrapping around), so a node
// scanned again stands where it stood before.
#pragma once

#include "camera_model.h"

#include <string>
#include <vector>

// "x,y[,yaw];x,y[,yaw];..." in metres and degrees. False with a reason on bad text.
bool ParseNodePath(const std::string &strText, std::vector<NodePose> &vPath, std::string &strError);

// A walk through the four rooms.
std::vector<NodePose> DefaultNodePath();

NodePose PoseForNode(const std::vector<NodePose> &vPath, int nNode);
