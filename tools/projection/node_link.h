// A link between two placed nodes: where one stands as the other sees it,
// from their own walls alone (point-to-line ICP, each point weighted by how
// far its node saw it), and how sure that is along each direction. The links
// of all overlapping nodes let the scene be laid out again as a whole, so
// that small errors of each placement do not add up along the walk.
#pragma once

#include "node_points.h"
#include "scan_match.h"

#include <array>
#include <string>
#include <vector>

// A node's walls ready to be matched against: points with the direction
// across the wall there and how noisy the range makes them.
struct LineCloud {
    std::vector<Point2> vPoints; // node frame
    std::vector<Point2> vNormals;
    std::vector<double> vVariance; // of its range noise, m^2
};
LineCloud MakeLineCloud(const std::vector<Point2> &vWall);

struct NodeLink {
    int nTarget = 0, nSource = 0;
    Pose2 tRel; // the source node in the target node's frame
    // Information of (x, y, angle in radians) of tRel: xx xy xa yy ya aa.
    std::array<double, 6> adInfo{};
    int nPairs = 0;     // wall points of the source that found the target's wall
    double dShare = 0;  // of the source's points that face the target
    bool bUsed = false; // overlap enough and agreeing with the placements
};

// Matches the source's walls (node frame) onto the target's, starting at the
// relative pose the placements give.
NodeLink LinkNodes(const LineCloud &tTarget, const std::vector<Point2> &vSourceWall, const Pose2 &tGuess);

// "vesk_links.txt" in the scene folder: the links found so far, so that each
// run matches only the new node's pairs. strKey names what the clouds were
// cut with (the mirror marks); links made with another key are dropped.
std::vector<NodeLink> LoadLinks(const std::string &strSceneFolder, const std::string &strKey);
bool SaveLinks(const std::string &strSceneFolder, const std::string &strKey, const std::vector<NodeLink> &vLinks);
