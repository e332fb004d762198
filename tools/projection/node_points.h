// A node's depth images back-projected into the node's top view: wall points
// (standing height) and floor points, in metres in the node frame.
#pragma once

#include "calibration.h"

#include <string>
#include <vector>

struct Point2 {
    double x = 0, y = 0;
};

struct NodeCloud {
    std::vector<Point2> vWall;
    std::vector<Point2> vFloor;
    std::vector<Point2> vHigh; // walls above furniture height: what the node sees as solid
    int nImages = 0;           // depth images read
};

// Reads every "h<h>_v<v>_depth_0.png" of input/depth/location_NN (or, when
// there are none, "_depth.png" of input/depth2/location_NN) of the project.
// Points are thinned to one per nCellM square; a square needs a few returns to
// count, so that stray returns (which land alone) drop out. false with a
// reason when no depth image could be read.
bool BackProjectNode(const std::string &strProjectFolder, int nNodeId, const CCalibration &calib, double dCellM,
                     NodeCloud &tCloud, std::string &strError);

// One point per cell (the mean of the cell's points), for cells with at least
// nMinPoints points.
std::vector<Point2> ThinPoints(const std::vector<Point2> &vPoints, double dCellM, int nMinPoints = 1);

// The node's cloud kept beside the scene's files, so that later runs need not
// read the depth images again.
bool SaveCloud(const std::string &strPath, const NodeCloud &tCloud);
bool LoadCloud(const std::string &strPath, NodeCloud &tCloud);
