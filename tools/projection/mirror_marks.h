// Mirrors the operator marked on the plan. A depth sensor sees through a
// mirror into a room that is not there; what a node sees beyond a marked
// mirror is dropped before its points join the scene.
#pragma once

#include "node_points.h"
#include "scan_match.h"
#include "scene_files.h"

#include <string>
#include <vector>

struct Segment2 {
    Point2 a, b;
};

// "mirror_marks.txt" in the scene folder, written by the console before each
// run: one "x y x2 y2" line per mirror mark in layout pixels of a layout of
// the given size. The pixels are taken back to the scene frame through the
// view of the previous run (the picture the operator marked on).
std::vector<Segment2> LoadMirrorMarks(const std::string &strSceneFolder, const ViewFrame &tPreviousView);

// Marked mirrors and where the scene's nodes see a wall: a line of sight
// crosses the mirror only where the glass is (a wall for the nodes behind it),
// not through a door in the marked stretch.
struct MirrorSet {
    std::vector<Segment2> vMirrors;
    std::vector<int64_t> vWallCells; // sorted, MIRROR_CELL_M squares
    bool Empty() const { return vMirrors.empty(); }
};
constexpr double MIRROR_CELL_M = 0.1;
int64_t MirrorCellKey(const Point2 &p);

// The node's points (node frame, placed at tPose) whose line of sight from the
// node crosses no mirror.
std::vector<Point2> InFrontOfMirrors(const std::vector<Point2> &vPoints, const Pose2 &tPose, const MirrorSet &tMirrors);
void ClipCloudAtMirrors(NodeCloud &tCloud, const Pose2 &tPose, const MirrorSet &tMirrors);
