/*
 * Keeps every recorded pose in a map keyed by guid and node, and each Record rewrites the whole
 * file from that map. Lines therefore come out sorted by guid then node, and a node scanned again
 * replaces its old line.
 */
#include "ground_truth.h"

#include "file_drop.h"
#include "sim_log.h"

#include <filesystem>
#include <sstream>

CGroundTruth::CGroundTruth(std::string strPath) : m_strPath(std::move(strPath))
{
}

void CGroundTruth::Record(const std::string &strGuid, int nNode, const NodePose &tPose)
{
    if (m_strPath.empty())
        return;
    // The lock is held through the write, so two scans cannot write the file at the same time from
    // different maps.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mapPoses[{strGuid, nNode}] = tPose;
    std::ostringstream out;
    out << "# guid node x_m y_m z_m yaw_deg: the node frame in the world (see device/camera_model.txt)\n";
    for (const auto &[key, p] : m_mapPoses)
        out << key.first << " " << key.second << " " << p.x << " " << p.y << " " << p.z << " " << p.dYawDeg << "\n";
    // Staged beside the file itself: it may lie on another file system than the tree.
    std::string strFolder = std::filesystem::path(m_strPath).parent_path().string();
    bool bOk = DropFile(strFolder.empty() ? "." : strFolder, m_strPath, out.str());
    SimLog("file %s %s (ground truth)", bOk ? "written" : "NOT written", m_strPath.c_str());
}
