#include "placement_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

CSolidMap::CSolidMap(const std::vector<std::pair<Pose2, const std::vector<Point2> *>> &vOthers, int nMinNodes)
{
    std::map<int64_t, int> mapSeen; // cell -> nodes that see a wall there
    for (const auto &[tPose, pPoints] : vOthers) {
        std::vector<int64_t> vCells;
        for (const Point2 &p : *pPoints) {
            Point2 q = Apply(tPose, p);
            // A cell's neighbours too: two nodes see the same wall a few centimetres apart.
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    vCells.push_back(Key({q.x + dx * m_dCell, q.y + dy * m_dCell}));
        }
        std::sort(vCells.begin(), vCells.end());
        vCells.erase(std::unique(vCells.begin(), vCells.end()), vCells.end());
        for (int64_t k : vCells)
            ++mapSeen[k];
    }
    for (const auto &[k, n] : mapSeen)
        if (n >= nMinNodes)
            m_vSolid.push_back(k);
}

int64_t CSolidMap::Key(const Point2 &p) const
{
    auto i = static_cast<int64_t>(std::floor(p.x / m_dCell)), j = static_cast<int64_t>(std::floor(p.y / m_dCell));
    return (i << 32) ^ static_cast<uint32_t>(j);
}

bool CSolidMap::Solid(const Point2 &p) const
{
    return std::binary_search(m_vSolid.begin(), m_vSolid.end(), Key(p));
}

bool CSolidMap::SolidNear(const Point2 &p, double dRadius) const
{
    for (double dx = -dRadius; dx <= dRadius + 1e-9; dx += m_dCell)
        for (double dy = -dRadius; dy <= dRadius + 1e-9; dy += m_dCell)
            if (Solid({p.x + dx, p.y + dy}))
                return true;
    return false;
}

int CSolidMap::CountBehindSolid(const Point2 &tFrom, const std::vector<Point2> &vPoints) const
{
    // A point on or near a wall the others see is that wall (seen at a
    // grazing angle, or a little noisy); a phantom lies where they see none.
    constexpr double ON_WALL_M = 0.3, STEP_M = 0.05, SIDE_M = 0.3;
    int nBehind = 0;
    for (const Point2 &p : vPoints) {
        if (SolidNear(p, ON_WALL_M))
            continue;
        double dLen = std::hypot(p.x - tFrom.x, p.y - tFrom.y);
        double ux = (p.x - tFrom.x) / dLen, uy = (p.y - tFrom.y) / dLen;
        for (double s = 0.3; s < dLen - ON_WALL_M; s += STEP_M) {
            Point2 c{tFrom.x + ux * s, tFrom.y + uy * s};
            // Through a wall, not past the edge of a door: the wall goes on to both sides.
            if (Solid(c) && SolidNear({c.x - uy * SIDE_M, c.y + ux * SIDE_M}, m_dCell) &&
                SolidNear({c.x + uy * SIDE_M, c.y - ux * SIDE_M}, m_dCell)) {
                ++nBehind;
                break;
            }
        }
    }
    return nBehind;
}

std::vector<std::string> PlacementWarnings(int nNode, unsigned nFlags, double dShare)
{
    std::vector<std::string> vLines;
    char sz[256];
    if (nFlags & PLACEMENT_LOW_MATCH) {
        snprintf(sz, sizeof(sz), "WARNING(node %d): 点位匹配度低，请检查位置 (匹配度 %.0f%%)", nNode, dShare * 100);
        vLines.push_back(sz);
    }
    if (nFlags & PLACEMENT_JUMP) {
        snprintf(sz, sizeof(sz), "WARNING(node %d): 点位与相邻点位不符，请检查位置", nNode);
        vLines.push_back(sz);
    }
    if (nFlags & PLACEMENT_MIRROR) {
        snprintf(sz, sizeof(sz), "WARNING(node %d): 可能存在未标记的镜面，请在编辑菜单中用“镜”标记后重建布局", nNode);
        vLines.push_back(sz);
    }
    return vLines;
}
