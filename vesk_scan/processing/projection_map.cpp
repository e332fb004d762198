// CProject::ApplyProjectionMap: node positions and angles from the scene's
// projection map, in layout pixels.
#include "app/debug_trace.h"
#include "app/regular_file.h"
#include "processing/map_text.h"
#include "project/project.h"
#include "project/project_lock.h"

#include <cstdio>

bool CProject::ApplyProjectionMap(int nWidth, int nHeight, int32_t nSceneId)
{
    CProjectLockGuard lock(ProjectLock());
    if (m_content.mapNodes.empty())
        return false;
    char szScene[32];
    snprintf(szScene, sizeof(szScene), "scene_%02d", nSceneId);
    const std::string strFolder = GetProjectFolder() + "/output/" + szScene + "/";
    std::string strInfo, strMap;
    const double dScale = ReadRegularFileOrWarn(strFolder + "out_thumb_info.txt", strInfo) ? ParseMapScale(strInfo) : 0;
    if (!(dScale > 0))
        return false;
    if (!ReadRegularFileOrWarn(strFolder + "map.txt", strMap))
        return true; // a missing map leaves the nodes where they are
    for (const MapPlacement &t : ParseProjectionMap(strMap, dScale, nWidth, nHeight)) {
        auto it = m_content.mapNodes.find(t.nNode);
        if (it == m_content.mapNodes.end())
            continue;
        it->second.x = t.x;
        it->second.y = t.y;
        it->second.angle = t.fAngle;
        it->second.match_share = t.fShare;
        it->second.layout_alert = 0;
    }
    // Doubts of the latest run only: a node placed again may have lost them.
    std::string strAlerts;
    if (ReadRegularFile(strFolder + "out_alerts.txt", strAlerts) == FileReadResult::Ok) {
        for (const NodeAlert &t : ParseNodeAlerts(strAlerts)) {
            auto it = m_content.mapNodes.find(t.nNode);
            if (it != m_content.mapNodes.end() && it->second.scene_id == nSceneId)
                it->second.layout_alert = t.nFlags;
        }
    }
    return true;
}
