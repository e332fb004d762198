// Real-world depth in the simulator: sensor noise and stray returns drawn from
// the seed, furniture kept clear of the walk, a mirror that shows a room behind
// its wall; all of it off by default.
#include "depth_effects.h"
#include "node_path.h"
#include "scene_renderer.h"
#include "virtual_scene.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{

NodePose Pose(double x, double y, double dYaw)
{
    NodePose p;
    p.x = x, p.y = y, p.dYawDeg = dYaw;
    return p;
}

cv::Mat Depth(const CVirtualScene &scene, const NodePose &p, double h, double v)
{
    cv::Mat tDepth;
    RenderView(scene, p, h, v, IntrinsicsFor(160, 120, DEPTH_HFOV_DEG), nullptr, &tDepth);
    return tDepth;
}

bool Same(const cv::Mat &a, const cv::Mat &b)
{
    return a.size() == b.size() && cv::norm(a, b, cv::NORM_INF) == 0;
}

} // namespace

TEST(DevsimEffects, OffByDefaultLeavesEveryDepthAsItWas)
{
    const CVirtualScene plain;
    CVirtualScene furnished;
    std::string strError;
    ASSERT_TRUE(furnished.Furnish(DepthEffects{}, DefaultNodePath(), strError));
    const NodePose p = Pose(2.5, 2.0, 0);
    for (double h : {0.0, 90.0, 200.0}) {
        cv::Mat a = Depth(plain, p, h, 0), b = Depth(furnished, p, h, 0), c = a.clone();
        ApplySensorEffects(c, DepthEffects{}, 7);
        EXPECT_TRUE(Same(a, b)) << h;
        EXPECT_TRUE(Same(a, c)) << h;
    }
}

// The noise follows the range model, comes back the same for the same seed
// and stream, and differs otherwise.
TEST(DevsimEffects, NoiseGrowsWithTheSquareOfTheRange)
{
    DepthEffects e;
    e.dNoise = 0.02;
    for (double dRange : {2.0, 4.0}) {
        cv::Mat tTrue(200, 200, CV_32F, cv::Scalar(dRange)), tNoisy = tTrue.clone(), tAgain = tTrue.clone();
        ApplySensorEffects(tNoisy, e, 1);
        ApplySensorEffects(tAgain, e, 1);
        EXPECT_TRUE(Same(tNoisy, tAgain));
        cv::Scalar mean, dev;
        cv::meanStdDev(tNoisy - tTrue, mean, dev);
        EXPECT_NEAR(dev[0], NoiseSigmaAt(0.02, dRange), NoiseSigmaAt(0.02, dRange) * 0.05) << dRange;
        EXPECT_NEAR(mean[0], 0, 0.005) << dRange;
        ApplySensorEffects(tAgain = tTrue.clone(), e, 2);
        EXPECT_FALSE(Same(tNoisy, tAgain));
    }
    EXPECT_DOUBLE_EQ(NoiseSigmaAt(0.02, 2.0), 0.02);
    EXPECT_DOUBLE_EQ(NoiseSigmaAt(0.02, 4.0), 0.08);
}

TEST(DevsimEffects, OutliersAreStrayReturnsAndHolesInTheirShare)
{
    DepthEffects e;
    e.dOutliers = 0.1;
    cv::Mat tTrue(300, 300, CV_32F, cv::Scalar(3.0)), t = tTrue.clone();
    ApplySensorEffects(t, e, 5);
    int nFar = 0, nNear = 0, nHole = 0, nOther = 0;
    for (int r = 0; r < t.rows; ++r)
        for (int c = 0; c < t.cols; ++c) {
            float d = t.at<float>(r, c);
            if (d == 0)
                ++nHole;
            else if (d >= 3.0f * 1.3f - 1e-4f)
                ++nFar;
            else if (d <= 3.0f * 0.7f + 1e-4f)
                ++nNear;
            else if (d != 3.0f)
                ++nOther;
        }
    const double dTotal = t.total();
    EXPECT_NEAR((nFar + nNear + nHole) / dTotal, 0.1, 0.01);
    for (int n : {nFar, nNear, nHole})
        EXPECT_NEAR(n / dTotal, 0.1 / 3, 0.006);
    EXPECT_EQ(nOther, 0);
}

TEST(DevsimEffects, FurnitureStandsInRoomsClearOfTheWalkAndDoors)
{
    DepthEffects e;
    e.nClutter = 8;
    const std::vector<NodePose> vPath = DefaultNodePath();
    CVirtualScene a, b, c;
    std::string strError;
    ASSERT_TRUE(a.Furnish(e, vPath, strError));
    ASSERT_TRUE(b.Furnish(e, vPath, strError));
    e.nSeed = 2;
    ASSERT_TRUE(c.Furnish(e, vPath, strError));
    ASSERT_EQ(a.Boxes().size(), 8u);
    EXPECT_EQ(a.Boxes()[3].x0, b.Boxes()[3].x0);
    EXPECT_NE(a.Boxes()[3].x0, c.Boxes()[3].x0);
    for (const CVirtualScene::Box &box : a.Boxes()) {
        EXPECT_GE(a.RoomAt(box.x0, box.y0), 0);
        EXPECT_EQ(a.RoomAt(box.x0, box.y0), a.RoomAt(box.x1, box.y1));
        for (const NodePose &p : vPath)
            EXPECT_FALSE(p.x > box.x0 - 0.5 && p.x < box.x1 + 0.5 && p.y > box.y0 - 0.5 && p.y < box.y1 + 0.5);
        // The front door (5.0-5.9 on the south facade) stays free.
        EXPECT_FALSE(5.45 > box.x0 - 0.8 && 5.45 < box.x1 + 0.8 && box.y0 < 0.8);
    }
    // A box shows in the depth: looking down at it from above its top.
    const CVirtualScene::Box &box = a.Boxes()[0];
    SceneHit tHit = a.Trace({(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2, 1.5}, {0, 0, -1});
    ASSERT_TRUE(tHit.bSurface);
    EXPECT_NEAR(tHit.t, 1.5 - box.z1, 1e-9);
}

// Looking east from the living room at its mirrored east wall, the depth is
// the way to the mirror and back to the west wall; from the kitchen the same
// wall is plain.
TEST(DevsimEffects, MirrorShowsARoomBehindItsWall)
{
    DepthEffects e;
    e.strMirror = "living-east";
    CVirtualScene scene;
    std::string strError;
    ASSERT_TRUE(scene.Furnish(e, {}, strError));
    SceneHit tLiving = scene.Trace({3.0, 4.0, 1.5}, {1, 0, 0});
    ASSERT_TRUE(tLiving.bSurface);
    EXPECT_NEAR(tLiving.t, 4.0 + 7.0, 1e-9);
    SceneHit tKitchen = scene.Trace({9.0, 4.0, 1.5}, {-1, 0, 0});
    ASSERT_TRUE(tKitchen.bSurface);
    EXPECT_NEAR(tKitchen.t, 2.0, 1e-9);
    // The door in that wall stays a door.
    SceneHit tDoor = scene.Trace({3.0, 1.95, 1.0}, {1, 0, 0});
    ASSERT_TRUE(tDoor.bSurface);
    EXPECT_NEAR(tDoor.t, 9.0, 1e-9);

    for (const char *pszBad : {"living", "garage-east", "living-up", "-east"})
        EXPECT_FALSE(scene.Furnish(DepthEffects{0, 0, 0, pszBad, 1}, {}, strError)) << pszBad;
}
