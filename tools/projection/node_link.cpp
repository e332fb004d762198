/*
 * Matches one node's wall points onto another's by weighted point-to-line ICP and keeps the links
 * found in a scene file. MakeLineCloud keeps only target points with a clear wall direction,
 * storing each one's normal and range variance. LinkNodes pairs each thinned source point with its
 * nearest target point and solves a 3x3 normal equation for a step in x, y and angle. It repeats
 * this with a shrinking pairing radius and keeps the final H as the link's information. LoadLinks
 * and SaveLinks share one line format under a key line.
 */
#include "node_link.h"

#include "scene_files.h"

#include <cmath>
#include <fstream>
#include <opencv2/core.hpp>
#include <sstream>
#include <unordered_map>

namespace
{

constexpr double PI = 3.14159265358979323846;
constexpr double NORMAL_RADIUS_M = 0.15;
constexpr double SOURCE_CELL_M = 0.04;
// Pairs farther apart than this at the end are not the same wall.
constexpr double PAIR_M = 0.08;
constexpr double RESIDUAL_SCALE_M = 0.03;
// The placements are within centimetres; a link that moves a node farther
// found another wall than the one both saw.
constexpr double MAX_CORRECTION_M = 0.3, MAX_CORRECTION_DEG = 3.0;
constexpr int MIN_PAIRS = 150;

// Range noise of a depth sensor grows with the square of the distance; a
// point's weight is the inverse of its variance (in m^-2).
double RangeVariance(const Point2 &p)
{
    // Example: a point 2 m away gives r2 = 1, s = 0.02 m and variance 4e-4; at the node itself s =
    // 0.01 m.
    double r2 = (p.x * p.x + p.y * p.y) / 4.0; // (range / 2 m)^2
    double s = 0.01 * (1.0 + r2);
    return s * s;
}

class GridIndex
{
public:
    // Keeps only a reference to vPoints, so that vector must outlive the index.
    GridIndex(const std::vector<Point2> &vPoints, double dCell) : m_vPoints(vPoints), m_dCell(dCell)
    {
        for (size_t i = 0; i < vPoints.size(); ++i)
            m_mapCells[Key(Cx(vPoints[i].x), Cx(vPoints[i].y))].push_back(static_cast<int>(i));
    }
    template <typename F> void ForNear(const Point2 &p, double dRadius, F f) const
    {
        // Scans every cell that could hold a point within the radius. The true distance test below
        // then filters the candidates.
        int nRing = static_cast<int>(std::ceil(dRadius / m_dCell)), cx = Cx(p.x), cy = Cx(p.y);
        for (int i = cx - nRing; i <= cx + nRing; ++i)
            for (int j = cy - nRing; j <= cy + nRing; ++j) {
                auto it = m_mapCells.find(Key(i, j));
                if (it == m_mapCells.end())
                    continue;
                for (int k : it->second) {
                    double dx = m_vPoints[k].x - p.x, dy = m_vPoints[k].y - p.y, d2 = dx * dx + dy * dy;
                    if (d2 <= dRadius * dRadius)
                        f(k, d2);
                }
            }
    }
    int Nearest(const Point2 &p, double dMax) const
    {
        int nBest = -1;
        // Returns -1 when no point lies within dMax.
        double dBest = 1e18;
        ForNear(p, dMax, [&](int k, double d2) {
            if (d2 < dBest)
                dBest = d2, nBest = k;
        });
        return nBest;
    }

private:
    int Cx(double d) const { return static_cast<int>(std::floor(d / m_dCell)); }
    static int64_t Key(int i, int j) { return (static_cast<int64_t>(i) << 32) ^ static_cast<uint32_t>(j); }
    const std::vector<Point2> &m_vPoints;
    double m_dCell;
    std::unordered_map<int64_t, std::vector<int>> m_mapCells;
};

// Direction across the wall at p from its neighbours; false where they do
// not lie along a line (corners, clutter, scattered far returns).
bool WallNormal(const std::vector<Point2> &vPoints, const GridIndex &index, const Point2 &p, Point2 &n)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    int c = 0;
    index.ForNear(p, NORMAL_RADIUS_M, [&](int k, double) {
        double x = vPoints[k].x - p.x, y = vPoints[k].y - p.y;
        sx += x, sy += y, sxx += x * x, sxy += x * y, syy += y * y, ++c;
    });
    if (c < 5)
        return false;
    // These are the covariance entries a, b and d of the neighbours. The eigenvalues of a 2x2
    // symmetric matrix are the mean of the diagonal plus or minus dRoot.
    double mx = sx / c, my = sy / c, a = sxx / c - mx * mx, b = sxy / c - mx * my, d = syy / c - my * my;
    double dMid = (a + d) / 2, dRoot = std::sqrt(std::max(0.0, (a - d) * (a - d) / 4 + b * b));
    double dSmall = dMid - dRoot, dLarge = dMid + dRoot;
    // A point is kept only when the spread across the line is at most a tenth of the spread along
    // it.
    if (dLarge <= 0 || dSmall > 0.1 * dLarge)
        return false;
    // Eigenvector of the small eigenvalue.
    double nx = b, ny = dSmall - a;
    // When the first row of (C - small I) is zero, the second row gives the eigenvector; an axis
    // is the last fallback.
    if (std::fabs(nx) + std::fabs(ny) < 1e-12)
        nx = d - dSmall, ny = -b;
    if (std::fabs(nx) + std::fabs(ny) < 1e-12)
        nx = a <= d ? 1 : 0, ny = a <= d ? 0 : 1;
    double l = std::hypot(nx, ny);
    n = {nx / l, ny / l};
    return true;
}

struct Normal3 {
    // H accumulates w J J^T and g accumulates w r J over all pairs of one iteration.
    cv::Matx33d H = cv::Matx33d::zeros();
    cv::Vec3d g = cv::Vec3d::all(0);
};

} // namespace

LineCloud MakeLineCloud(const std::vector<Point2> &vWall)
{
    LineCloud c;
    GridIndex index(vWall, NORMAL_RADIUS_M);
    for (const Point2 &p : vWall) {
        Point2 n;
        if (!WallNormal(vWall, index, p, n))
            continue;
        c.vPoints.push_back(p);
        c.vNormals.push_back(n);
        c.vVariance.push_back(RangeVariance(p));
    }
    return c;
}

NodeLink LinkNodes(const LineCloud &tTarget, const std::vector<Point2> &vSourceWall, const Pose2 &tGuess)
{
    NodeLink link;
    link.tRel = tGuess;
    std::vector<Point2> vSource = ThinPoints(vSourceWall, SOURCE_CELL_M);
    // Too few points returns the guess unchanged, with bUsed false.
    if (tTarget.vPoints.size() < 10 || vSource.size() < 10)
        return link;
    GridIndex index(tTarget.vPoints, 0.1);
    Pose2 &t = link.tRel;
    Normal3 eq;
    for (int nIter = 0; nIter < 40; ++nIter) {
        // The pairing radius starts at 0.3 m and shrinks by 0.8 each iteration: 0.3 * 0.8^6 =
        // 0.079, so from iteration 6 it stays at PAIR_M.
        double dMax = std::max(PAIR_M, 0.3 * std::pow(0.8, nIter));
        eq = Normal3{};
        link.nPairs = 0;
        for (const Point2 &p : vSource) {
            Point2 q = Apply(t, p);
            int k = index.Nearest(q, dMax);
            if (k < 0)
                continue;
            const Point2 &n = tTarget.vNormals[k], &s = tTarget.vPoints[k];
            // This is the signed distance of the moved source point from the target point's wall
            // line.
            double r = n.x * (q.x - s.x) + n.y * (q.y - s.y);
            double u = r / RESIDUAL_SCALE_M;
            // Pairs are weighted by the inverse of the combined variance. A 3 cm residual halves
            // the weight, so far pairs count little.
            double w = 1.0 / ((tTarget.vVariance[k] + RangeVariance(p)) * (1 + u * u));
            // These are the derivatives of r by x, y and the angle in radians, with the rotation
            // taken about the node's position t.
            cv::Vec3d J(n.x, n.y, -n.x * (q.y - t.y) + n.y * (q.x - t.x));
            eq.H += w * J * J.t();
            eq.g += w * r * J;
            // Only pairs within 4 cm count as found.
            if (std::fabs(r) < PAIR_M / 2)
                ++link.nPairs;
        }
        cv::Mat tStep;
        // Solves H d = -g. With fewer than 10 pairs or an H that is not positive definite, it
        // returns the pose reached so far with bUsed still false.
        if (link.nPairs < 10 || !cv::solve(cv::Mat(eq.H), cv::Mat(-eq.g), tStep, cv::DECOMP_CHOLESKY))
            return link;
        const cv::Vec3d d(tStep.ptr<double>());
        t.x += d[0], t.y += d[1], t.dDeg += d[2] * 180 / PI;
        // It stops only once the radius is at its floor and the step is negligible.
        if (dMax <= PAIR_M && std::hypot(d[0], d[1]) < 1e-5 && std::fabs(d[2]) < 1e-5)
            break;
    }
    // Stores the upper triangle of the last iteration's H in the xx xy xa yy ya aa order.
    link.adInfo = {eq.H(0, 0), eq.H(0, 1), eq.H(0, 2), eq.H(1, 1), eq.H(1, 2), eq.H(2, 2)};
    // The share is counted over the thinned source points.
    link.dShare = static_cast<double>(link.nPairs) / vSource.size();
    // remainder wraps the angle difference into [-180, 180], so 359 against 1 degree gives -2.
    link.bUsed = link.nPairs >= MIN_PAIRS && std::hypot(t.x - tGuess.x, t.y - tGuess.y) < MAX_CORRECTION_M &&
                 std::fabs(std::remainder(t.dDeg - tGuess.dDeg, 360.0)) < MAX_CORRECTION_DEG;
    return link;
}

std::vector<NodeLink> LoadLinks(const std::string &strSceneFolder, const std::string &strKey)
{
    std::vector<NodeLink> vLinks;
    std::ifstream in(strSceneFolder + "/vesk_links.txt");
    std::string strLine, strWord;
    // The first line must match the key exactly; otherwise no links are returned and all are made
    // again.
    if (!std::getline(in, strLine) || strLine != "key " + strKey)
        return vLinks;
    while (std::getline(in, strLine)) {
        std::istringstream ss(strLine);
        NodeLink l;
        int nUsed = 0;
        if (!(ss >> l.nTarget >> l.nSource >> l.tRel.x >> l.tRel.y >> l.tRel.dDeg))
            continue;
        // These reads are not checked. A short line then fails at nPairs and is skipped.
        for (double &d : l.adInfo)
            ss >> d;
        if (ss >> l.nPairs >> l.dShare >> nUsed) {
            l.bUsed = nUsed != 0;
            vLinks.push_back(l);
        }
    }
    return vLinks;
}

bool SaveLinks(const std::string &strSceneFolder, const std::string &strKey, const std::vector<NodeLink> &vLinks)
{
    std::ostringstream out;
    // Twelve significant digits keep the saved poses and information close to the computed values.
    out.precision(12);
    out << "key " << strKey << "\n";
    for (const NodeLink &l : vLinks) {
        out << l.nTarget << " " << l.nSource << " " << l.tRel.x << " " << l.tRel.y << " " << l.tRel.dDeg;
        for (double d : l.adInfo)
            out << " " << d;
        out << " " << l.nPairs << " " << l.dShare << " " << (l.bUsed ? 1 : 0) << "\n";
    }
    return WriteTextAtomically(strSceneFolder + "/vesk_links.txt", out.str());
}
