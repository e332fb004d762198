/*
 * Parses node paths from text, supplies a default path, and picks a node's pose by wrapping its
 * number around the path.
 */
#include "node_path.h"

#include <cstdio>
#include <sstream>

bool ParseNodePath(const std::string &strText, std::vector<NodePose> &vPath, std::string &strError)
{
    vPath.clear();
    std::stringstream ss(strText);
    std::string strItem;
    while (std::getline(ss, strItem, ';')) {
        if (strItem.empty())
            continue;
        NodePose p;
        char cTail = 0;
        // A count of 4 means there is text after the yaw. A count of 2 with a second comma means a
        // yaw that failed to read, as in 1,2,x. Both are rejected, while 1,2 leaves the yaw at its
        // default.
        int n = sscanf(strItem.c_str(), "%lf,%lf,%lf%c", &p.x, &p.y, &p.dYawDeg, &cTail);
        if (n == 2 && strItem.find(',', strItem.find(',') + 1) != std::string::npos)
            n = -1;
        if (n != 2 && n != 3) {
            strError = "bad path entry \"" + strItem + "\" (want x,y or x,y,yaw)";
            return false;
        }
        vPath.push_back(p);
    }
    if (vPath.empty()) {
        strError = "empty path";
        return false;
    }
    return true;
}

std::vector<NodePose> DefaultNodePath()
{
    auto Pose = [](double x, double y, double dYaw) {
        NodePose p;
        p.x = x, p.y = y, p.dYawDeg = dYaw;
        return p;
    };
    return {Pose(2.5, 2.0, 0),   Pose(5.0, 3.2, 15), Pose(9.5, 2.5, 0),
            Pose(2.5, 6.5, -30), Pose(8.0, 6.5, 0),  Pose(10.5, 7.0, 45)};
}

NodePose PoseForNode(const std::vector<NodePose> &vPath, int nNode)
{
    if (vPath.empty())
        return NodePose{};
    // Nodes below 1 use the first entry. With six entries, node 7 gives (7 - 1) % 6 = 0, the first
    // entry again.
    long long n = nNode < 1 ? 0 : nNode - 1;
    return vPath[static_cast<size_t>(n % static_cast<long long>(vPath.size()))];
}
