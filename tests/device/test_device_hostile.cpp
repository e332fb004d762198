// A broken or hostile device: every reply the console cannot trust ends the
// call as a failure with its reason, quickly, and never as an exception, a
// stuck thread or a crash. The same table goes through the device link (the
// scan thread's status query) and through the system service.
#include "device/device_link.h"
#include "device/device_system.h"
#include "device/headless_scan_screen.h"
#include "device/scan_commands.h"
#include "device/session_messages.h"
#include "device_test_config.h"
#include "hostile_device.h"
#include "project/project.h"
#include "shell_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{

struct HostileCase {
    const char *pszName;
    HostileReply tReply;
};

std::string Deep(int nDepth)
{
    return "{\"result\":\"ok\",\"info\":" + std::string(nDepth, '[') + std::string(nDepth, ']') + "}";
}

std::string Status(const std::string &strMembers)
{
    return HostileDevice::Http("{" + strMembers + "}");
}

const HostileCase kCases[] = {
    {"NotJson", {HostileDevice::Http("<html>busy</html>")}},
    {"Empty", {HostileDevice::Http("")}},
    {"Truncated", {HostileDevice::Http("{\"result\":\"ok\",\"offset\":12,\"info\":[\"0#5#x\"")}},
    {"CutShortOfItsLength", {HostileDevice::Http("{\"result\":\"ok\"", 400)}},
    {"NotHttp", {"SSH-2.0-OpenSSH_9.2\r\n"}},
    {"DeepNesting", {HostileDevice::Http(Deep(5000))}},
    {"ArrayReply", {HostileDevice::Http("[\"ok\"]")}},
    {"HugeOffset", {Status("\"result\":\"ok\",\"offset\":18446744073709551615,\"info\":[]")}},
    {"NegativeOffset", {Status("\"result\":\"ok\",\"offset\":-5,\"info\":[]")}},
    {"OffsetBeyondInt64", {Status("\"result\":\"ok\",\"offset\":-9223372036854775809,\"info\":[]")}},
    {"OffsetFraction", {Status("\"result\":\"ok\",\"offset\":1.5,\"info\":[]")}},
    {"OffsetText", {Status("\"result\":\"ok\",\"offset\":\"12\",\"info\":[]")}},
    {"ResultNumber", {Status("\"result\":1,\"offset\":0,\"info\":[]")}},
    {"ResultObject", {Status("\"result\":{\"ok\":true}")}},
    {"ErrorObject", {Status("\"result\":\"ok\",\"error\":{},\"info\":[]")}},
    {"InfoText", {Status("\"result\":\"ok\",\"info\":\"0#100#Finished\"")}},
    {"InfoLineNumber", {Status("\"result\":\"ok\",\"info\":[\"1#0#a\",5]")}},
    {"HundredMegabyteBody", {HostileDevice::Http("{\"result\":\"ok\",\"info\":[", 100u << 20), 100u << 20}},
    {"DripsOneByteASecond", {HostileDevice::Http("{\"result\":\"ok\",\"offset\":1,\"info\":[]}"), 0, 1000}},
};

void PrintTo(const HostileCase &t, std::ostream *pOut)
{
    *pOut << t.pszName;
}

class HostileReplies : public ::testing::TestWithParam<HostileCase>
{
};

std::string CaseName(const ::testing::TestParamInfo<HostileCase> &info)
{
    return info.param.pszName;
}

// Every bound of the client (reply limit 10 s, connect 5 s) with room to spare.
constexpr auto kBound = std::chrono::seconds(20);

} // namespace

TEST_P(HostileReplies, StatusQueryFailsLikeASilentDevice)
{
    HostileDevice device;
    ASSERT_TRUE(device.Start());
    device.SetReply(GetParam().tReply);
    DeviceTestConfig config(DeviceConfigValues{"127.0.0.1", device.Port()});
    CProject project(config.ProjectRoot());
    ASSERT_TRUE(project.CreateNew("hostile", "tester", "", "-mv0,h0", ""));
    std::shared_ptr<CDeviceLink> pLink = DeviceLinkOf(project);
    pLink->SetScanningNode(1);
    pLink->SetStatusOffset(7);

    const auto tStart = std::chrono::steady_clock::now();
    std::vector<std::string> vLines;
    std::string strError;
    EXPECT_FALSE(QueryStatus(project, vLines, strError));
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, kBound);
    // The scan thread counts this as an unanswered query: four in a row fail the node.
    EXPECT_EQ(strError, "connect failed");
    EXPECT_TRUE(vLines.empty());
    EXPECT_EQ(pLink->GetStatusOffset(), 7); // nothing taken from a reply that was refused
    EXPECT_EQ(pLink->GetScanningNode(), 1);
}

TEST_P(HostileReplies, SystemServiceCallFails)
{
    if (std::string(GetParam().pszName).find("Offset") != std::string::npos)
        GTEST_SKIP() << "the system service reads no offset";
    HostileDevice device;
    // The system service has a fixed port: a loopback address of this run's own.
    const std::string strAddr = "127.0.1." + std::to_string(2 + getpid() % 250);
    ASSERT_TRUE(device.Start(strAddr, DEVICE_SYSTEM_PORT));
    device.SetReply(GetParam().tReply);
    const auto tStart = std::chrono::steady_clock::now();
    std::string strClass, strSn, strVer, strMd5;
    bool bOk = GetDeviceIdentity(strClass, strSn, strVer, strMd5, strAddr);
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, kBound);
    // "info" and "error" are no members of this reply: a bad one there leaves it "ok".
    const std::string strName = GetParam().pszName;
    if (strName.rfind("Info", 0) == 0 || strName.rfind("Error", 0) == 0)
        EXPECT_TRUE(bOk);
    else
        EXPECT_FALSE(bOk);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileReplies, ::testing::ValuesIn(kCases), CaseName);

// The scan thread meets a status reply it cannot use (an offset beyond int64):
// the node fails as for a device that stopped answering, instead of the
// thread dying and the node staying "scanning".
TEST(HostileScan, MalformedStatusRepliesFailTheNodeLikeASilentDevice)
{
    HostileDevice device;
    ASSERT_TRUE(device.Start());
    // "API_start" gets the same reply: its result is "ok", so the scan starts.
    device.SetReply({Status("\"result\":\"ok\",\"offset\":18446744073709551615,\"info\":[\"0#10#x\"]")});
    DeviceTestConfig config(DeviceConfigValues{"127.0.0.1", device.Port()});
    CProject project(config.ProjectRoot());
    ASSERT_TRUE(project.CreateNew("hostile", "tester", "", "-mv0,h0", ""));
    NodeInfo tNode;
    project.SetCurrentNodeId(project.AddNode(tNode, 400, 300));
    CHeadlessScanScreen screen;
    screen.Open(&project);
    screen.Host().PostToMain(VESKMSG_PROJECT_CTRL, 0, 0); // the scan button
    const bool bEnded = screen.Host().Pump(
        [&] {
            return project.GetNodeStatus(1) == NODE_STATUS_FAILED && project.GetActivity() == PROJECT_ACTIVITY_IDLE &&
                   !screen.Session().IsScanThreadBusy();
        },
        60000);
    screen.Shutdown();
    ASSERT_TRUE(bEnded) << screen.Info().GetText();
    std::vector<int> vEvents;
    for (const auto &e : screen.NodeEvents())
        vEvents.push_back(e.first);
    EXPECT_NE(std::find(vEvents.begin(), vEvents.end(), NODE_EVENT_STARTED), vEvents.end());
    EXPECT_EQ(vEvents.back(), NODE_EVENT_NOT_STARTED);
}

// veskctl device info against a reply nested 5000 deep: a message and a
// failure exit, not an abort (134).
TEST(HostileDeviceInfo, DeepNestingEndsVeskctlWithAMessage)
{
    HostileDevice device;
    const std::string strAddr = "127.0.2." + std::to_string(2 + getpid() % 250);
    ASSERT_TRUE(device.Start(strAddr, DEVICE_SYSTEM_PORT));
    device.SetReply({HostileDevice::Http(Deep(5000))});
    DeviceTestConfig config(DeviceConfigValues{strAddr, 4999});
    const std::string strCommand =
        "cd '" + config.StartDir() + "' && '" VESKCTL_PATH "' device info --addr " + strAddr + " 2>&1";
    const auto [strOut, nExit] = RunShellCommand(strCommand);
    ASSERT_GE(nExit, 0) << "ended by a signal\n" << strOut;
    EXPECT_NE(nExit, 0) << strOut;
    EXPECT_NE(nExit, 134) << strOut;
    EXPECT_EQ(strOut.find("terminate called"), std::string::npos) << strOut;
    EXPECT_NE(strOut.find("not a JSON object"), std::string::npos) << strOut;
}
