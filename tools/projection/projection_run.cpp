#include "projection_run.h"

#include "calibration.h"
#include "scene_files.h"
#include "top_view.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{

constexpr double CLOUD_CELL_M = 0.02;
// Below this share of matching wall points the node is not trusted.
constexpr double MIN_INLIERS = 0.25;

void Progress(int nPercent, const char *pszText)
{
    printf("PROGRESS(%d) %s\n", nPercent, pszText);
    fflush(stdout);
}

int Failed(const std::string &strReason)
{
    printf("RESULT(FAILED:%s)\n", strReason.c_str());
    fflush(stdout);
    return 1;
}

std::string Folder(const std::string &strProject, const char *pszKind, int nId)
{
    char sz[64];
    snprintf(sz, sizeof(sz), "/output/%s_%02d", pszKind, nId);
    return strProject + sz;
}

bool LoadNodeCloud(const ProjectionArgs &a, const std::string &strFolder, NodeCloud &tCloud, std::string &strError)
{
    CCalibration calib;
    if (!calib.Load(a.strProject + "/input/device", strError))
        return false;
    Progress(10, "back-projecting depth images");
    if (!BackProjectNode(a.strProject, a.nNode, calib, CLOUD_CELL_M, tCloud, strError))
        return false;
    printf("node %d: %d depth images, %zu wall points, %zu floor points\n", a.nNode, tCloud.nImages,
           tCloud.vWall.size(), tCloud.vFloor.size());
    if (tCloud.vWall.size() < 50) {
        strError = "too few wall points";
        return false;
    }
    std::error_code ec;
    fs::create_directories(strFolder, ec);
    SaveCloud(CloudPath(strFolder, a.nNode), tCloud);
    return true;
}

// Walls and floor of every placed node in the scene frame.
void GatherScene(const std::string &strFolder, const SceneNodes &mapNodes, NodeCloud &tScene)
{
    for (const auto &[nId, n] : mapNodes) {
        NodeCloud c;
        if (!LoadCloud(CloudPath(strFolder, nId), c))
            continue;
        for (const Point2 &p : c.vWall)
            tScene.vWall.push_back(Apply(n.tPose, p));
        for (const Point2 &p : c.vFloor)
            tScene.vFloor.push_back(Apply(n.tPose, p));
    }
    tScene.vWall = ThinPoints(tScene.vWall, CLOUD_CELL_M);
    tScene.vFloor = ThinPoints(tScene.vFloor, CLOUD_CELL_M * 2);
}

Pose2 FirstGuess(const SceneNodes &mapNodes, int nParent)
{
    auto it = mapNodes.find(nParent);
    if (it == mapNodes.end())
        it = std::prev(mapNodes.end());
    return it->second.tPose;
}

bool WriteOutputs(const std::string &strFolder, const ProjectionArgs &a, const SceneNodes &mapNodes,
                  const NodeCloud &tScene)
{
    std::vector<Point2> vExtent = tScene.vWall;
    for (const auto &[nId, n] : mapNodes)
        vExtent.push_back({n.tPose.x, n.tPose.y});
    ViewFrame tView = FitView(vExtent, a.nWidth, a.nHeight);
    Progress(90, "drawing the top view");
    return WritePng(strFolder + "/out_thumb.png", RenderTopView(tView, tScene.vWall, tScene.vFloor, mapNodes)) &&
           WriteInfoFile(strFolder + "/out_thumb_info.txt", tView) &&
           WriteMapFile(strFolder + "/map.txt", mapNodes, tView);
}

bool ValidSize(const ProjectionArgs &a)
{
    return a.nWidth >= 16 && a.nHeight >= 16 && a.nWidth <= 8192 && a.nHeight <= 8192;
}

} // namespace

bool ParseIntArg(const char *psz, int &n)
{
    char *pEnd = nullptr;
    errno = 0;
    long l = strtol(psz, &pEnd, 10);
    if (pEnd == psz || *pEnd != 0 || errno != 0 || l < -1000000 || l > 1000000)
        return false;
    n = static_cast<int>(l);
    return true;
}

int RunIncrement(const ProjectionArgs &a)
{
    if (!ValidSize(a) || a.nNode <= 0 || a.nScene < 0)
        return Failed("bad arguments");
    const std::string strFolder = Folder(a.strProject, "scene", a.nScene);
    NodeCloud tNode;
    std::string strError;
    if (!LoadNodeCloud(a, strFolder, tNode, strError))
        return Failed(strError);
    SceneNodes mapNodes = LoadSceneNodes(strFolder);
    mapNodes.erase(a.nNode); // a node scanned again is placed anew
    PlacedNode tPlaced{Pose2{}, a.nParent, a.nType, 1.0};
    if (!mapNodes.empty()) {
        NodeCloud tScene;
        GatherScene(strFolder, mapNodes, tScene);
        Progress(40, "aligning the node with the scene");
        MatchResult r = MatchNode(tScene.vWall, tScene.vFloor, tNode, FirstGuess(mapNodes, a.nParent));
        printf("node %d: x %.3f y %.3f angle %.2f, %.0f %% of its walls match (rms %.3f m)\n", a.nNode, r.tPose.x,
               r.tPose.y, r.tPose.dDeg, r.dInliers * 100, r.dRmsM);
        if (r.dInliers < MIN_INLIERS)
            return Failed("node does not match the scene");
        tPlaced.tPose = r.tPose;
        tPlaced.dInliers = r.dInliers;
    }
    mapNodes[a.nNode] = tPlaced;
    NodeCloud tScene;
    if (!SaveSceneNodes(strFolder, mapNodes))
        return Failed("cannot write the scene record");
    GatherScene(strFolder, mapNodes, tScene);
    if (!WriteOutputs(strFolder, a, mapNodes, tScene))
        return Failed("cannot write the scene files");
    printf("RESULT(SUCCESS)\n");
    return 0;
}

int RunSingleFusion(const ProjectionArgs &a)
{
    if (!ValidSize(a) || a.nNode <= 0)
        return Failed("bad arguments");
    const std::string strFolder = Folder(a.strProject, "location", a.nNode);
    NodeCloud tNode;
    std::string strError;
    if (!LoadNodeCloud(a, strFolder, tNode, strError))
        return Failed(strError);
    SceneNodes mapNodes;
    mapNodes[a.nNode] = PlacedNode{Pose2{}, -1, a.nType, 1.0};
    if (!WriteOutputs(strFolder, a, mapNodes, tNode))
        return Failed("cannot write the node files");
    printf("RESULT(SUCCESS)\n");
    return 0;
}
