// The files of one scene's projection: the tool's own record of the node
// poses and clouds, and the three files the console reads (map.txt,
// out_thumb_info.txt, out_thumb.png).
#pragma once

#include "node_points.h"
#include "scan_match.h"

#include <map>
#include <string>

struct PlacedNode {
    Pose2 tPose;
    int nParent = -1;
    int nType = 0;
    double dInliers = 1;
    unsigned nFlags = 0; // PLACEMENT_* of placement_check.h
};

using SceneNodes = std::map<int, PlacedNode>; // by node id

// "vesk_scene.txt" in the scene folder; an absent file is an empty scene.
SceneNodes LoadSceneNodes(const std::string &strSceneFolder);
bool SaveSceneNodes(const std::string &strSceneFolder, const SceneNodes &mapNodes);
std::string CloudPath(const std::string &strSceneFolder, int nNodeId);

// Where the top view puts the scene: its centre (scene frame, metres) lands
// on the image centre, at dMmPerPixel millimetres per pixel.
struct ViewFrame {
    double dCenterX = 0, dCenterY = 0;
    double dMmPerPixel = 1;
    int nWidth = 0, nHeight = 0;
};

// "vesk_view.txt": the view of the last picture, so that what the operator
// marks on it can be taken back to the scene frame. Zero size when absent.
ViewFrame LoadView(const std::string &strSceneFolder);
bool SaveView(const std::string &strSceneFolder, const ViewFrame &tView);

// "out_alerts.txt": "id flags" for every flagged node; empty when none is.
bool WriteAlertsFile(const std::string &strPath, const SceneNodes &mapNodes);

// The smallest scale that fits the points (with a small margin) into the image.
ViewFrame FitView(const std::vector<Point2> &vPoints, int nWidth, int nHeight);

// map.txt: "id parent type x y angle inliers" per node, x and y in
// millimetres from the image centre (y up), angle in degrees.
bool WriteMapFile(const std::string &strPath, const SceneNodes &mapNodes, const ViewFrame &tView);
// out_thumb_info.txt: the scale (millimetres per layout pixel) on the first line.
bool WriteInfoFile(const std::string &strPath, const ViewFrame &tView);
// Writes through a temporary file in the same folder.
bool WriteTextAtomically(const std::string &strPath, const std::string &strText);
