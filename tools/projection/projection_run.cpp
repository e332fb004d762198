/*
 * Runs one projection job from parsed arguments and reports through stdout lines flushed as they
 * are printed. RunIncrement back-projects a node's depth images into a cloud saved in the scene
 * folder. It then places the node against the trusted nodes' walls and floor, with marked mirrors
 * clipped out, flags a doubtful placement and lays the whole scene out again. Finally it saves the
 * scene record and redraws the top view and files from every node. RunSingleFusion draws one node
 * alone at the origin. The node's cloud is saved before any gathering, because GatherScene and the
 * checks read clouds back from disk.
 */
#include "projection_run.h"

#include "calibration.h"
#include "mirror_marks.h"
#include "placement_check.h"
#include "scene_files.h"
#include "scene_refine.h"
#include "top_view.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{

// Grid step in metres for back-projection and for thinning scene walls; scene floor is thinned at
// twice this, 4 cm.
constexpr double CLOUD_CELL_M = 0.02;

// Flushed at once so a process reading the pipe sees progress as it happens, not when the buffer
// fills.
void Progress(int nPercent, const char *pszText)
{
    printf("PROGRESS(%d) %s\n", nPercent, pszText);
    fflush(stdout);
}

// Returns 1 so a caller can return it directly as the run's exit code.
int Failed(const std::string &strReason)
{
    printf("RESULT(FAILED:%s)\n", strReason.c_str());
    fflush(stdout);
    return 1;
}

// For project "/p", kind "scene" and id 3 this gives "/p/output/scene_03"; ids from 100 up simply
// get more digits.
std::string Folder(const std::string &strProject, const char *pszKind, int nId)
{
    char sz[64];
    snprintf(sz, sizeof(sz), "/output/%s_%02d", pszKind, nId);
    return strProject + sz;
}

// Calibration must load first, since back-projection needs it. A node with fewer than 50 wall
// points fails before anything is written. Otherwise the folder is created and the cloud saved
// under the node's id.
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

// Walls and floor of the placed nodes in the scene frame, without what they
// saw beyond a marked mirror; bTrustedOnly leaves flagged nodes out.
void GatherScene(const std::string &strFolder, const SceneNodes &mapNodes, const MirrorSet &tMirrors, bool bTrustedOnly,
                 NodeCloud &tScene)
{
    // Nodes whose cloud file cannot be loaded are skipped, just as flagged ones are when
    // bTrustedOnly is set.
    for (const auto &[nId, n] : mapNodes) {
        NodeCloud c;
        if ((bTrustedOnly && (n.nFlags & PLACEMENT_UNTRUSTED) != 0) || !LoadCloud(CloudPath(strFolder, nId), c))
            continue;
        // Clipping takes the node's own pose, so it runs before the points are moved into the
        // scene frame.
        ClipCloudAtMirrors(c, n.tPose, tMirrors);
        for (const Point2 &p : c.vWall)
            tScene.vWall.push_back(Apply(n.tPose, p));
        for (const Point2 &p : c.vFloor)
            tScene.vFloor.push_back(Apply(n.tPose, p));
    }
    // Thinned after merging, so walls that several nodes overlap on are thinned together rather
    // than stacked.
    tScene.vWall = ThinPoints(tScene.vWall, CLOUD_CELL_M);
    tScene.vFloor = ThinPoints(tScene.vFloor, CLOUD_CELL_M * 2);
}

// Both tests must pass: for example 40 % matching but 10 % on free floor is not trusted.
bool Trusted(const MatchResult &r)
{
    return r.dInliers >= MIN_MATCH_SHARE && r.dConflict <= MAX_CONFLICT;
}

// The node's walls against the scene's: first around its nearest point; when
// that does not hold, anywhere in the scene (the operator may have picked the
// wrong nearest point, or walked farther than usual).
MatchResult PlaceNode(const NodeCloud &tScene, const NodeCloud &tNode, const Pose2 &tGuess, const MirrorSet &tMirrors)
{
    // Left empty, MatchNode judges all walls; with marked mirrors it clips the node's walls again
    // at each candidate pose.
    WallsAtPose fnWalls;
    if (!tMirrors.Empty())
        fnWalls = [&](const Pose2 &tPose) { return InFrontOfMirrors(tNode.vWall, tPose, tMirrors); };
    MatchResult r = MatchNode(tScene.vWall, tScene.vFloor, tNode, tGuess, MatchSettings(), fnWalls);
    if (Trusted(r))
        return r;
    // Bounding box of the scene walls; the caller only gets here with a non-empty wall list.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const Point2 &p : tScene.vWall)
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    MatchSettings tWide;
    // Half the longer side plus 1 m around the box centre covers the whole box: a 10 m by 6 m
    // scene is searched ±6 m.
    tWide.dSearchRadiusM = std::max(x1 - x0, y1 - y0) / 2 + 1;
    Progress(60, "searching the whole scene");
    MatchResult w =
        MatchNode(tScene.vWall, tScene.vFloor, tNode, {(x0 + x1) / 2, (y0 + y1) / 2, tGuess.dDeg}, tWide, fnWalls);
    // A trusted result beats an untrusted one. Otherwise the larger matching share minus conflict
    // wins, and ties keep the search around the nearest point. Example: w at 0.50 and 0.02 scores
    // 0.48, beating r at 0.45 and 0.
    if (Trusted(w) != Trusted(r))
        return Trusted(w) ? w : r;
    return w.dInliers - w.dConflict > r.dInliers - r.dConflict ? w : r;
}

// The marked mirrors, and the walls the placed nodes see where one may stand.
MirrorSet LoadMirrors(const std::string &strFolder, const SceneNodes &mapNodes)
{
    // With no marks, no clouds are loaded and the wall cell list stays empty.
    MirrorSet m;
    m.vMirrors = LoadMirrorMarks(strFolder, LoadView(strFolder));
    if (m.vMirrors.empty())
        return m;
    for (const auto &[nId, n] : mapNodes) {
        NodeCloud c;
        if ((n.nFlags & PLACEMENT_UNTRUSTED) != 0 || !LoadCloud(CloudPath(strFolder, nId), c))
            continue;
        // Cells of the trusted nodes' vHigh points in the scene frame; they are sorted and made
        // unique below.
        for (const Point2 &p : c.vHigh)
            m.vWallCells.push_back(MirrorCellKey(Apply(n.tPose, p)));
    }
    std::sort(m.vWallCells.begin(), m.vWallCells.end());
    m.vWallCells.erase(std::unique(m.vWallCells.begin(), m.vWallCells.end()), m.vWallCells.end());
    return m;
}

// Solid walls of every trusted node but this one, for the phantom room check.
int PhantomPoints(const std::string &strFolder, const SceneNodes &mapNodes, int nNode, const Pose2 &tPose,
                  const NodeCloud &tNode, const MirrorSet &tMirrors)
{
    // Clouds are all collected first, because push_back can reallocate; only then are pointers
    // into their vHigh taken for CSolidMap.
    std::vector<NodeCloud> vClouds;
    std::vector<Pose2> vPoses;
    for (const auto &[nId, n] : mapNodes) {
        NodeCloud c;
        if (nId == nNode || (n.nFlags & PLACEMENT_UNTRUSTED) != 0 || !LoadCloud(CloudPath(strFolder, nId), c))
            continue;
        ClipCloudAtMirrors(c, n.tPose, tMirrors);
        vClouds.push_back(std::move(c));
        vPoses.push_back(n.tPose);
    }
    std::vector<std::pair<Pose2, const std::vector<Point2> *>> vOthers;
    for (size_t i = 0; i < vClouds.size(); ++i)
        vOthers.push_back({vPoses[i], &vClouds[i].vHigh});
    // With the default of two nodes per solid cell, a scene with only one other trusted node has
    // no solid cells, so the count is 0.
    CSolidMap tSolid(vOthers);
    // The node's placed position is the origin of every ray; its vHigh points are moved into the
    // scene frame at that pose.
    return tSolid.CountBehindSolid({tPose.x, tPose.y}, Transformed(tPose, tNode.vHigh));
}

// Repeats the warnings of every node in the scene, not only the new one, with dInliers as the
// shown share.
void PrintWarnings(const SceneNodes &mapNodes)
{
    for (const auto &[nId, n] : mapNodes)
        for (const std::string &strLine : PlacementWarnings(nId, n.nFlags, n.dInliers))
            printf("%s\n", strLine.c_str());
}

// The node's neighbour: its nearest point, or the node placed last.
const PlacedNode &Neighbour(const SceneNodes &mapNodes, int nParent)
{
    // A parent not in the map, such as -1 or a rescanned node just erased, falls back to the
    // largest id. The caller only gets here with at least one node.
    auto it = mapNodes.find(nParent);
    if (it == mapNodes.end())
        it = std::prev(mapNodes.end());
    return it->second;
}

bool WriteOutputs(const std::string &strFolder, const ProjectionArgs &a, const SceneNodes &mapNodes,
                  const NodeCloud &tScene)
{
    // The view fits the walls and every node position, so a node with no walls near it still
    // appears on the picture.
    std::vector<Point2> vExtent = tScene.vWall;
    for (const auto &[nId, n] : mapNodes)
        vExtent.push_back({n.tPose.x, n.tPose.y});
    ViewFrame tView = FitView(vExtent, a.nWidth, a.nHeight);
    Progress(90, "drawing the top view");
    // The && chain stops at the first file that cannot be written.
    return WritePng(strFolder + "/out_thumb.png", RenderTopView(tView, tScene.vWall, tScene.vFloor, mapNodes)) &&
           WriteInfoFile(strFolder + "/out_thumb_info.txt", tView) &&
           WriteMapFile(strFolder + "/map.txt", mapNodes, tView) &&
           WriteAlertsFile(strFolder + "/out_alerts.txt", mapNodes) && SaveView(strFolder, tView);
}

bool ValidSize(const ProjectionArgs &a)
{
    // Each side must be between 16 and 8192 pixels.
    return a.nWidth >= 16 && a.nHeight >= 16 && a.nWidth <= 8192 && a.nHeight <= 8192;
}

} // namespace

// Only a whole decimal string within ±1,000,000 is accepted. "12" gives 12, while "12a", "" or
// "3000000" return false and leave n unchanged.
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
    // Node ids must be positive; scene 0 is allowed.
    if (!ValidSize(a) || a.nNode <= 0 || a.nScene < 0)
        return Failed("bad arguments");
    const std::string strFolder = Folder(a.strProject, "scene", a.nScene);
    NodeCloud tNode;
    std::string strError;
    if (!LoadNodeCloud(a, strFolder, tNode, strError))
        return Failed(strError);
    SceneNodes mapNodes = LoadSceneNodes(strFolder);
    // Dropped before mirrors and the scene are gathered, so the node's old pose and cloud cannot
    // match against themselves.
    mapNodes.erase(a.nNode); // a node scanned again is placed anew
    const MirrorSet tMirrors = LoadMirrors(strFolder, mapNodes);
    // Starts at the origin with share 1.0 and no flags; that is what a node keeps when there is no
    // trusted wall to place it against.
    PlacedNode tPlaced{Pose2{}, a.nParent, a.nType, 1.0, 0};
    NodeCloud tScene;
    GatherScene(strFolder, mapNodes, tMirrors, true, tScene);
    // An empty scene (the first node, or only untrusted ones) leaves the node at the origin
    // unflagged.
    if (!tScene.vWall.empty()) {
        Progress(40, "aligning the node with the scene");
        const Pose2 tGuess = Neighbour(mapNodes, a.nParent).tPose;
        // What it saw in a marked mirror does not pull the node (judged at each candidate pose).
        MatchResult r = PlaceNode(tScene, tNode, tGuess, tMirrors);
        printf("node %d: x %.3f y %.3f angle %.2f, %.0f %% of its walls match (rms %.3f m), %.0f %% on free floor\n",
               a.nNode, r.tPose.x, r.tPose.y, r.tPose.dDeg, r.dInliers * 100, r.dRmsM, r.dConflict * 100);
        tPlaced.tPose = r.tPose;
        tPlaced.dInliers = r.dInliers;
        if (r.dInliers < MIN_MATCH_SHARE)
            tPlaced.nFlags |= PLACEMENT_LOW_MATCH;
        // A jump is more than 6 m from the neighbour's pose, or more than 8 % of its coarse walls
        // on floor the scene saw free.
        if (std::hypot(r.tPose.x - tGuess.x, r.tPose.y - tGuess.y) > MAX_STEP_M || r.dConflict > MAX_CONFLICT)
            tPlaced.nFlags |= PLACEMENT_JUMP;
        // A clipped copy is used, so what a marked mirror shows is not counted as a phantom room.
        NodeCloud tSeen = tNode;
        ClipCloudAtMirrors(tSeen, r.tPose, tMirrors);
        int nPhantom = PhantomPoints(strFolder, mapNodes, a.nNode, r.tPose, tSeen, tMirrors);
        printf("node %d: %d of %zu wall points behind walls its neighbours see as solid\n", a.nNode, nPhantom,
               tSeen.vHigh.size());
        // Both count and share must be reached: 40 of 400 points (10 %) flags the node, while 40
        // of 1000 (4 %) does not.
        if (nPhantom >= PHANTOM_MIN_POINTS && nPhantom >= PHANTOM_MIN_SHARE * static_cast<double>(tSeen.vHigh.size()))
            tPlaced.nFlags |= PLACEMENT_MIRROR;
    }
    mapNodes[a.nNode] = tPlaced;
    // Needs two nodes. The layout can move the new node, so its pose is printed again.
    if (mapNodes.size() > 1) {
        Progress(70, "laying out the scene again");
        RefineReport rep = RefineScene(strFolder, mapNodes, tMirrors, a.nNode);
        const Pose2 &p = mapNodes[a.nNode].tPose;
        printf("node %d: x %.3f y %.3f angle %.2f after laying out the scene again over %d links (%d new), %d nodes\n",
               a.nNode, p.x, p.y, p.dDeg, rep.nLinks, rep.nMatched, rep.nMoved);
    }
    if (!SaveSceneNodes(strFolder, mapNodes))
        return Failed("cannot write the scene record");
    NodeCloud tAll;
    // All nodes, flagged ones included, go into the outputs, so flagged nodes stay on the plan.
    GatherScene(strFolder, mapNodes, tMirrors, false, tAll);
    if (!WriteOutputs(strFolder, a, mapNodes, tAll))
        return Failed("cannot write the scene files");
    // Warnings come before the result line, which ends the run for the console.
    PrintWarnings(mapNodes);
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
    // Parent -1 and share 1.0 at the origin: the node is its own frame.
    mapNodes[a.nNode] = PlacedNode{Pose2{}, -1, a.nType, 1.0, 0};
    // The node's own cloud stands in as the scene to draw.
    if (!WriteOutputs(strFolder, a, mapNodes, tNode))
        return Failed("cannot write the node files");
    printf("RESULT(SUCCESS)\n");
    return 0;
}
