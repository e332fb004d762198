// Records of a scanning project: the header, scenes, scan nodes and layout marks.
// Plain fixed-size records, copied whole between the parts of the console.
#pragma once

#include <cstdint>

enum NodeStatus {
    NODE_STATUS_READY = 0,
    NODE_STATUS_ON_SCANNING = 1,
    NODE_STATUS_DONE = 2,
    NODE_STATUS_ON_CONNECTION = 3,
    NODE_STATUS_FAILED = 4,
    NODE_STATUS_ON_DOWNLOADING = 5,
};

enum NodeType {
    NODE_TYPE_NORMAL = 0,
    NODE_TYPE_DOOR = 1, // door-passing point
    NODE_TYPE_STAIRS = 2,
};

enum MarkType {
    MARK_TYPE_DOOR = 1,
    MARK_TYPE_WINDOW = 2,
    MARK_TYPE_MIRROR = 3,
};

enum ProjectActivity {
    PROJECT_ACTIVITY_IDLE = 0,
    PROJECT_ACTIVITY_SCANNING = 1,
    PROJECT_ACTIVITY_UPLOADING = 2,
};

// Error bits of a node: the scan was aborted.
constexpr uint32_t NODE_ERROR_ABORTED = 0x20000000;

// Version of the console written into new projects.
constexpr const char *OPERATOR_VERSION = "2.9.2";

// The Chinese texts ("未知" for values outside the enums), as the node log
// stores them; screens show TrText("NodeInfo", ...) of them.
const char *NodeStatusText(int32_t nStatus);
const char *NodeTypeText(int32_t nType);
// Picture of a mark type below the start directory; nullptr for unknown types.
const char *MarkTypeIcon(int32_t nType);

// Text fields are NUL-terminated, capacities in bytes with the terminator.
struct ProjectInfo {
    int32_t status = 0;
    int32_t upload_status = 0;
    char guid[24] = {};
    char name[64] = {};
    char creator[32] = {};
    char ctime[32] = {};
    char utime[32] = {};
    char upload_time[32] = {};
    char customer_project_id[32] = {};
    char desp[256] = {};
    char sweep_param[4096] = {};
    char dev_param[4096] = {};
    char dev_id[16] = {};
    char dev_ver[128] = {};
    char dev_mac[64] = {};
    char oper_ver[16] = {};
    int32_t scene_count = 0;
    // Derived from the scan parameters at every parse; only image_count is stored.
    int32_t image_count = 0;
    int32_t second_camera_image_count = 0;
    int32_t color_image_count = 0;
    int32_t position_count = 0;
    int32_t hsweep_count = 0;
    int32_t dynamic_depth_frame_count = 0;
    bool y_flag = false;
    bool single_exposure = false;
};

struct SceneInfo {
    int32_t scene_id = 0;
    int32_t floor_id = 0;
    int32_t scene_x_offset = 0;
    int32_t scene_y_offset = 0;
    char name[64] = {};
    char desp[256] = {};
};

struct NodeInfo {
    int32_t node_id = 0;
    int32_t sequence = 0; // position among the project's nodes; not stored
    int32_t pnode_id = 0; // nearest point on the layout; -1 for a standalone node
    int32_t status = NODE_STATUS_READY;
    int32_t type = NODE_TYPE_NORMAL;
    int32_t timecost = 0; // scan duration in seconds
    uint32_t error = 0;
    int32_t scene_id = 0;
    int32_t room_no = 0;
    int32_t x = 0;
    int32_t y = 0;
    float angle = 0; // from the scene projection; not stored
    // From the scene projection, not stored: the share of the node's walls
    // that match the scene (-1: not known) and why its placement is in
    // doubt (PLACEMENT_ALERT_* bits, 0: trusted).
    float match_share = -1;
    uint32_t layout_alert = 0;
    char desp[256] = {};
    bool standalone = false;
};

struct MarkInfo {
    int32_t mark_id = 0;
    int32_t scene_id = 0;
    int32_t type = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    float r = 0; // width or radius in layout units
};
