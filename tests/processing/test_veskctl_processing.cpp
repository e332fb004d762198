// veskctl project pack and build-layout, run as the built program.
#include "node_path.h"
#include "pack_fixture.h"
#include "sim_scene.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace
{

// Exact whole-line match against the tool's output lines.
bool HasLine(const ToolRun &r, const std::string &strLine)
{
    return std::find(r.vLines.begin(), r.vLines.end(), strLine) != r.vLines.end();
}

} // namespace

TEST(VeskctlProcessing, PackPrintsEveryReportAndEndsWithBase)
{
    PackFixture f;
    CProject &p = f.Make(" -Cxtion: -B -mhc0", 2);
    // Packs only node 2 of a two-node project.
    ToolRun r = RunTool(VESKCTL_PATH, {"project", "pack", p.GetProjectFolder(), "--node", "2"});
    EXPECT_EQ(r.nExit, 0);
    EXPECT_TRUE(HasLine(r, "0 5"));
    EXPECT_TRUE(HasLine(r, "1 " + f.Zip("depth2_location_02.7z")));
    // Line breaks inside a message appear as a backslash and n, so each report stays on one line.
    EXPECT_TRUE(HasLine(r, "3 \\n打包采集点\\n"));
    ASSERT_FALSE(r.vLines.empty());
    // The base archive is always reported last, after the node archives.
    EXPECT_EQ(r.vLines.back(), "2 " + f.Zip("base.7z"));

    // Node 9 is not in the project.
    EXPECT_EQ(RunTool(VESKCTL_PATH, {"project", "pack", p.GetProjectFolder(), "--node", "9"}).nExit, 1);
    // A folder that holds no project.
    EXPECT_EQ(RunTool(VESKCTL_PATH, {"project", "pack", f.Root() + "/none"}).nExit, 1);
}

// A node whose colour could not be fused is no success: its archive is not
// reported ready and the packing exits with a failure.
TEST(VeskctlProcessing, PackWithAFailedFusionExitsIncomplete)
{
    PackFixture f;
    CProject &p = f.Make("-Cxtion: -mhc0,hc90", 1);
    // One colour image of node 1 is taken away, so its colour fusion fails.
    std::filesystem::remove(f.NodeFolder("color", 1) + "/h90_v0_color_3.jpg");
    ToolRun r = RunTool(VESKCTL_PATH, {"project", "pack", p.GetProjectFolder()});
    EXPECT_EQ(r.nExit, 1);
    EXPECT_FALSE(HasLine(r, "1 " + f.Zip("color_enfused_location_01.7z")));
    EXPECT_TRUE(HasLine(r, "2 " + f.Zip("base.7z")));
    // Four of the five archives are still made, the base among them.
    EXPECT_TRUE(HasLine(r, "veskctl: 1 of 5 archives could not be made"));
}

TEST(VeskctlProcessing, BuildLayoutRunsTheToolForTheNode)
{
    PackFixture f;
    CProject &p = f.Make(" -Cxtion3: -mhc0,hc60x5", 1);
    ASSERT_TRUE(WriteSimCalibration(p.GetProjectFolder()));
    // Gives node 1 simulated images, taken at the first point of the default path, for the layout
    // tool to read.
    ASSERT_TRUE(RenderSimNode(p.GetProjectFolder(), 1, DefaultNodePath()[0]));
    ToolRun r = RunTool(VESKCTL_PATH, {"project", "build-layout", p.GetProjectFolder(), "1", "--size", "320x240"});
    EXPECT_EQ(r.nExit, 0);
    EXPECT_TRUE(HasLine(r, "RESULT(SUCCESS)"));
    // The tool's parameter line, which carries the --size values 320 240.
    EXPECT_TRUE(HasLine(r, " 0 " + p.GetProjectFolder() + " 0 1 -1 0 6 0 320 240"));
    EXPECT_TRUE(HasLine(r, "node event 8 node 1"));
    // Node 4 is not in a one-node project.
    EXPECT_EQ(RunTool(VESKCTL_PATH, {"project", "build-layout", p.GetProjectFolder(), "4"}).nExit, 1);
}
