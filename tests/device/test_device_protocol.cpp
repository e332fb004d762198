// What goes on the wire for the device's commands, and what the console makes
// of the replies; the abort of a blocked device-link call; the subnet check.
#include "device/device_link.h"
#include "device/device_system.h"
#include "device/scan_commands.h"
#include "device/subnet_check.h"
#include "device_test_config.h"
#include "project/project.h"
#include "scripted_device.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{

// The system service has a fixed port: each run takes a loopback address of
// its own so that parallel runs do not meet.
std::string PrivateLoopbackAddress()
{
    return "127.0.0." + std::to_string(2 + getpid() % 250);
}

// Json::Value keeps object members in a sorted map, so the names come back in key order and the
// comparisons below do not depend on the order the console wrote them in.
std::vector<std::string> Keys(const Json::Value &js)
{
    return js.getMemberNames();
}

// Each test gets a scripted device on a free loopback port, a test configuration pointing at it
// and a project under its root; members are destroyed in reverse order, so the device outlives the
// project.
class ScanCommands : public ::testing::Test
{
protected:
    ScanCommands()
    {
        EXPECT_TRUE(m_device.Start());
        // The configuration is built after Start so that it carries the port the device actually
        // bound.
        m_pConfig = std::make_unique<DeviceTestConfig>(DeviceConfigValues{"127.0.0.1", m_device.Port()});
        m_pProject = std::make_unique<CProject>(m_pConfig->ProjectRoot());
    }
    // Creates the project with the given scan parameters and one node, which the tests below
    // address as node 1.
    void Create(const char *pszParam)
    {
        ASSERT_TRUE(m_pProject->CreateNew("wire", "tester", "", pszParam, ""));
        NodeInfo tNode;
        m_pProject->AddNode(tNode, 400, 300);
    }

    ScriptedDevice m_device;
    std::unique_ptr<DeviceTestConfig> m_pConfig;
    std::unique_ptr<CProject> m_pProject;
};

} // namespace

TEST(SystemService, CommandsCarryOnlyTheirKeys)
{
    ScriptedDevice device;
    const std::string strAddr = PrivateLoopbackAddress();
    ASSERT_TRUE(device.Start(strAddr, DEVICE_SYSTEM_PORT));
    // Every command gets the same identity members, and only the version command gets a different
    // val, so strOut shows whose reply was read.
    device.SetReplier([](const Json::Value &r) {
        Json::Value js = OkReply();
        js["val"] = r["command"].asString() == "API_get_version" ? "VeskCapture 1.4.2" : "done";
        js["devclass"] = "vesk_pro";
        js["devsn"] = "SN1";
        js["app_ver"] = "1.4.2";
        js["app_md5"] = "abc";
        return js;
    });
    std::string strOut;
    ASSERT_TRUE(DeviceSystem(DEVICE_SYSTEM_SHUTDOWN, strOut, strAddr));
    EXPECT_EQ(strOut, "done");
    ASSERT_TRUE(DeviceSystem(DEVICE_SYSTEM_VERSION, strOut, strAddr));
    EXPECT_EQ(strOut, "VeskCapture 1.4.2");
    std::string c, s, v, m;
    ASSERT_TRUE(GetDeviceIdentity(c, s, v, m, strAddr));
    EXPECT_EQ(c + "|" + s + "|" + v + "|" + m, "vesk_pro|SN1|1.4.2|abc");

    // Three requests for three calls: the four identity strings came from one reply.
    std::vector<Json::Value> v3 = device.Requests();
    ASSERT_EQ(v3.size(), 3u);
    // Shutdown carries its word in param; version and identity send the command alone.
    EXPECT_EQ(Keys(v3[0]), (std::vector<std::string>{"command", "param"}));
    EXPECT_EQ(v3[0]["param"].asString(), "shutdown");
    EXPECT_EQ(Keys(v3[1]), (std::vector<std::string>{"command"}));
    EXPECT_EQ(Keys(v3[2]), (std::vector<std::string>{"command"}));
}

TEST(SystemService, RefusalsAndSilenceAreFailures)
{
    ScriptedDevice device;
    const std::string strAddr = PrivateLoopbackAddress();
    ASSERT_TRUE(device.Start(strAddr, DEVICE_SYSTEM_PORT));
    // A result other than "ok" with a val: the calls must fail yet still hand the val back.
    device.SetReplier([](const Json::Value &) {
        Json::Value js;
        js["result"] = "fail";
        js["val"] = "bad package";
        return js;
    });
    std::string strOut;
    EXPECT_FALSE(DeviceSystem(DEVICE_SYSTEM_REBOOT, strOut, strAddr));
    EXPECT_FALSE(SendUpgrade("fw.tar", "1.5.0", strOut, strAddr));
    EXPECT_EQ(strOut, "bad package"); // passed on whenever a reply arrived
    // The upgrade joins package name and version with a comma into one param.
    EXPECT_EQ(device.Requests().back()["param"].asString(), "fw.tar,1.5.0");
    // Nobody listens on this address: connection refused.
    EXPECT_FALSE(DeviceSystem(DEVICE_SYSTEM_REBOOT, strOut, "127.0.0.1"));
}

TEST_F(ScanCommands, StartAndStatusCarryVersionsAndIntegers)
{
    Create("-Cxtion3:$2,$0,$1 -mhc0,hc90x3");
    m_device.SetReplier([](const Json::Value &r) {
        Json::Value js = OkReply();
        if (r["command"].asString() == "API_querystatus2") {
            js["offset"] = 12;
            js["info"].append("0#35#scanning");
            js["info"].append("4#0#0,0,color");
        }
        js["devsn"] = "SN7";
        return js;
    });
    std::vector<std::string> vLines;
    std::string strError;
    // Before any StartScan no node is scanning, so QueryStatus fails with "stopped" without
    // touching the wire.
    EXPECT_FALSE(QueryStatus(*m_pProject, vLines, strError));
    EXPECT_EQ(strError, "stopped");
    EXPECT_TRUE(m_device.Requests().empty()); // idle: nothing is sent

    ASSERT_TRUE(StartScan(*m_pProject, 1));
    // The refused second start sends nothing: the three requests below are the start and two
    // status queries.
    EXPECT_FALSE(StartScan(*m_pProject, 1)); // one scan at a time
    ASSERT_TRUE(QueryStatus(*m_pProject, vLines, strError));
    EXPECT_EQ(vLines, (std::vector<std::string>{"0#35#scanning", "4#0#0,0,color"}));
    ASSERT_TRUE(QueryStatus(*m_pProject, vLines, strError));

    std::vector<Json::Value> v = m_device.Requests();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0]["command"].asString(), "API_start");
    EXPECT_EQ(v[0]["ver"].asString(), "1.0");
    EXPECT_TRUE(v[0]["no"].isInt());
    EXPECT_EQ(v[0]["guid"].asString(), m_pProject->GetGuid());
    EXPECT_EQ(v[0]["param"].asString(), "-Cxtion3:$2,$0,$1 -mhc0,hc90x3");
    EXPECT_EQ(v[1]["ver"].asString(), "1.1");
    // The offset goes out as a JSON integer; the first query after the start sends 0, the second
    // sends the 12 the first reply returned.
    EXPECT_TRUE(v[1]["offset"].isInt());
    EXPECT_EQ(v[1]["offset"].asInt(), 0);
    EXPECT_EQ(v[2]["offset"].asInt(), 12);

    ASSERT_TRUE(StopScan(*m_pProject, true));
    EXPECT_EQ(m_device.Requests().back()["command"].asString(), "API_stop");
    // The stop carries its no as an integer too; with no scan left, a second StopScan returns
    // false.
    EXPECT_TRUE(m_device.Requests().back()["no"].isInt());
    EXPECT_FALSE(StopScan(*m_pProject, true));
}

TEST_F(ScanCommands, DefaultParametersAreAskedOnceAndCached)
{
    // With "default" parameters, StartScan asks the device with API_queryparam, stores the answer
    // in dev_param, parses positions from it and sends it as the start's param; the second start
    // reuses the stored string.
    Create("default");
    m_device.SetReplier([](const Json::Value &r) {
        Json::Value js = OkReply();
        if (r["command"].asString() == "API_queryparam")
            js["devparam"] = "-Cxtion3:$2,$0,$1 -mhc0,hc90x3";
        return js;
    });
    EXPECT_EQ(m_pProject->GetProjectInfo().position_count, 0);
    ASSERT_TRUE(StartScan(*m_pProject, 1));
    ASSERT_TRUE(StopScan(*m_pProject, false));
    ASSERT_TRUE(StartScan(*m_pProject, 1));
    EXPECT_EQ(m_device.CountCommand("API_queryparam"), 1u);
    EXPECT_STREQ(m_pProject->GetProjectInfo().dev_param, "-Cxtion3:$2,$0,$1 -mhc0,hc90x3");
    EXPECT_GT(m_pProject->GetProjectInfo().position_count, 0); // parsed from the device's string
    EXPECT_EQ(m_device.Requests().back()["param"].asString(), "-Cxtion3:$2,$0,$1 -mhc0,hc90x3");
}

TEST_F(ScanCommands, RefusedStartChangesNothing)
{
    Create("-Cxtion3:$2,$0,$1 -mhc0,hc90x3");
    // Here "busy" refuses the start, and no scanning node is left, shown as -1.
    m_device.SetReplier([](const Json::Value &) {
        Json::Value js;
        js["result"] = "busy";
        return js;
    });
    EXPECT_FALSE(StartScan(*m_pProject, 1));
    EXPECT_EQ(DeviceLinkOf(*m_pProject)->GetScanningNode(), -1);
}

TEST_F(ScanCommands, AbortFreesACallTheDeviceNeverAnswers)
{
    Create("-Cxtion3:$2,$0,$1 -mhc0,hc90x3");
    ASSERT_TRUE(StartScan(*m_pProject, 1));
    // The start was answered first; only the status query afterwards meets the held device.
    m_device.Hold(true);
    // The query runs on its own thread so this thread can watch it stay blocked and then abort it.
    auto call = std::async(std::launch::async, [this] {
        std::vector<std::string> vLines;
        std::string strError;
        bool bOk = QueryStatus(*m_pProject, vLines, strError);
        return std::make_pair(bOk, strError);
    });
    // The call stays blocked: the device link has no receive limit.
    ASSERT_EQ(call.wait_for(std::chrono::milliseconds(1500)), std::future_status::timeout);
    // Timing starts only after the 1.5 s wait, so the 500 ms bound measures how fast the abort
    // frees the call.
    const auto tStart = std::chrono::steady_clock::now();
    ASSERT_TRUE(AbortDeviceLink(m_pProject.get()));
    ASSERT_EQ(call.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::milliseconds(500));
    auto [bOk, strError] = call.get();
    EXPECT_FALSE(bOk);
    // An aborted call reports the same error as a device that cannot be reached.
    EXPECT_EQ(strError, "connect failed");
    // Releases the held request before the device is torn down.
    m_device.Hold(false);
}

TEST(SubnetCheck, MatchesAdapterMaskTextAndNetwork)
{
    // Loopback carries 127.0.0.1/8 everywhere.
    EXPECT_TRUE(IsDeviceOnLocalSubnet("127.9.9.9", "255.0.0.0"));
    EXPECT_FALSE(IsDeviceOnLocalSubnet("127.9.9.9", "255.0.0.00")); // the mask text must match exactly
    EXPECT_FALSE(IsDeviceOnLocalSubnet("126.0.0.1", "255.0.0.0"));
    EXPECT_FALSE(IsDeviceOnLocalSubnet("not an address", "255.0.0.0"));
    // Without a project there is no link to abort, and the call returns false.
    EXPECT_FALSE(AbortDeviceLink(nullptr));
}
