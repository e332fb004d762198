/*
 * Finds a node's 2D pose in the scene from wall and free-floor points. MatchNode scores every
 * rotation and a grid of shifts around the guess on a coarse grid built from the scene. It keeps a
 * few distinct best candidates and refines each by nearest-point ICP against the scene walls. It
 * then scores them again, less a penalty for distance from the guess, and keeps the best. The
 * result carries the share of node walls within 5 cm of scene walls, their RMS, and the share of
 * coarse walls on free floor. Apply rotates by degrees counter-clockwise, then translates.
 */
#include "scan_match.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <unordered_map>

namespace
{

constexpr double PI = 3.14159265358979323846;
constexpr double COARSE_CELL_M = 0.1;
constexpr double COARSE_SIGMA_M = 0.2;
constexpr double FLOOR_CLEARANCE_M = 0.3; // floor cells this close to a wall do not count as free
// A node point within 5 cm of a scene point counts towards dInliers and the RMS.
constexpr double INLIER_M = 0.05;
// Pairs the fit takes: wider than the inlier share's, so that noisy walls are
// not cut on one side only.
constexpr double FIT_M = 0.03;
// Caps the points scored per candidate pose: at most 300 wall and 300 free-floor points.
constexpr size_t COARSE_POINTS = 300;
constexpr int CANDIDATES = 6;

// Score maps of the scene on a grid: closeness to walls, and seen free floor.
struct ScoreGrid {
    // x0 and y0 are the grid's lower corner in scene metres.
    double x0 = 0, y0 = 0, dCell = COARSE_CELL_M;
    cv::Mat tWall;  // CV_32F, 1 on a wall falling off with distance
    cv::Mat tFloor; // CV_32F, 1 on seen floor away from walls

    // Callers skip points for which this returns false.
    bool Cell(const Point2 &p, int &col, int &row) const
    {
        col = static_cast<int>((p.x - x0) / dCell);
        row = static_cast<int>((p.y - y0) / dCell);
        return col >= 0 && row >= 0 && col < tWall.cols && row < tWall.rows;
    }
};

ScoreGrid MakeScoreGrid(const std::vector<Point2> &vWall, const std::vector<Point2> &vFloor, double dMarginM)
{
    ScoreGrid g;
    double x1 = -1e9, y1 = -1e9;
    g.x0 = g.y0 = 1e9;
    for (const Point2 &p : vWall) {
        g.x0 = std::min(g.x0, p.x), g.y0 = std::min(g.y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    // The grid is the walls' box widened by the margin on every side; points outside it add
    // nothing to a score.
    g.x0 -= dMarginM, g.y0 -= dMarginM, x1 += dMarginM, y1 += dMarginM;
    // Example: a 4 m wide box with a 2 m margin gives 8 m / 0.1 + 1 = 81 columns.
    int nCols = static_cast<int>((x1 - g.x0) / g.dCell) + 1, nRows = static_cast<int>((y1 - g.y0) / g.dCell) + 1;
    // distanceTransform measures to the nearest zero pixel, so wall cells are set to 0 and all
    // others to 255.
    cv::Mat tFree(nRows, nCols, CV_8U, cv::Scalar(255));
    int col = 0, row = 0;
    g.tWall = cv::Mat::zeros(nRows, nCols, CV_32F);
    for (const Point2 &p : vWall)
        if (g.Cell(p, col, row))
            tFree.at<uchar>(row, col) = 0;
    cv::Mat tDist;
    cv::distanceTransform(tFree, tDist, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    tDist *= g.dCell;
    // Gaussian falloff with sigma 0.2 m: a point 0.2 m from a wall scores about 0.61, and one 0.4
    // m away about 0.14.
    cv::Mat tSq = tDist.mul(tDist) * (-0.5 / (COARSE_SIGMA_M * COARSE_SIGMA_M));
    cv::exp(tSq, g.tWall);
    g.tFloor = cv::Mat::zeros(nRows, nCols, CV_32F);
    for (const Point2 &p : vFloor)
        if (g.Cell(p, col, row) && tDist.at<float>(row, col) > FLOOR_CLEARANCE_M)
            g.tFloor.at<float>(row, col) = 1.0f;
    return g;
}

// Node walls on scene walls count; node walls on floor the scene saw free,
// and floor the node saw free on scene walls, count against the pose.
double Score(const ScoreGrid &g, const std::vector<Point2> &vWall, const std::vector<Point2> &vFree, double tx,
             double ty)
{
    // Only translates: the caller has already rotated both point sets.
    double dSum = 0;
    int col = 0, row = 0;
    for (const Point2 &p : vWall)
        if (g.Cell({p.x + tx, p.y + ty}, col, row))
            dSum += g.tWall.at<float>(row, col) - g.tFloor.at<float>(row, col);
    for (const Point2 &p : vFree)
        if (g.Cell({p.x + tx, p.y + ty}, col, row))
            dSum -= g.tWall.at<float>(row, col);
    return dSum;
}

struct Candidate {
    Pose2 tPose;
    double dScore = 0;
};

void KeepCandidate(std::vector<Candidate> &vBest, const Candidate &c)
{
    // A candidate within 0.5 m and 10° of a kept one replaces it only when better. Otherwise it is
    // added, sorted best first and the list cut to six.
    for (Candidate &b : vBest) {
        // remainder wraps the difference: 355° against 5° is 10°, not 350°.
        double dAngle = std::fabs(std::remainder(b.tPose.dDeg - c.tPose.dDeg, 360.0));
        if (std::hypot(b.tPose.x - c.tPose.x, b.tPose.y - c.tPose.y) < 0.5 && dAngle < 10) {
            if (c.dScore > b.dScore)
                b = c;
            return;
        }
    }
    vBest.push_back(c);
    std::sort(vBest.begin(), vBest.end(), [](const Candidate &a, const Candidate &b) { return a.dScore > b.dScore; });
    if (vBest.size() > CANDIDATES)
        vBest.pop_back();
}

// Nearest scene point lookups on a hash grid.
class PointIndex
{
public:
    // Keeps a reference to vPoints, which must outlive the index; points are bucketed by
    // floor(coordinate / cell).
    PointIndex(const std::vector<Point2> &vPoints, double dCell) : m_vPoints(vPoints), m_dCell(dCell)
    {
        for (size_t i = 0; i < vPoints.size(); ++i)
            m_mapCells[Key(Cx(vPoints[i].x), Cx(vPoints[i].y))].push_back(static_cast<int>(i));
    }
    // Index of the nearest point within dMax, or -1.
    int Nearest(const Point2 &p, double dMax) const
    {
        // Enough rings of cells to cover dMax: 0.3 m with 0.1 m cells gives 3 rings, a 7 by 7
        // block.
        int nRing = static_cast<int>(std::ceil(dMax / m_dCell));
        int cx = Cx(p.x), cy = Cx(p.y), nBest = -1;
        // Only points strictly closer than dMax can win; on equal distance the first one found
        // stays.
        double dBest = dMax * dMax;
        for (int i = cx - nRing; i <= cx + nRing; ++i)
            for (int j = cy - nRing; j <= cy + nRing; ++j) {
                auto it = m_mapCells.find(Key(i, j));
                if (it == m_mapCells.end())
                    continue;
                for (int k : it->second) {
                    double dx = m_vPoints[k].x - p.x, dy = m_vPoints[k].y - p.y, d = dx * dx + dy * dy;
                    if (d < dBest)
                        dBest = d, nBest = k;
                }
            }
        return nBest;
    }
    const Point2 &At(int i) const { return m_vPoints[i]; }

private:
    int Cx(double d) const { return static_cast<int>(std::floor(d / m_dCell)); }
    static int64_t Key(int i, int j) { return (static_cast<int64_t>(i) << 32) ^ static_cast<uint32_t>(j); }
    const std::vector<Point2> &m_vPoints;
    double m_dCell;
    std::unordered_map<int64_t, std::vector<int>> m_mapCells;
};

// Closed-form rigid 2D fit of matched pairs: node point -> scene point,
// each pair weighted.
Pose2 FitPairs(const std::vector<Point2> &vFrom, const std::vector<Point2> &vTo, const std::vector<double> &vWeight)
{
    // Takes weighted centroids, gets the angle from the summed dot and cross products of the
    // centred pairs, then moves the rotated from-centroid onto the to-centroid. Example:
    // (1,0)→(0,1) and (−1,0)→(0,−1) give dot 0 and cross 2, so 90°. The caller passes at least ten
    // pairs of weight 1, so n is not zero.
    double fx = 0, fy = 0, tx = 0, ty = 0, n = 0;
    for (size_t i = 0; i < vFrom.size(); ++i) {
        double w = vWeight[i];
        fx += w * vFrom[i].x, fy += w * vFrom[i].y, tx += w * vTo[i].x, ty += w * vTo[i].y, n += w;
    }
    fx /= n, fy /= n, tx /= n, ty /= n;
    double sDot = 0, sCross = 0;
    for (size_t i = 0; i < vFrom.size(); ++i) {
        double ax = vFrom[i].x - fx, ay = vFrom[i].y - fy, bx = vTo[i].x - tx, by = vTo[i].y - ty;
        sDot += vWeight[i] * (ax * bx + ay * by);
        sCross += vWeight[i] * (ax * by - ay * bx);
    }
    double a = std::atan2(sCross, sDot);
    return {tx - (std::cos(a) * fx - std::sin(a) * fy), ty - (std::sin(a) * fx + std::cos(a) * fy), a * 180 / PI};
}

Pose2 Compose(const Pose2 &a, const Pose2 &b)
{
    // Applies b first, then a: b's position is moved by a, and the angles add.
    Point2 t = Apply(a, {b.x, b.y});
    return {t.x, t.y, a.dDeg + b.dDeg};
}

std::vector<Point2> Sample(const std::vector<Point2> &v, size_t nMax)
{
    // Even stride: 1000 points cut to 300 take indices 0, 3, 6, 9, 13, …
    if (v.size() <= nMax)
        return v;
    std::vector<Point2> vOut;
    double dStep = static_cast<double>(v.size()) / nMax;
    for (size_t i = 0; i < nMax; ++i)
        vOut.push_back(v[static_cast<size_t>(i * dStep)]);
    return vOut;
}

// Floor the node saw, away from its own walls.
std::vector<Point2> FreeFloor(const std::vector<Point2> &vWall, const std::vector<Point2> &vFloor)
{
    // Node walls are thinned to 10 cm, floor to 20 cm. A floor point is kept only when no wall
    // lies within 30 cm.
    std::vector<Point2> vWallThin = ThinPoints(vWall, 0.1);
    PointIndex index(vWallThin, 0.3);
    std::vector<Point2> vFree;
    for (const Point2 &p : ThinPoints(vFloor, 0.2))
        if (index.Nearest(p, FLOOR_CLEARANCE_M) < 0)
            vFree.push_back(p);
    return vFree;
}

} // namespace

Point2 Apply(const Pose2 &tPose, const Point2 &p)
{
    // Rotates counter-clockwise by dDeg, then translates.
    double a = tPose.dDeg * PI / 180, c = std::cos(a), s = std::sin(a);
    return {c * p.x - s * p.y + tPose.x, s * p.x + c * p.y + tPose.y};
}

std::vector<Point2> Transformed(const Pose2 &tPose, const std::vector<Point2> &vPoints)
{
    std::vector<Point2> vOut;
    vOut.reserve(vPoints.size());
    for (const Point2 &p : vPoints)
        vOut.push_back(Apply(tPose, p));
    return vOut;
}

MatchResult RefineIcp(const std::vector<Point2> &vScene, const std::vector<Point2> &vNode, const Pose2 &tStart)
{
    // Scene walls are indexed on 10 cm cells, and up to 4000 node points are used.
    PointIndex index(vScene, 0.1);
    std::vector<Point2> vSample = Sample(vNode, 4000);
    Pose2 tPose = tStart;
    for (int nIter = 0; nIter < 40; ++nIter) {
        // The pairing radius shrinks from 0.5 m by 15 % each pass and stops at 3 cm, reached at
        // pass 18 counting from 0.
        double dMax = std::max(FIT_M, 0.5 * std::pow(0.85, nIter));
        std::vector<Point2> vFrom, vTo;
        std::vector<double> vWeight;
        for (const Point2 &p : vSample) {
            Point2 q = Apply(tPose, p);
            // q is already in the scene frame, so the fitted step is composed in front of the
            // current pose.
            int k = index.Nearest(q, dMax);
            if (k >= 0)
                vFrom.push_back(q), vTo.push_back(index.At(k)), vWeight.push_back(1.0);
        }
        // With fewer than ten pairs the pose reached so far is kept.
        if (vFrom.size() < 10)
            break;
        Pose2 tStep = FitPairs(vFrom, vTo, vWeight);
        tPose = Compose(tStep, tPose);
        // Stops early only once the radius is at 3 cm, so small steps while it still shrinks do
        // not end the search.
        if (dMax <= FIT_M && std::hypot(tStep.x, tStep.y) < 1e-4 && std::fabs(tStep.dDeg) < 1e-3)
            break;
    }
    // dConflict is set by MatchNode; the other measures are counted below on the same sample.
    MatchResult r{tPose, 0, 0};
    double dSq = 0;
    int nIn = 0;
    for (const Point2 &p : vSample) {
        Point2 q = Apply(tPose, p);
        int k = index.Nearest(q, INLIER_M);
        if (k >= 0) {
            ++nIn;
            dSq += std::pow(q.x - index.At(k).x, 2) + std::pow(q.y - index.At(k).y, 2);
        }
    }
    // Example: 2400 of 4000 sample points within 5 cm gives 0.6.
    r.dInliers = vSample.empty() ? 0 : static_cast<double>(nIn) / vSample.size();
    r.dRmsM = nIn > 0 ? std::sqrt(dSq / nIn) : 0;
    return r;
}

MatchResult MatchNode(const std::vector<Point2> &vSceneWall, const std::vector<Point2> &vSceneFloor,
                      const NodeCloud &tNode, const Pose2 &tGuess, const MatchSettings &t, const WallsAtPose &fnWalls)
{
    // The margin is the search radius, so shifted node walls stay on the grid around the scene.
    ScoreGrid g = MakeScoreGrid(vSceneWall, vSceneFloor, t.dSearchRadiusM);
    // Coarse walls are thinned to 20 cm, then capped at 300 points.
    std::vector<Point2> vCoarse = Sample(ThinPoints(tNode.vWall, 0.2), COARSE_POINTS);
    std::vector<Point2> vFree = Sample(FreeFloor(tNode.vWall, tNode.vFloor), COARSE_POINTS);
    std::vector<Candidate> vBest;
    // Every rotation relative to the guess angle is tried. Shifts step 20 cm, so a 2 m radius
    // gives 21 × 21 positions per angle.
    for (double dDeg = 0; dDeg < 360; dDeg += t.dAngleStepDeg) {
        std::vector<Point2> vRot = Transformed({0, 0, tGuess.dDeg + dDeg}, vCoarse);
        std::vector<Point2> vRotFree = Transformed({0, 0, tGuess.dDeg + dDeg}, vFree);
        for (double dx = -t.dSearchRadiusM; dx <= t.dSearchRadiusM; dx += 2 * COARSE_CELL_M)
            for (double dy = -t.dSearchRadiusM; dy <= t.dSearchRadiusM; dy += 2 * COARSE_CELL_M) {
                Candidate c{{tGuess.x + dx, tGuess.y + dy, tGuess.dDeg + dDeg}, 0};
                c.dScore = Score(g, vRot, vRotFree, c.tPose.x, c.tPose.y);
                // When six are kept, a candidate no better than the last is skipped without
                // merging.
                if (vBest.size() < CANDIDATES || c.dScore > vBest.back().dScore)
                    KeepCandidate(vBest, c);
            }
    }
    MatchResult tBest;
    double dBestValue = -1e9;
    for (const Candidate &c : vBest) {
        // ICP uses all the node's walls, not the coarse sample.
        MatchResult r = RefineIcp(vSceneWall, tNode.vWall, c.tPose);
        std::vector<Point2> vJudged = vCoarse;
        // With mirrors, only the walls in front of marked mirrors at the ICP pose are refined
        // again. This happens when at least 50 remain, and the pose is then judged on them.
        if (fnWalls) {
            std::vector<Point2> vWalls = fnWalls(r.tPose);
            if (vWalls.size() >= 50) {
                r = RefineIcp(vSceneWall, vWalls, r.tPose);
                vJudged = Sample(ThinPoints(vWalls, 0.2), COARSE_POINTS);
            }
        }
        // Judged again where ICP left it; close calls go to the pose nearer the guess.
        double dValue = Score(g, Transformed({0, 0, r.tPose.dDeg}, vJudged), Transformed({0, 0, r.tPose.dDeg}, vFree),
                              r.tPose.x, r.tPose.y) -
                        0.5 * std::hypot(r.tPose.x - tGuess.x, r.tPose.y - tGuess.y);
        // The penalty is 0.5 per metre from the guess: a pose 3 m farther loses 1.5, so a score
        // lead below that goes to the nearer pose.
        if (dValue > dBestValue)
            dBestValue = dValue, tBest = r;
    }
    // Angle wrapped into −180° to 180°.
    tBest.tPose.dDeg = std::remainder(tBest.tPose.dDeg, 360.0);
    // Conflict counts the coarse walls at the final pose on scene free-floor cells, even when
    // mirror-clipped walls were judged.
    int nOnFree = 0, col = 0, row = 0;
    for (const Point2 &p : Transformed(tBest.tPose, vCoarse))
        if (g.Cell(p, col, row) && g.tFloor.at<float>(row, col) > 0)
            ++nOnFree;
    // An empty coarse sample gives a conflict of 0.
    tBest.dConflict = vCoarse.empty() ? 0 : static_cast<double>(nOnFree) / vCoarse.size();
    return tBest;
}
