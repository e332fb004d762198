// After a node is placed: is the placement to be trusted? A node whose walls
// hardly match the scene, that stands farther from its nearest point than one
// walk between two scans goes, or that sees a room behind a wall its
// neighbours see as solid (a mirror nobody marked) is flagged. Flagged nodes
// stay on the plan with an alert; the scene built for later nodes leaves out
// those whose pose is in doubt, so that one bad placement does not pull the
// next ones along.
#pragma once

#include "scan_match.h"
#include "scene_files.h"

#include <string>
#include <vector>

constexpr unsigned PLACEMENT_LOW_MATCH = 0x1;
constexpr unsigned PLACEMENT_JUMP = 0x2;
constexpr unsigned PLACEMENT_MIRROR = 0x4;
// Flags that make the pose itself untrusted (a phantom room does not).
constexpr unsigned PLACEMENT_UNTRUSTED = PLACEMENT_LOW_MATCH | PLACEMENT_JUMP;

// Below this share of matching wall points the placement is not trusted.
constexpr double MIN_MATCH_SHARE = 0.35;
// More of its walls than this on floor the scene saw free: not where it stood.
constexpr double MAX_CONFLICT = 0.08;
// Farther than this from its nearest point, the operator cannot have walked
// there between two scans that still see each other.
constexpr double MAX_STEP_M = 6.0;

// Wall points (scene frame) that the other nodes see as solid, as a grid.
class CSolidMap
{
public:
    // vOthers: each other node's pose and its solid wall points (node frame).
    // A cell is solid when at least nMinNodes of them see a wall there.
    CSolidMap(const std::vector<std::pair<Pose2, const std::vector<Point2> *>> &vOthers, int nMinNodes = 2);
    bool Solid(const Point2 &p) const;
    bool SolidNear(const Point2 &p, double dRadius) const;
    // Wall points (scene frame) seen from tFrom through a solid wall, away
    // from every solid wall themselves.
    int CountBehindSolid(const Point2 &tFrom, const std::vector<Point2> &vPoints) const;

private:
    double m_dCell = 0.1;
    int64_t Key(const Point2 &p) const;
    std::vector<int64_t> m_vSolid; // sorted keys
};

// A phantom room is a good part of what the node sees: at least this much wall
// behind solid walls (points of the thinned solid cloud, 5 cm apart) and this
// share of its solid points. Less is a view past a door frame.
constexpr int PHANTOM_MIN_POINTS = 30;
constexpr double PHANTOM_MIN_SHARE = 0.08;

// The operator's text for each flag (one line each, no line end).
std::vector<std::string> PlacementWarnings(int nNode, unsigned nFlags, double dShare);
