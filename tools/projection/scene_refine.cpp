#include "scene_refine.h"

#include "node_link.h"
#include "placement_check.h"
#include "pose_graph.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <unordered_set>

namespace
{

constexpr double PI = 3.14159265358979323846;
// Nodes this close are linked when their walls overlap; farther ones see
// each other's walls only at long range, where the depth is too noisy to help.
constexpr double LINK_RANGE_M = 10.0;

// The mirror marks cut the clouds the links were matched on.
std::string MirrorKey(const std::string &strSceneFolder)
{
    std::ifstream in(strSceneFolder + "/mirror_marks.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    return std::to_string(std::hash<std::string>{}(ss.str()));
}

// Pose of b in a's frame.
Pose2 Relative(const Pose2 &a, const Pose2 &b)
{
    double r = -a.dDeg * PI / 180, dx = b.x - a.x, dy = b.y - a.y;
    return {std::cos(r) * dx - std::sin(r) * dy, std::sin(r) * dx + std::cos(r) * dy,
            std::remainder(b.dDeg - a.dDeg, 360.0)};
}

// The walls at standing height where the node sees the wall go on above
// furniture height: the rooms' own walls in full detail, without furniture,
// which two nodes see from different sides and would pull apart.
std::vector<Point2> WallsBelowSolid(const NodeCloud &c)
{
    constexpr double CELL_M = 0.05;
    auto key = [](double x, double y) {
        return (static_cast<int64_t>(std::floor(x / CELL_M)) << 32) ^
               static_cast<uint32_t>(static_cast<int32_t>(std::floor(y / CELL_M)));
    };
    std::unordered_set<int64_t> setSolid;
    for (const Point2 &p : c.vHigh)
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                setSolid.insert(key(p.x + dx * CELL_M, p.y + dy * CELL_M));
    std::vector<Point2> vOut;
    for (const Point2 &p : c.vWall)
        if (setSolid.count(key(p.x, p.y)))
            vOut.push_back(p);
    return vOut;
}

class CCloudCache
{
public:
    CCloudCache(const std::string &strFolder, const SceneNodes &mapNodes, const MirrorSet &tMirrors)
        : m_strFolder(strFolder), m_mapNodes(mapNodes), m_tMirrors(tMirrors)
    {
    }
    const std::vector<Point2> &Walls(int nId)
    {
        auto it = m_mapWalls.find(nId);
        if (it != m_mapWalls.end())
            return it->second;
        NodeCloud c;
        if (LoadCloud(CloudPath(m_strFolder, nId), c))
            ClipCloudAtMirrors(c, m_mapNodes.at(nId).tPose, m_tMirrors);
        return m_mapWalls[nId] = WallsBelowSolid(c);
    }
    const LineCloud &Lines(int nId)
    {
        auto it = m_mapLines.find(nId);
        return it != m_mapLines.end() ? it->second : (m_mapLines[nId] = MakeLineCloud(Walls(nId)));
    }

private:
    const std::string &m_strFolder;
    const SceneNodes &m_mapNodes;
    const MirrorSet &m_tMirrors;
    std::map<int, std::vector<Point2>> m_mapWalls;
    std::map<int, LineCloud> m_mapLines;
};

} // namespace

RefineReport RefineScene(const std::string &strFolder, SceneNodes &mapNodes, const MirrorSet &tMirrors, int nNewNode)
{
    RefineReport rep;
    const std::string strKey = MirrorKey(strFolder);
    std::map<int, Pose2> mapPoses; // the trusted nodes
    for (const auto &[nId, n] : mapNodes)
        if ((n.nFlags & PLACEMENT_UNTRUSTED) == 0)
            mapPoses[nId] = n.tPose;
    std::vector<NodeLink> vLinks;
    std::set<std::pair<int, int>> setKnown;
    for (const NodeLink &l : LoadLinks(strFolder, strKey))
        if (l.nTarget != nNewNode && l.nSource != nNewNode && mapPoses.count(l.nTarget) && mapPoses.count(l.nSource)) {
            vLinks.push_back(l);
            setKnown.insert({l.nTarget, l.nSource});
        }
    CCloudCache tClouds(strFolder, mapNodes, tMirrors);
    for (const auto &[nT, pT] : mapPoses)
        for (const auto &[nS, pS] : mapPoses) {
            if (nS >= nT || setKnown.count({nT, nS}) || std::hypot(pT.x - pS.x, pT.y - pS.y) > LINK_RANGE_M)
                continue;
            NodeLink l = LinkNodes(tClouds.Lines(nT), tClouds.Walls(nS), Relative(pT, pS));
            l.nTarget = nT, l.nSource = nS;
            vLinks.push_back(l);
            ++rep.nMatched;
        }
    SaveLinks(strFolder, strKey, vLinks);
    for (const NodeLink &l : vLinks)
        rep.nLinks += l.bUsed ? 1 : 0;
    if (mapPoses.empty())
        return rep;
    rep.nMoved = RefinePoses(mapPoses, vLinks, mapPoses.begin()->first);
    for (const auto &[nId, p] : mapPoses)
        mapNodes[nId].tPose = p;
    return rep;
}
