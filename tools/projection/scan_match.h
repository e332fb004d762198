// Registration of a node's top-view points against the scene's points so
// far: a coarse search over rotations and positions around a first guess,
// scored on a smoothed wall map (walls on floor the other side saw free cost),
// then point-to-point ICP from the best few candidates.
#pragma once

#include "node_points.h"

#include <functional>
#include <vector>

struct Pose2 {
    double x = 0, y = 0; // metres in the scene frame
    double dDeg = 0;     // rotation of the node's x axis, counter-clockwise
};

Point2 Apply(const Pose2 &tPose, const Point2 &p);
std::vector<Point2> Transformed(const Pose2 &tPose, const std::vector<Point2> &vPoints);

struct MatchResult {
    Pose2 tPose;
    double dInliers = 0; // share of the node's wall points within 5 cm of the scene's
    double dRmsM = 0;    // of those inliers
    // Share of the node's walls standing on floor the scene saw free: a node
    // put where it cannot be (its walls in the middle of a room the others saw).
    double dConflict = 0;
};

struct MatchSettings {
    double dSearchRadiusM = 6.0; // positions searched around the guess
    double dAngleStepDeg = 3.0;  // rotations searched: the whole turn
};

// The node's wall points that count at a pose (what it saw in a marked
// mirror depends on where it stands); empty function: all of them.
using WallsAtPose = std::function<std::vector<Point2>(const Pose2 &)>;

// Scene points are in the scene frame, node points in the node frame.
MatchResult MatchNode(const std::vector<Point2> &vSceneWall, const std::vector<Point2> &vSceneFloor,
                      const NodeCloud &tNode, const Pose2 &tGuess, const MatchSettings &tSettings = MatchSettings(),
                      const WallsAtPose &fnWalls = WallsAtPose());

// Refines a pose by trimmed point-to-point ICP; the share of inliers and
// their RMS distance come back in the result.
MatchResult RefineIcp(const std::vector<Point2> &vScene, const std::vector<Point2> &vNode, const Pose2 &tStart);
