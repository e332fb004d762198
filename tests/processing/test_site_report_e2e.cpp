// "Ready to leave the site" on real scans: vesk-devsim walks through its
// house, veskctl scans every node over the real SFTP and builds the layout
// after each, and veskctl project report checks the floor: its table on
// standard output, exit 0 only when no rule is red.
#include "device_test_config.h"
#include "devsim_process.h"
#include "netns_env.h"
#include "project/project.h"
#include "shell_command.h"
#include "sim_scene.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace
{

std::string Slurp(const std::string &strPath)
{
    std::ifstream in(strPath);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Report {
    int nExit = -1;
    std::string strTable;
    // The table's row of a rule of scene 0: "level nodes".
    std::string Row(const std::string &strRule) const
    {
        std::smatch m;
        const std::regex re("^0 +" + strRule + " +(.*)$", std::regex::multiline);
        return std::regex_search(strTable, m, re) ? std::string(m[1]) : "(no row)";
    }
};

class SiteReportE2e : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!InDeviceNetwork())
            GTEST_SKIP() << "needs the private device network (scripts/netns-run)";
    }

    // Nodes nFrom..nTo scanned standing on the path (the simulator runs with
    // the extra options), each placed by the layout build after its scan.
    void ScanWalk(const std::string &strPath, int nFrom, int nTo, std::vector<std::string> vExtra = {},
                  bool bScanFails = false)
    {
        vExtra.insert(vExtra.end(), {"--scan-seconds", "1", "--image-size", "64x48", "--path", strPath});
        ASSERT_TRUE(m_device.Start(m_config.Root() + "/device", vExtra));
        if (m_strGuid.empty()) {
            CProject project(m_config.ProjectRoot());
            ASSERT_TRUE(project.CreateNew("walk <&>", "tester", "", "default", ""));
            m_strGuid = project.GetGuid();
        }
        for (int n = nFrom; n <= nTo; ++n) {
            const ShellCommandResult r =
                RunShellCommand(Veskctl() + " scan '" + m_config.Root() + "/data' " + m_strGuid + " " +
                                std::to_string(n) + " --on-timeout giveup 2>/dev/null");
            EXPECT_EQ(r.nExit, bScanFails ? 1 : 0) << "node " << n << ": " << r.strOutput;
            ASSERT_TRUE(WriteSimCalibration(Folder()));
            RunShellCommand(Veskctl() + " project build-layout '" + Folder() + "' " + std::to_string(n) +
                            " --size 800x600 >/dev/null 2>&1");
        }
        ASSERT_TRUE(m_device.Stop());
    }

    Report RunReport(const std::string &strMore = "")
    {
        ShellCommandResult r =
            RunShellCommand(Veskctl() + " project report '" + Folder() + "'" + strMore + " 2>/dev/null");
        return {r.nExit, r.strOutput};
    }

    void EditNode(int32_t nNode, int32_t nType)
    {
        CProject project(m_config.ProjectRoot());
        ASSERT_TRUE(project.Open(m_strGuid));
        ASSERT_TRUE(project.UpdateNode(nNode, [&](NodeInfo &t) { t.type = nType; }));
        ASSERT_TRUE(project.Save(false));
    }

    std::string Veskctl() const
    {
        std::string strProgram = DevsimProgram();
        return "cd '" + m_config.StartDir() + "' && '" + strProgram.substr(0, strProgram.rfind('/')) + "/veskctl'";
    }
    std::string Folder() const { return m_config.ProjectRoot() + "/" + m_strGuid; }

    DeviceTestConfig m_config{DeviceConfigValues{"192.168.0.118", 4999, 22, true, false, " -Cxtion3: -mhc0,hc60x5"}};
    DevsimProcess m_device;
    std::string m_strGuid;
};

} // namespace

// A walk through the living room, nodes 2 m apart: every rule but the upload
// (amber until the office uploads) is green, and the crew may leave. Node 2
// then made door-passing is 2 m from both neighbours: amber, still ready. A
// fourth node whose scan fails keeps the crew on site.
TEST_F(SiteReportE2e, WalkTwoMetresApartIsReadyUntilANodeFails)
{
    const std::string strPath = "1.0,2.5,0;3.0,2.5,0;5.0,2.5,0;5.0,4.0,0";
    ScanWalk(strPath, 1, 3);
    Report r = RunReport(" --html '" + m_config.Root() + "/report.html'");
    EXPECT_EQ(r.nExit, 0) << r.strTable;
    for (const char *pszRule : {"scanned", "verified", "placed", "spacing"})
        EXPECT_EQ(r.Row(pszRule), "green  -") << pszRule << "\n" << r.strTable;
    EXPECT_NE(r.Row("uploaded").find("amber"), std::string::npos) << r.strTable;
    EXPECT_NE(r.strTable.find("\nready to leave the site\n"), std::string::npos) << r.strTable;
    const std::string strHtml = Slurp(m_config.Root() + "/report.html");
    EXPECT_NE(strHtml.find("walk &lt;&amp;&gt;"), std::string::npos);
    EXPECT_NE(strHtml.find("data:image/png;base64,"), std::string::npos);

    EditNode(2, NODE_TYPE_DOOR);
    r = RunReport();
    EXPECT_EQ(r.nExit, 0) << r.strTable;
    EXPECT_TRUE(std::regex_search(r.Row("spacing"),
                                  std::regex(R"(^amber +node 2: door-passing, (1\.9|2\.[01]) m from node 1)")))
        << r.strTable;

    ScanWalk(strPath, 4, 4, {"--fault", "abort@50"}, true);
    // With VESK_PICTURE_DIR set the page is kept there (docs/ shows it in a browser).
    const char *pszKeep = std::getenv("VESK_PICTURE_DIR");
    r = RunReport(pszKeep != nullptr ? " --html '" + std::string(pszKeep) + "/site_report.html'" : "");
    EXPECT_EQ(r.nExit, 1) << r.strTable;
    EXPECT_EQ(r.Row("scanned"), "red    node 4: failed or stopped") << r.strTable;
    EXPECT_NE(r.strTable.find("\nnot ready to leave the site\n"), std::string::npos) << r.strTable;
}

// The same walk with node 2 placed 5 m from node 1: red, naming node 2.
TEST_F(SiteReportE2e, NodeFiveMetresFromItsNeighbourIsRed)
{
    ScanWalk("1.0,2.5,0;6.0,2.5,0;4.0,2.5,0", 1, 3);
    const Report r = RunReport();
    EXPECT_EQ(r.nExit, 1) << r.strTable;
    EXPECT_TRUE(std::regex_search(r.Row("spacing"),
                                  std::regex(R"(^red +node 2: (4\.[89]|5\.[01]) m from node 1 \(at most 3\.5 m\)$)")))
        << r.strTable;
    EXPECT_EQ(r.Row("scanned"), "green  -") << r.strTable;
}
