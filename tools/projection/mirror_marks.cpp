/*
 * Turns mirror marks drawn on a layout picture into scene-frame segments and drops node points
 * whose line of sight passes through a marked mirror where a wall was seen. LoadMirrorMarks needs
 * the view of that picture. InFrontOfMirrors needs vWallCells sorted, because WallNear
 * binary-searches it for keys built by MirrorCellKey.
 */
#include "mirror_marks.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace
{

double Cross(const Point2 &o, const Point2 &a, const Point2 &b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Where the line of sight p-q crosses the segment, if it does.
bool Crosses(const Point2 &p, const Point2 &q, const Segment2 &s, Point2 &tAt)
{
    double d1 = Cross(p, q, s.a), d2 = Cross(p, q, s.b), d3 = Cross(s.a, s.b, p), d4 = Cross(s.a, s.b, q);
    // Both segments must straddle each other's lines. A cross product of exactly 0 counts with the
    // negative side.
    if (((d1 > 0) == (d2 > 0)) || ((d3 > 0) == (d4 > 0)))
        return false;
    // t is the fraction of the way from p to q at which the sight line meets the mirror's line.
    double t = d3 / (d3 - d4);
    tAt = {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t};
    return true;
}

bool WallNear(const MirrorSet &m, const Point2 &p)
{
    // Checks the crossing's cell and its eight neighbours, so a wall seen in an adjacent 0.1 m
    // cell also counts.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (std::binary_search(m.vWallCells.begin(), m.vWallCells.end(),
                                   MirrorCellKey({p.x + dx * MIRROR_CELL_M, p.y + dy * MIRROR_CELL_M})))
                return true;
    return false;
}

Point2 FromPixel(const ViewFrame &v, double px, double py)
{
    // Image rows grow downwards, so y is negated. With nWidth 800 and 10 mm per pixel, pixel x =
    // 500 lies 1 m right of dCenterX.
    return {(px - v.nWidth / 2) * v.dMmPerPixel / 1000 + v.dCenterX,
            -(py - v.nHeight / 2) * v.dMmPerPixel / 1000 + v.dCenterY};
}

} // namespace

std::vector<Segment2> LoadMirrorMarks(const std::string &strSceneFolder, const ViewFrame &tView)
{
    std::vector<Segment2> vMirrors;
    // Without a usable view there is no way back to metres, so no mirrors are loaded.
    if (tView.nWidth <= 0 || !(tView.dMmPerPixel > 0))
        return vMirrors;
    std::ifstream in(strSceneFolder + "/mirror_marks.txt");
    std::string strLine;
    while (std::getline(in, strLine)) {
        std::istringstream ss(strLine);
        double x = 0, y = 0, x2 = 0, y2 = 0;
        if (ss >> x >> y >> x2 >> y2)
            vMirrors.push_back({FromPixel(tView, x, y), FromPixel(tView, x2, y2)});
    }
    return vMirrors;
}

int64_t MirrorCellKey(const Point2 &p)
{
    auto i = static_cast<int64_t>(std::floor(p.x / MIRROR_CELL_M)),
         j = static_cast<int64_t>(std::floor(p.y / MIRROR_CELL_M));
    // floor keeps negative coordinates in their own cells. The cast of j to uint32 stops its sign
    // bits from spilling into i's half of the key.
    return (i << 32) ^ static_cast<uint32_t>(j);
}

std::vector<Point2> InFrontOfMirrors(const std::vector<Point2> &vPoints, const Pose2 &tPose, const MirrorSet &tMirrors)
{
    if (tMirrors.Empty())
        return vPoints;
    const Point2 tAt{tPose.x, tPose.y};
    std::vector<Point2> vOut;
    vOut.reserve(vPoints.size());
    for (const Point2 &p : vPoints) {
        // The sight line runs from the node's scene position to the point after it is placed in
        // the scene at tPose.
        Point2 q = Apply(tPose, p);
        bool bBehind = false;
        Point2 c;
        for (const Segment2 &s : tMirrors.vMirrors)
            bBehind = bBehind || (Crosses(tAt, q, s, c) && WallNear(tMirrors, c));
        if (!bBehind)
            vOut.push_back(p);
    }
    return vOut;
}

void ClipCloudAtMirrors(NodeCloud &tCloud, const Pose2 &tPose, const MirrorSet &tMirrors)
{
    for (std::vector<Point2> *pv : {&tCloud.vWall, &tCloud.vFloor, &tCloud.vHigh})
        *pv = InFrontOfMirrors(*pv, tPose, tMirrors);
}
