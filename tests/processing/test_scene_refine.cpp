// The projection tool's last pass: links between two nodes' walls and the
// scene laid out again over all links.
#include "node_link.h"
#include "pose_graph.h"
#include "temp_dir.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace
{

constexpr double PI = 3.14159265358979323846;

// The pose of b in a's frame.
Pose2 Relative(const Pose2 &a, const Pose2 &b)
{
    double r = -a.dDeg * PI / 180, dx = b.x - a.x, dy = b.y - a.y;
    return {std::cos(r) * dx - std::sin(r) * dy, std::sin(r) * dx + std::cos(r) * dy,
            std::remainder(b.dDeg - a.dDeg, 360.0)};
}

Pose2 Inverse(const Pose2 &p)
{
    return Relative(p, {0, 0, 0});
}

// An L-shaped room of 6 x 5 m with a 2 x 2 m corner cut out and a pillar:
// walls in every direction, so a link is fixed along both axes.
std::vector<Point2> RoomWalls()
{
    const Point2 vCorners[] = {{0, 0}, {6, 0}, {6, 3}, {4, 3}, {4, 5}, {0, 5}, {0, 0}};
    std::vector<Point2> v;
    for (size_t i = 0; i + 1 < std::size(vCorners); ++i) {
        const Point2 &a = vCorners[i], &b = vCorners[i + 1];
        double dLen = std::hypot(b.x - a.x, b.y - a.y);
        for (double s = 0; s < dLen; s += 0.02)
            v.push_back({a.x + (b.x - a.x) * s / dLen, a.y + (b.y - a.y) * s / dLen});
    }
    for (double s = 0; s < 0.4; s += 0.02)
        for (Point2 p : {Point2{2 + s, 2}, Point2{2.4, 2 + s}, Point2{2.4 - s, 2.4}, Point2{2, 2.4 - s}})
            v.push_back(p);
    return v;
}

// The room's walls as a node at tPose sees them (node frame), with range
// noise growing with the square of the distance and a share of stray points.
std::vector<Point2> Seen(const Pose2 &tPose, double dNoiseAt2m, double dStray, unsigned nSeed)
{
    std::mt19937 gen(nSeed);
    std::normal_distribution<double> gauss(0, 1);
    std::uniform_real_distribution<double> uni(0, 1);
    std::vector<Point2> v;
    for (const Point2 &p : Transformed(Inverse(tPose), RoomWalls())) {
        double r = std::hypot(p.x, p.y), k = 1 + dNoiseAt2m * (r / 2) * (r / 2) * gauss(gen) / r;
        v.push_back({p.x * k, p.y * k});
        if (uni(gen) < dStray)
            v.push_back({p.x * uni(gen) * 2, p.y * uni(gen) * 2});
    }
    return v;
}

} // namespace

TEST(NodeLink, FindsWhereTheSourceStandsFromTheGuess)
{
    const Pose2 tTarget{1.5, 1.0, 20}, tSource{4.5, 1.5, -35};
    const Pose2 tTrue = Relative(tTarget, tSource);
    struct Case {
        const char *pszName;
        double dNoise, dStray;
        Pose2 tOff; // of the guess from the truth
        double dMaxErrM, dMaxErrDeg;
        bool bUsed;
    };
    const Case vCases[] = {
        {"clean, close guess", 0, 0, {0.05, -0.03, 1.0}, 0.002, 0.05, true},
        {"clean, guess at the edge of the reach", 0, 0, {0.15, 0.1, 2.0}, 0.002, 0.05, true},
        {"noise growing with range and strays", 0.02, 0.1, {0.08, 0.05, -1.5}, 0.01, 0.3, true},
        // Farther off than the placements ever are: another wall, not a link.
        {"guess half a metre off", 0, 0, {0.5, 0.4, 0}, 1e9, 1e9, false},
    };
    for (const Case &c : vCases) {
        LineCloud tLines = MakeLineCloud(Seen(tTarget, c.dNoise, c.dStray, 1));
        Pose2 tGuess{tTrue.x + c.tOff.x, tTrue.y + c.tOff.y, tTrue.dDeg + c.tOff.dDeg};
        NodeLink l = LinkNodes(tLines, Seen(tSource, c.dNoise, c.dStray, 2), tGuess);
        EXPECT_EQ(l.bUsed, c.bUsed) << c.pszName;
        if (!c.bUsed)
            continue;
        EXPECT_LT(std::hypot(l.tRel.x - tTrue.x, l.tRel.y - tTrue.y), c.dMaxErrM) << c.pszName;
        EXPECT_LT(std::fabs(std::remainder(l.tRel.dDeg - tTrue.dDeg, 360.0)), c.dMaxErrDeg) << c.pszName;
        // Walls in every direction: the information holds both axes and the turn.
        EXPECT_GT(l.adInfo[0], 0) << c.pszName;
        EXPECT_GT(l.adInfo[3], 0) << c.pszName;
        EXPECT_GT(l.adInfo[5], 0) << c.pszName;
    }
}

TEST(NodeLink, LinksKeptUnderTheirKey)
{
    TempDir dir;
    NodeLink l;
    l.nTarget = 3, l.nSource = 1, l.tRel = {1.25, -2.5, 30.125}, l.adInfo = {1e5, 2, 3, 4e5, 5, 6e5};
    l.nPairs = 321, l.dShare = 0.5, l.bUsed = true;
    ASSERT_TRUE(SaveLinks(dir.Path(), "k1", {l}));
    std::vector<NodeLink> v = LoadLinks(dir.Path(), "k1");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].nTarget, 3);
    EXPECT_EQ(v[0].nSource, 1);
    EXPECT_DOUBLE_EQ(v[0].tRel.dDeg, 30.125);
    EXPECT_DOUBLE_EQ(v[0].adInfo[3], 4e5);
    EXPECT_EQ(v[0].nPairs, 321);
    EXPECT_TRUE(v[0].bUsed);
    // Clouds cut by other mirror marks: the links are matched again.
    EXPECT_TRUE(LoadLinks(dir.Path(), "k2").empty());
}

namespace
{

NodeLink TrueLink(const std::vector<Pose2> &vTruth, int t, int s, double dInfo = 1e5)
{
    NodeLink l;
    l.nTarget = t, l.nSource = s, l.tRel = Relative(vTruth[t], vTruth[s]);
    l.adInfo = {dInfo, 0, 0, dInfo, 0, dInfo * 10};
    l.nPairs = 500, l.bUsed = true;
    return l;
}

} // namespace

TEST(PoseGraph, DriftOfAWalkGoesWhereTheLinksAgree)
{
    // A walk round a square whose placements drifted a little more at every
    // step, linked to each neighbour and its first node to its last.
    std::vector<Pose2> vTruth;
    for (int i = 0; i < 8; ++i)
        vTruth.push_back({i < 4 ? i * 1.5 : (7 - i) * 1.5, i < 4 ? 0.0 : 3.0, i * 10.0});
    struct Case {
        const char *pszName;
        bool bWrongLink; // one link matched another wall, 40 cm off
        double dMaxErrM;
    };
    for (const Case &c : {Case{"consistent links", false, 1e-4}, Case{"one wrong link", true, 0.01}}) {
        std::map<int, Pose2> mapPoses;
        for (int i = 0; i < 8; ++i)
            mapPoses[i] = {vTruth[i].x + 0.01 * i, vTruth[i].y - 0.008 * i, vTruth[i].dDeg + 0.1 * i};
        std::vector<NodeLink> vLinks;
        for (int i = 1; i < 8; ++i)
            vLinks.push_back(TrueLink(vTruth, i, i - 1));
        vLinks.push_back(TrueLink(vTruth, 7, 0));
        vLinks.push_back(TrueLink(vTruth, 5, 2));
        if (c.bWrongLink) {
            NodeLink l = TrueLink(vTruth, 6, 1);
            l.tRel.x += 0.4;
            vLinks.push_back(l);
        }
        // A node without used links stays where it was placed.
        mapPoses[8] = {9, 9, 45};
        NodeLink tUnused = TrueLink(vTruth, 7, 0);
        tUnused.nTarget = 8, tUnused.bUsed = false;
        vLinks.push_back(tUnused);

        EXPECT_EQ(RefinePoses(mapPoses, vLinks, 0), 7) << c.pszName;
        EXPECT_DOUBLE_EQ(mapPoses[0].x, 0) << c.pszName;
        EXPECT_DOUBLE_EQ(mapPoses[8].x, 9) << c.pszName;
        for (int i = 1; i < 8; ++i) {
            EXPECT_LT(std::hypot(mapPoses[i].x - vTruth[i].x, mapPoses[i].y - vTruth[i].y), c.dMaxErrM)
                << c.pszName << ", node " << i;
            EXPECT_LT(std::fabs(mapPoses[i].dDeg - vTruth[i].dDeg), 0.1) << c.pszName << ", node " << i;
        }
    }
}
