// The true pose of every node scanned since the simulator started, for tests
// and for judging projection tools: one text file, rewritten after each start.
#pragma once

#include "camera_model.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

class CGroundTruth
{
public:
    // An empty path records nothing.
    explicit CGroundTruth(std::string strPath);
    // Records (or replaces) the pose of guid/node and rewrites the file.
    void Record(const std::string &strGuid, int nNode, const NodePose &tPose);

private:
    std::string m_strPath;
    std::mutex m_mutex;
    std::map<std::pair<std::string, int>, NodePose> m_mapPoses;
};
