// The projection tools on depth images of the simulator's house: placement
// against the true poses, the three files the console reads, failures.
#include "node_path.h"
#include "sim_scene.h"
#include "temp_dir.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>

namespace fs = std::filesystem;

namespace
{

constexpr double PI = 3.14159265358979323846;

// One parsed map.txt line; nFields is 7 for every line ReadMap keeps, x and y are its fourth and
// fifth fields and dDeg its sixth.
struct MapLine {
    int nFields = 0;
    double x = 0, y = 0, dDeg = 0;
};

// Splits each line on whitespace and keeps only lines of exactly seven tokens, keyed by the first;
// other lines are skipped, a missing file gives an empty map and a repeated id keeps its last
// line. stoi and stod throw on a non-number field.
std::map<int, MapLine> ReadMap(const std::string &strPath)
{
    std::map<int, MapLine> mapLines;
    std::ifstream in(strPath);
    std::string strLine;
    while (std::getline(in, strLine)) {
        std::istringstream ss(strLine);
        std::vector<std::string> v;
        for (std::string s; ss >> s;)
            v.push_back(s);
        if (v.size() == 7)
            mapLines[std::stoi(v[0])] = {7, std::stod(v[3]), std::stod(v[4]), std::stod(v[5])};
    }
    return mapLines;
}

class ProjectionTools : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(WriteSimCalibration(m_strProject)); }

    // Runs vesk_increment for one node against its parent (-1 for the first node); strSize is
    // split into the width and height arguments, and the other arguments stay fixed.
    ToolRun Increment(int nNode, int nParent, const std::string &strSize = "640 480")
    {
        std::istringstream ss(strSize);
        std::string w, h;
        ss >> w >> h;
        return RunTool(ProjectionToolDir() + "/vesk_increment",
                       {"0", m_strProject, "0", std::to_string(nNode), std::to_string(nParent), "0", "6", "0", w, h});
    }
    std::string Scene(const std::string &strName) const { return m_strProject + "/output/scene_00/" + strName; }

    TempDir m_dir;
    // Initialised after m_dir because it is declared after it.
    const std::string m_strProject = m_dir.Sub("project");
    const std::vector<NodePose> m_vPath = DefaultNodePath();
};

} // namespace

TEST_F(ProjectionTools, IncrementPlacesEachNodeWhereItStood)
{
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(RenderSimNode(m_strProject, n, m_vPath[n - 1]));
        ToolRun r = Increment(n, n == 1 ? -1 : n - 1);
        ASSERT_TRUE(r.Succeeded()) << (r.vLines.empty() ? "" : r.vLines.back());
    }
    std::map<int, MapLine> mapLines = ReadMap(Scene("map.txt"));
    ASSERT_EQ(mapLines.size(), 3u);
    // The map's frame is node 1's; millimetres.
    const NodePose &t1 = m_vPath[0];
    for (int n = 2; n <= 3; ++n) {
        const NodePose &tn = m_vPath[n - 1];
        // Node n's world offset from node 1 is turned by minus node 1's yaw into node 1's frame:
        // with yaw 90 and offset (1, 0), cos -90 = 0 and sin -90 = -1 give (0, -1). The map offset
        // is divided by 1000 to metres and must lie within 5 cm of that.
        double a = -t1.dYawDeg * PI / 180, dx = tn.x - t1.x, dy = tn.y - t1.y;
        double ex = (mapLines[n].x - mapLines[1].x) / 1000, ey = (mapLines[n].y - mapLines[1].y) / 1000;
        EXPECT_LT(std::hypot(ex - (std::cos(a) * dx - std::sin(a) * dy), ey - (std::sin(a) * dx + std::cos(a) * dy)),
                  0.05)
            << "node " << n;
        // remainder by 360 wraps the yaw difference into -180..180, so 359 and -1 compare as
        // equal.
        EXPECT_LT(std::fabs(std::remainder(mapLines[n].dDeg - mapLines[1].dDeg - (tn.dYawDeg - t1.dYawDeg), 360)), 1.0)
            << "node " << n;
    }

    // Scale and map put every node on its dot in the picture, as the console computes it.
    std::ifstream info(Scene("out_thumb_info.txt"));
    // x / s turns millimetres into pixels, so s is millimetres per pixel: with s = 20, x = 1500 mm
    // lands at 75 + 320 = 395. y is negated because image rows grow downward.
    double s = 0;
    ASSERT_TRUE(info >> s);
    ASSERT_GT(s, 0);
    cv::Mat tImage = cv::imread(Scene("out_thumb.png"));
    ASSERT_EQ(tImage.cols, 640);
    ASSERT_EQ(tImage.rows, 480);
    for (const auto &[nId, line] : mapLines) {
        int x = static_cast<int>(std::trunc(line.x / s)) + 640 / 2,
            y = static_cast<int>(std::trunc(-line.y / s)) + 480 / 2;
        ASSERT_TRUE(x >= 0 && y >= 0 && x < 640 && y < 480) << nId;
        // imread gives BGR, so c[2] is red and c[0] blue.
        cv::Vec3b c = tImage.at<cv::Vec3b>(y, x);
        EXPECT_TRUE(c[2] > 150 && c[0] < 100) << "no node dot under node " << nId;
    }
    // Walls: the 7 m long living room wall spans most of its length in pixels.
    cv::Mat tGrey, tDark;
    cv::cvtColor(tImage, tGrey, cv::COLOR_BGR2GRAY);
    // THRESH_BINARY_INV sets pixels darker than 100 to 255; their count must pass 2 * 7000 / s,
    // with s = 20 that is 700 pixels.
    cv::threshold(tGrey, tDark, 100, 255, cv::THRESH_BINARY_INV);
    EXPECT_GT(cv::countNonZero(tDark), static_cast<int>(2 * 7000 / s));
}

// Scanning node 2 again replaces its map line rather than adding one: still two lines, the offset
// within 10 mm and the yaw within 0.2 degrees of the first placement.
TEST_F(ProjectionTools, NodeScannedAgainIsPlacedAnew)
{
    for (int n = 1; n <= 2; ++n) {
        ASSERT_TRUE(RenderSimNode(m_strProject, n, m_vPath[n - 1]));
        ASSERT_TRUE(Increment(n, n - 1).Succeeded());
    }
    std::map<int, MapLine> mapFirst = ReadMap(Scene("map.txt"));
    ASSERT_TRUE(Increment(2, 1).Succeeded());
    std::map<int, MapLine> mapAgain = ReadMap(Scene("map.txt"));
    ASSERT_EQ(mapAgain.size(), 2u);
    EXPECT_NEAR(mapAgain[2].x - mapAgain[1].x, mapFirst[2].x - mapFirst[1].x, 10);
    EXPECT_NEAR(mapAgain[2].dDeg, mapFirst[2].dDeg, 0.2);
}

// The links between nodes are matched once and kept; what changes a node's
// cloud (a new scan, a mirror marked) has its links matched again.
TEST_F(ProjectionTools, LinksAreKeptUntilTheirCloudsChange)
{
    // Reads the link count from the line reporting the scene laid out again: the integer right
    // after the last '(' before " new), ". -1 when no such line is printed.
    auto newLinks = [](const ToolRun &r) {
        for (const std::string &strLine : r.vLines) {
            size_t n = strLine.find(" new), ");
            if (strLine.find("after laying out the scene again") != std::string::npos && n != std::string::npos)
                return std::stoi(strLine.substr(strLine.rfind('(', n) + 1));
        }
        return -1;
    };
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(RenderSimNode(m_strProject, n, m_vPath[n - 1]));
    ASSERT_TRUE(Increment(1, -1).Succeeded());
    EXPECT_EQ(newLinks(Increment(2, 1)), 1);
    EXPECT_EQ(newLinks(Increment(3, 2)), 2);
    std::map<int, MapLine> mapBefore = ReadMap(Scene("map.txt"));
    struct Case {
        const char *pszName;
        std::function<void()> change;
        int nNode, nParent, nNew;
    };
    // The cases run in order and build on each other: the mirror marks written in the second case
    // are still there in the third, so unchanged marks rematch only node 3's links.
    const Case vCases[] = {
        {"node 2 scanned again: its two links", [] {}, 2, 1, 2},
        {"a mirror marked: every link", [&] { ASSERT_TRUE(WriteTextFile(Scene("mirror_marks.txt"), "5 5 20 5\n")); }, 3,
         2, 3},
        {"the same marks again: node 3's two links only", [] {}, 3, 2, 2},
    };
    for (const Case &c : vCases) {
        c.change();
        ToolRun r = Increment(c.nNode, c.nParent);
        ASSERT_TRUE(r.Succeeded()) << c.pszName;
        EXPECT_EQ(newLinks(r), c.nNew) << c.pszName;
    }
    // Matched again from the same clouds, the links lay the scene out as before.
    std::map<int, MapLine> mapAfter = ReadMap(Scene("map.txt"));
    for (int n = 2; n <= 3; ++n) {
        EXPECT_NEAR(mapAfter[n].x - mapAfter[1].x, mapBefore[n].x - mapBefore[1].x, 2) << "node " << n;
        EXPECT_NEAR(mapAfter[n].y - mapAfter[1].y, mapBefore[n].y - mapBefore[1].y, 2) << "node " << n;
    }
}

// Exit 1 is expected where the arguments parse but the work cannot be done, 2 where an argument is
// missing or not a number; every run must end with a line starting RESULT(FAILED, which rfind at
// position 0 tests as a prefix. Node 5 has no depth images because only node 1 was rendered.
TEST_F(ProjectionTools, FailuresEndWithTheFailedResult)
{
    ASSERT_TRUE(RenderSimNode(m_strProject, 1, m_vPath[0]));
    const std::string strTool = ProjectionToolDir() + "/vesk_increment";
    struct Case {
        const char *pszName;
        std::vector<std::string> vArgs;
        int nExit;
    };
    const Case vCases[] = {
        {"no depth images", {"0", m_strProject, "0", "5", "-1", "0", "6", "0", "800", "600"}, 1},
        {"no project", {"0", m_dir.Sub("none"), "0", "1", "-1", "0", "6", "0", "800", "600"}, 1},
        {"missing argument", {"0", m_strProject, "0", "1", "-1", "0", "6", "0", "800"}, 2},
        {"size not a number", {"0", m_strProject, "0", "1", "-1", "0", "6", "0", "wide", "600"}, 2},
        {"zero size", {"0", m_strProject, "0", "1", "-1", "0", "6", "0", "0", "0"}, 1},
    };
    for (const Case &c : vCases) {
        ToolRun r = RunTool(strTool, c.vArgs);
        EXPECT_EQ(r.nExit, c.nExit) << c.pszName;
        ASSERT_FALSE(r.vLines.empty()) << c.pszName;
        EXPECT_EQ(r.vLines.back().rfind("RESULT(FAILED", 0), 0u) << c.pszName;
    }
    // None of the failed runs may have left a scene map.
    EXPECT_FALSE(fs::exists(Scene("map.txt")));
}

// single_fusion writes into the node's own location_04 folder: one map line, a 400 pixel wide
// picture, and no scene map.
TEST_F(ProjectionTools, SingleFusionDrawsTheNodeAlone)
{
    ASSERT_TRUE(RenderSimNode(m_strProject, 4, m_vPath[3]));
    ToolRun r = RunTool(ProjectionToolDir() + "/single_fusion", {m_strProject, "4", "6", "0", "5", "400", "300"});
    ASSERT_TRUE(r.Succeeded()) << (r.vLines.empty() ? "" : r.vLines.back());
    const std::string strFolder = m_strProject + "/output/location_04/";
    EXPECT_EQ(ReadMap(strFolder + "map.txt").size(), 1u);
    EXPECT_EQ(cv::imread(strFolder + "out_thumb.png").cols, 400);
    EXPECT_FALSE(fs::exists(Scene("map.txt")));
}
