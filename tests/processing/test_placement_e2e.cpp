// Doubtful placements found on a real scan: vesk-devsim walks through its
// house (a mirror on a wall, a node far from its neighbour), veskctl scans
// every node over the real SFTP and builds the layout, and the build names
// the node it doubts on standard error and exits 2.
#include "device_test_config.h"
#include "devsim_process.h"
#include "netns_env.h"
#include "project/project.h"
#include "shell_command.h"
#include "sim_scene.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace
{

constexpr double PI = 3.14159265358979323846;
constexpr int PLAN_W = 800, PLAN_H = 600;

struct BuildResult {
    int nExit = -1;
    std::string strErr;
    std::string strOut; // the tool's lines, for the failure message
};

std::string Slurp(const std::string &strPath)
{
    std::ifstream in(strPath);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class PlacementE2e : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!InDeviceNetwork())
            GTEST_SKIP() << "needs the private device network (scripts/netns-run)";
    }

    // Scans nodes 1..n standing on the path, with the simulator's extra options.
    void ScanWalk(const std::string &strPath, int nNodes, std::vector<std::string> vExtra)
    {
        vExtra.insert(vExtra.end(), {"--scan-seconds", "1", "--image-size", "64x48", "--path", strPath});
        ASSERT_TRUE(m_device.Start(m_config.Root() + "/device", vExtra));
        {
            CProject project(m_config.ProjectRoot());
            ASSERT_TRUE(project.CreateNew("walk", "tester", "", "default", ""));
            m_strGuid = project.GetGuid();
        }
        for (int n = 1; n <= nNodes; ++n) {
            ShellCommandResult r = RunShellCommand(Veskctl() + " scan '" + m_config.Root() + "/data' " + m_strGuid +
                                                   " " + std::to_string(n) + " --on-timeout giveup 2>/dev/null");
            ASSERT_EQ(r.nExit, 0) << r.strOutput;
        }
        ASSERT_TRUE(m_device.Stop());
        ASSERT_TRUE(WriteSimCalibration(Folder()));
    }

    BuildResult BuildLayout(int nNode)
    {
        const std::string strErr = m_config.Root() + "/build.err";
        ShellCommandResult r = RunShellCommand(Veskctl() + " project build-layout '" + Folder() + "' " +
                                               std::to_string(nNode) + " --size 800x600 2>'" + strErr + "'");
        return {r.nExit, Slurp(strErr), r.strOutput};
    }

    std::string Veskctl() const
    {
        std::string strProgram = DevsimProgram();
        return "cd '" + m_config.StartDir() + "' && '" + strProgram.substr(0, strProgram.rfind('/')) + "/veskctl'";
    }
    std::string Folder() const { return m_config.ProjectRoot() + "/" + m_strGuid; }

    // A world point (the simulator's house, metres) on the plan, through node
    // 1's place in map.txt and the scale, as the console puts nodes there.
    void PlanPixel(const NodePose &t1, double x, double y, int &px, int &py) const
    {
        const std::string strScene = Folder() + "/output/scene_00/";
        double s = std::stod(Slurp(strScene + "out_thumb_info.txt"));
        std::istringstream map(Slurp(strScene + "map.txt"));
        int nId = 0;
        std::string a, b;
        double x1 = 0, y1 = 0;
        while (map >> nId >> a >> b >> x1 >> y1 >> a >> b && nId != 1) {
        }
        ASSERT_EQ(nId, 1);
        // The scene frame is node 1's.
        double c = std::cos(-t1.dYawDeg * PI / 180), sn = std::sin(-t1.dYawDeg * PI / 180);
        double dx = x - t1.x, dy = y - t1.y, sx = c * dx - sn * dy, sy = sn * dx + c * dy;
        px = static_cast<int>(std::lround((sx * 1000 + x1) / s)) + PLAN_W / 2;
        py = static_cast<int>(std::lround(-(sy * 1000 + y1) / s)) + PLAN_H / 2;
    }

    DeviceTestConfig m_config{DeviceConfigValues{"192.168.0.118", 4999, 22, true, false, " -Cxtion3: -mhc0,hc60x5"}};
    DevsimProcess m_device;
    std::string m_strGuid;
};

} // namespace

// Two bedroom nodes see the wall to the living room as solid; the living
// room's side of it is a mirror, so node 4 sees a room behind it (beyond the
// house's north wall, too). Node 3 stands by the bedroom door.
TEST_F(PlacementE2e, UnmarkedMirrorIsNamedUntilMarked)
{
    const NodePose t1{1.5, 6.5, 1.5, 0};
    ScanWalk("1.5,6.5,0;3.8,7.0,30;2.4,4.2,0;4.5,2.5,-20", 4, {"--mirror", "living-north"});
    for (int n = 1; n <= 2; ++n) {
        BuildResult r = BuildLayout(n);
        EXPECT_EQ(r.nExit, 0) << "node " << n << ": " << r.strErr;
    }
    BuildLayout(3);
    BuildResult r = BuildLayout(4);
    EXPECT_EQ(r.nExit, 2) << r.strOut;
    EXPECT_NE(r.strErr.find("WARNING(node 4): 可能存在未标记的镜面"), std::string::npos) << r.strErr << r.strOut;

    int x = 0, y = 0, x2 = 0, y2 = 0;
    PlanPixel(t1, 0.0, 5.0, x, y);
    PlanPixel(t1, 7.0, 5.0, x2, y2);
    {
        CProject project(m_config.ProjectRoot());
        ASSERT_TRUE(project.Open(m_strGuid));
        MarkInfo tMark;
        tMark.type = MARK_TYPE_MIRROR;
        tMark.x = x, tMark.y = y, tMark.x2 = x2, tMark.y2 = y2, tMark.r = 10;
        ASSERT_GT(project.AddMark(tMark), 0);
        ASSERT_TRUE(project.Save(true));
    }
    BuildLayout(3);
    r = BuildLayout(4);
    EXPECT_EQ(r.nExit, 0) << r.strErr << r.strOut;
    EXPECT_EQ(r.strErr.find("WARNING("), std::string::npos) << r.strErr;
}

// Node 2 stands 8 m from node 1, in another room: it is flagged, not placed
// as if nothing were wrong.
TEST_F(PlacementE2e, JumpToAnotherRoomIsFlagged)
{
    ScanWalk("1.5,2.5,0;9.5,2.5,0", 2, {});
    EXPECT_EQ(BuildLayout(1).nExit, 0);
    BuildResult r = BuildLayout(2);
    EXPECT_EQ(r.nExit, 2) << r.strOut;
    EXPECT_NE(r.strErr.find("WARNING(node 2)"), std::string::npos) << r.strErr;
    EXPECT_NE(Slurp(Folder() + "/output/scene_00/out_alerts.txt").find("2 "), std::string::npos);
}
