// The scene laid out again as a whole: every placed node's pose chosen to
// agree best with all links between overlapping nodes, each link weighted by
// its information and, when it disagrees with the others, less (a link that
// matched the wrong wall must not pull the walk apart).
#pragma once

#include "node_link.h"
#include "scan_match.h"

#include <map>
#include <vector>

// Poses by node id; nAnchor stays where it is, nodes without a used link too.
// Returns the number of nodes moved.
int RefinePoses(std::map<int, Pose2> &mapPoses, const std::vector<NodeLink> &vLinks, int nAnchor);
