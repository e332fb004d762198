// veskctl device info, scan and node verify against vesk-devsim in the private
// network: the headless user of the same session code.
#include "device_test_config.h"
#include "devsim_process.h"
#include "netns_env.h"
#include "project/project.h"
#include "shell_command.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <json/reader.h>
#include <unistd.h>

namespace
{

struct RunResult {
    int nExit = -1;
    std::string strOut;
};

// Runs veskctl in the configuration's start directory (its config.js).
RunResult Veskctl(const DeviceTestConfig &config, const std::string &strArgs)
{
    // veskctl lies beside the simulator in the runtime folder.
    std::string strProgram = DevsimProgram();
    strProgram = strProgram.substr(0, strProgram.rfind('/')) + "/veskctl";
    std::string strCommand = "cd '" + config.StartDir() + "' && '" + strProgram + "' " + strArgs + " 2>/dev/null";
    ShellCommandResult tResult = RunShellCommand(strCommand);
    RunResult r;
    r.strOut = std::move(tResult.strOutput);
    r.nExit = tResult.nExit;
    return r;
}

Json::Value LastJsonLine(const std::string &strOut)
{
    size_t nEnd = strOut.find_last_not_of('\n');
    size_t nStart = nEnd == std::string::npos ? std::string::npos : strOut.rfind('\n', nEnd);
    std::string strLine = nStart == std::string::npos ? strOut : strOut.substr(nStart + 1);
    Json::Value js;
    Json::Reader().parse(strLine, js);
    return js;
}

} // namespace

TEST(VeskctlScan, DeviceInfoScanAndVerify)
{
    if (!InDeviceNetwork())
        GTEST_SKIP() << "needs the private device network (scripts/netns-run)";
    DeviceTestConfig config;
    DevsimProcess device;
    ASSERT_TRUE(device.Start(config.Root() + "/device",
                             {"--scan-seconds", "2", "--image-size", "64x48", "--depth-size", "32x24"}));
    std::string strGuid;
    {
        CProject project(config.ProjectRoot());
        ASSERT_TRUE(project.CreateNew("ctl", "tester", "", "default", ""));
        strGuid = project.GetGuid();
    }

    RunResult info = Veskctl(config, "device info");
    ASSERT_EQ(info.nExit, 0) << info.strOut;
    // Standard output is the JSON and nothing else (veskctl device info | jq).
    Json::Value jsWhole;
    EXPECT_TRUE(Json::Reader().parse(info.strOut, jsWhole) && jsWhole.isObject()) << info.strOut;
    EXPECT_EQ(LastJsonLine(info.strOut)["devsn"].asString(), "VS2024000118");
    EXPECT_EQ(LastJsonLine(info.strOut)["version"].asString(), "VeskCapture 1.4.2");

    // Node 1 does not exist yet: the scan adds it first.
    const std::string strData = config.Root() + "/data";
    RunResult scan = Veskctl(config, "scan '" + strData + "' " + strGuid + " 1 --on-timeout giveup");
    EXPECT_EQ(scan.nExit, 0) << scan.strOut;
    EXPECT_NE(scan.strOut.find("event 0 node 1\n"), std::string::npos);
    EXPECT_NE(scan.strOut.find("event 11 node 1\n"), std::string::npos);
    EXPECT_NE(scan.strOut.find("info: Final Verify Result:ok\n"), std::string::npos);
    EXPECT_NE(scan.strOut.find("status 2 "), std::string::npos);
    // A node id that would skip ids is refused.
    EXPECT_EQ(Veskctl(config, "scan '" + strData + "' " + strGuid + " 5").nExit, 2);

    const std::string strFolder = config.ProjectRoot() + "/" + strGuid;
    RunResult verify = Veskctl(config, "node verify '" + strFolder + "' 1");
    EXPECT_EQ(verify.nExit, 0) << verify.strOut;
    EXPECT_TRUE(LastJsonLine(verify.strOut)["ok"].asBool());
    // A short file is reported with the position request that fetches it again.
    const std::string strAlign = strFolder + "/input/align/location_01/h0_v0_align.jpg";
    ASSERT_EQ(truncate(strAlign.c_str(), 3), 0);
    verify = Veskctl(config, "node verify '" + strFolder + "' 1");
    EXPECT_EQ(verify.nExit, 1);
    Json::Value js = LastJsonLine(verify.strOut);
    EXPECT_FALSE(js["ok"].asBool());
    ASSERT_EQ(js["files"].size(), 1u) << verify.strOut;
    EXPECT_EQ(js["files"][0].asString(), "h0_v0_align.jpg");
    EXPECT_EQ(js["requests"][0]["mask"].asInt(), 0x10);

    ASSERT_TRUE(device.Stop());
    info = Veskctl(config, "device info");
    EXPECT_EQ(info.nExit, 2);
}
