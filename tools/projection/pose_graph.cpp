#include "pose_graph.h"

#include <cmath>
#include <opencv2/core.hpp>
#include <set>

namespace
{

constexpr double PI = 3.14159265358979323846;
// Disagreement at which a link counts half: first well above what a walk's
// drift leaves between its first and last node, then, with the drift gone,
// close to what two good links differ by, so that a link that matched another
// wall (up to the 30 cm a link may move a node) hardly pulls.
constexpr double ROBUST_M[] = {0.1, 0.05, 0.03, 0.02};
constexpr double ROBUST_M_PER_RAD = 0.1 / (2.0 * PI / 180);

// Nodes linked to the anchor through used links: the others have nothing to hold them.
std::set<int> LinkedToAnchor(const std::map<int, Pose2> &mapPoses, const std::vector<NodeLink> &vLinks, int nAnchor)
{
    std::set<int> setLinked{nAnchor};
    for (bool bGrew = true; bGrew;) {
        bGrew = false;
        for (const NodeLink &l : vLinks) {
            if (!l.bUsed || !mapPoses.count(l.nTarget) || !mapPoses.count(l.nSource))
                continue;
            bool bT = setLinked.count(l.nTarget) != 0, bS = setLinked.count(l.nSource) != 0;
            if (bT != bS) {
                setLinked.insert(bT ? l.nSource : l.nTarget);
                bGrew = true;
            }
        }
    }
    return setLinked;
}

cv::Matx33d Information(const NodeLink &l)
{
    const auto &a = l.adInfo;
    return {a[0], a[1], a[2], a[1], a[3], a[4], a[2], a[4], a[5]};
}

// One Gauss-Newton step over all links; the largest change comes back.
double Step(std::map<int, Pose2> &mapPoses, const std::vector<NodeLink> &vLinks, const std::map<int, int> &mapIndex,
            double dRobustM)
{
    const int nVars = 3 * static_cast<int>(mapIndex.size());
    cv::Mat H = cv::Mat::zeros(nVars, nVars, CV_64F), b = cv::Mat::zeros(nVars, 1, CV_64F);
    for (const NodeLink &l : vLinks) {
        auto itT = mapIndex.find(l.nTarget), itS = mapIndex.find(l.nSource);
        if (!l.bUsed || (itT == mapIndex.end() && itS == mapIndex.end()) || !mapPoses.count(l.nTarget) ||
            !mapPoses.count(l.nSource))
            continue;
        const Pose2 &pi = mapPoses[l.nTarget], &pj = mapPoses[l.nSource];
        double a = pi.dDeg * PI / 180, c = std::cos(a), s = std::sin(a), dx = pj.x - pi.x, dy = pj.y - pi.y;
        cv::Vec3d e(c * dx + s * dy - l.tRel.x, -s * dx + c * dy - l.tRel.y,
                    std::remainder((pj.dDeg - pi.dDeg - l.tRel.dDeg) * PI / 180, 2 * PI));
        cv::Matx33d A(-c, -s, -s * dx + c * dy, s, -c, -c * dx - s * dy, 0, 0, -1);
        cv::Matx33d B(c, s, 0, -s, c, 0, 0, 0, 1);
        double dRad = dRobustM / ROBUST_M_PER_RAD;
        double m2 = (e[0] * e[0] + e[1] * e[1]) / (dRobustM * dRobustM) + e[2] * e[2] / (dRad * dRad);
        cv::Matx33d W = Information(l) * (1.0 / (1.0 + m2));
        const std::pair<const cv::Matx33d *, std::map<int, int>::const_iterator> vSides[] = {{&A, itT}, {&B, itS}};
        for (const auto &[pJ1, it1] : vSides) {
            if (it1 == mapIndex.end())
                continue;
            cv::Vec3d g = pJ1->t() * (W * e);
            for (int r = 0; r < 3; ++r)
                b.at<double>(3 * it1->second + r) -= g[r];
            for (const auto &[pJ2, it2] : vSides) {
                if (it2 == mapIndex.end())
                    continue;
                cv::Matx33d h = pJ1->t() * W * (*pJ2);
                for (int r = 0; r < 3; ++r)
                    for (int k = 0; k < 3; ++k)
                        H.at<double>(3 * it1->second + r, 3 * it2->second + k) += h(r, k);
            }
        }
    }
    cv::Mat d;
    if (!cv::solve(H, b, d, cv::DECOMP_CHOLESKY))
        return 0;
    double dMax = 0;
    for (const auto &[nId, i] : mapIndex) {
        Pose2 &p = mapPoses[nId];
        p.x += d.at<double>(3 * i), p.y += d.at<double>(3 * i + 1), p.dDeg += d.at<double>(3 * i + 2) * 180 / PI;
        dMax = std::max({dMax, std::fabs(d.at<double>(3 * i)), std::fabs(d.at<double>(3 * i + 1)),
                         std::fabs(d.at<double>(3 * i + 2))});
    }
    return dMax;
}

} // namespace

int RefinePoses(std::map<int, Pose2> &mapPoses, const std::vector<NodeLink> &vLinks, int nAnchor)
{
    std::set<int> setLinked = LinkedToAnchor(mapPoses, vLinks, nAnchor);
    std::map<int, int> mapIndex; // free nodes -> their place among the unknowns
    for (int nId : setLinked)
        if (nId != nAnchor)
            mapIndex.emplace(nId, static_cast<int>(mapIndex.size()));
    if (mapIndex.empty())
        return 0;
    for (double dRobustM : ROBUST_M)
        for (int nIter = 0; nIter < 10; ++nIter)
            if (Step(mapPoses, vLinks, mapIndex, dRobustM) < 1e-6)
                break;
    for (auto &[nId, p] : mapPoses)
        p.dDeg = std::remainder(p.dDeg, 360.0);
    return static_cast<int>(mapIndex.size());
}
