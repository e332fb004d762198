// The projection tool's outputs read back: the scale line of
// "out_thumb_info.txt" and the node lines of "map.txt" (seven blank-separated
// fields: node id, its nearest point, its type, x and y in millimetres from
// the plan's centre, angle, match share).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The first line's number (millimetres per pixel); 0 when there is none.
double ParseMapScale(const std::string &strText);

struct MapPlacement {
    int32_t nNode = 0;
    int32_t x = 0; // layout pixels, centred on the layout of the given size
    int32_t y = 0;
    float fAngle = 0;
    float fShare = -1; // field 7: the share of the node's walls that match the scene; -1 when not a number
};

// Why the projection tool doubts a node's placement ("out_alerts.txt": "id flags" lines).
constexpr uint32_t PLACEMENT_ALERT_LOW_MATCH = 0x1; // few of its walls match the scene
constexpr uint32_t PLACEMENT_ALERT_JUMP = 0x2;      // too far from its nearest point
constexpr uint32_t PLACEMENT_ALERT_MIRROR = 0x4;    // sees a room behind a wall: an unmarked mirror

struct NodeAlert {
    int32_t nNode = 0;
    uint32_t nFlags = 0;
};
std::vector<NodeAlert> ParseNodeAlerts(const std::string &strText);

// Lines longer than 255 bytes, of another field count, or with a value that
// cannot become a node id, a layout position or a finite angle are skipped.
// Nothing for a scale that is not a positive finite number.
std::vector<MapPlacement> ParseProjectionMap(const std::string &strText, double dScale, int nWidth, int nHeight);
