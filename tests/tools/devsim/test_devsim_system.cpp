// The simulator's command services outside a scan: identity, parameters,
// malformed requests, stop, firmware upgrade with reboot, and shutdown.
#include "devsim_test_util.h"
#include "netns_env.h"
#include "temp_dir.h"
#include "upload/file_md5.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace
{

// Fixture that gives each test its own simulator in a fresh temp dir, with a 1 s reboot, 3 s
// scans, small images, and a fixed device class and versions (1.0.0 running, 2.0.0 on upgrade)
// that the tests compare against exactly.
class DevsimSystem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests need the private device network (the run script named in the message); a fatal
        // failure in SetUp keeps the test body from running.
        ASSERT_TRUE(InDeviceNetwork()) << "run under " << NetnsRunScript();
        ASSERT_TRUE(m_tDev.Start(m_tDir.Sub("device"), {"--reboot-seconds", "1", "--scan-seconds", "3", "--image-size",
                                                        "48x32", "--depth-size", "24x16", "--devclass", "vesk_test",
                                                        "--app-ver", "1.0.0", "--upgrade-version", "2.0.0"}))
            << m_tDev.Log();
    }
    // Posts to the system port; a failed post is only a non-fatal EXPECT, so the caller still gets
    // whatever reply was filled and its own field checks fail too.
    Json::Value System(const Json::Value &tRequest)
    {
        Json::Value tReply;
        std::string strError;
        EXPECT_TRUE(PostDeviceCommand(m_tDev.Ports().strAddr, m_tDev.Ports().nSystem, tRequest, tReply, strError))
            << strError;
        return tReply;
    }
    // Same as System but on the scan port, used for parameter queries and stopping scans.
    Json::Value Scan(const Json::Value &tRequest)
    {
        Json::Value tReply;
        std::string strError;
        EXPECT_TRUE(PostDeviceCommand(m_tDev.Ports().strAddr, m_tDev.Ports().nScan, tRequest, tReply, strError))
            << strError;
        return tReply;
    }

    // Declared before m_tDev, so the directory is built first and removed only after the device
    // process object is destroyed.
    TempDir m_tDir;
    DevsimProcess m_tDev;
};

TEST_F(DevsimSystem, AnswersIdentityVersionAndParameters)
{
    Json::Value tId = System(DeviceCommand("API_get_devsn"));
    EXPECT_EQ(tId["result"].asString(), "ok");
    EXPECT_EQ(tId["devclass"].asString(), "vesk_test");
    EXPECT_EQ(tId["app_ver"].asString(), "1.0.0");
    EXPECT_FALSE(tId["devsn"].asString().empty());
    EXPECT_FALSE(tId["app_md5"].asString().empty());
    Json::Value tVersion = System(DeviceCommand("API_get_version"));
    EXPECT_EQ(tVersion["result"].asString(), "ok");
    EXPECT_FALSE(tVersion["val"].asString().empty());
    Json::Value tParam = Scan(DeviceCommand("API_queryparam"));
    EXPECT_EQ(tParam["result"].asString(), "ok");
    // The parameter text must contain the " -Cxtion3:" piece; find gives npos when it is missing.
    EXPECT_NE(tParam["devparam"].asString().find(" -Cxtion3:"), std::string::npos);
    EXPECT_TRUE(m_tDev.Stop());
}

TEST_F(DevsimSystem, MalformedRequestsGetErrorRepliesAndTheServiceGoesOn)
{
    // Bad bodies for both ports: not JSON, an array, a missing or non-string command, an unknown
    // system action, path-like or missing upgrade packages, an unknown command, an escaping guid,
    // a string "no", unknown guids and truncated JSON.
    const struct {
        bool bScanPort;
        const char *pszBody;
    } vCases[] = {
        {true, "not json at all"},
        {true, "[\"API_start\"]"},
        {false, "{}"},
        {false, "{\"command\": 5}"},
        {false, "{\"command\": \"API_system\", \"param\": \"explode\"}"},
        {false, "{\"command\": \"API_upgrade\", \"param\": \"../../etc/passwd,1\"}"},
        {false, "{\"command\": \"API_upgrade\", \"param\": \"nothing-here.gpg,1\"}"},
        {true, "{\"command\": \"API_nope\"}"},
        {true, "{\"command\": \"API_start\", \"guid\": \"../escape\", \"param\": \"\", \"no\": 1}"},
        {true, "{\"command\": \"API_start\", \"guid\": \"g\", \"param\": \"\", \"no\": \"1\"}"},
        {true, "{\"command\": \"API_querystatus2\", \"guid\": \"unknown\", \"no\": 1, \"offset\": 0}"},
        {true, "{\"command\": \"API_stop\", \"guid\": \"unknown\", \"no\": 1}"},
        {true, "{\"command\": \"API_start\", \"guid\""},
    };
    for (const auto &c : vCases) {
        std::string strReply, strError;
        int nPort = c.bScanPort ? m_tDev.Ports().nScan : m_tDev.Ports().nSystem;
        // A failed post ends the test at that body, while a reply without "result":"error" only
        // marks it and the loop goes on.
        ASSERT_TRUE(PostDeviceBody(m_tDev.Ports().strAddr, nPort, c.pszBody, strReply, strError)) << c.pszBody;
        EXPECT_NE(strReply.find("\"result\":\"error\""), std::string::npos) << c.pszBody << " -> " << strReply;
    }
    // The "../escape" guid must not have made a folder named escape under project/.
    EXPECT_FALSE(std::filesystem::exists(m_tDev.Home() + "/project/escape"));
    // A well-formed command still succeeds after all the bad bodies, so none of them stopped the
    // service.
    EXPECT_EQ(System(DeviceCommand("API_get_version"))["result"].asString(), "ok");
    EXPECT_TRUE(m_tDev.Stop());
}

TEST_F(DevsimSystem, StopEndsTheScanWithAFailureLine)
{
    Json::Value tReply;
    ASSERT_TRUE(StartDeviceScan(m_tDev, "stopguid", 3, "", tReply));
    ASSERT_EQ(tReply["result"].asString(), "ok");
    Json::Value tStop = DeviceCommand("API_stop");
    // The comma operator sets all three fields in one statement.
    tStop["ver"] = "1.0", tStop["guid"] = "stopguid", tStop["no"] = 3;
    EXPECT_EQ(Scan(tStop)["result"].asString(), "ok");
    std::vector<std::string> vLines = FollowScan(m_tDev, "stopguid", 3, 5000);
    ASSERT_FALSE(vLines.empty());
    // rfind with position 0 can only match at the start, so this checks that the last status line
    // begins with "0#-100#".
    EXPECT_EQ(vLines.back().rfind("0#-100#", 0), 0u) << vLines.back();
    // Idle again: the next start is accepted.
    ASSERT_TRUE(StartDeviceScan(m_tDev, "stopguid", 4, "", tReply));
    EXPECT_EQ(tReply["result"].asString(), "ok");
    EXPECT_TRUE(m_tDev.Stop());
}

TEST_F(DevsimSystem, FirmwarePutWithPsftpInstallsAtTheReboot)
{
    std::string strHome = m_tDir.Sub("home");
    std::filesystem::create_directories(strHome);
    ASSERT_TRUE(WriteTextFile(m_tDir.Sub("pkg/fw.pkg"), std::string(5000, 'x')));
    // The console's firmware batch: exactly these two lines.
    ClientRun tPut =
        RunPsftp(m_tDev, "cd upgrade/\nput " + m_tDir.Sub("pkg/fw.pkg") + " 0123456789abcdef.gpg\n", strHome);
    ASSERT_EQ(tPut.nExit, 0) << tPut.strOutput;

    Json::Value tMissing = DeviceCommand("API_upgrade");
    tMissing["param"] = "fedcba9876543210.gpg,abc";
    // An order naming a package that was never put is refused, and its val names the missing file.
    Json::Value tNo = System(tMissing);
    EXPECT_EQ(tNo["result"].asString(), "error");
    EXPECT_NE(tNo["val"].asString().find("fedcba9876543210.gpg"), std::string::npos);

    // The order names the package's MD5: another text is refused, in any letter case it is taken.
    Json::Value tWrongMd5 = DeviceCommand("API_upgrade");
    tWrongMd5["param"] = "0123456789abcdef.gpg,abc";
    EXPECT_EQ(System(tWrongMd5)["result"].asString(), "error");
    Json::Value tUpgrade = DeviceCommand("API_upgrade");
    std::string strMd5 = FileMd5(m_tDir.Sub("pkg/fw.pkg"), 32, true);
    // The full 32-character MD5 is upper-cased so the order also checks that the device ignores
    // letter case.
    std::transform(strMd5.begin(), strMd5.end(), strMd5.begin(), ::toupper);
    tUpgrade["param"] = "0123456789abcdef.gpg," + strMd5;
    EXPECT_EQ(System(tUpgrade)["result"].asString(), "ok");
    // The accepted order alone must not change the reported version.
    EXPECT_EQ(System(DeviceCommand("API_get_devsn"))["app_ver"].asString(), "1.0.0") << "installs only at reboot";

    Json::Value tReboot = DeviceCommand("API_system");
    tReboot["param"] = "reboot";
    EXPECT_EQ(System(tReboot)["result"].asString(), "ok");
    bool bWentAway = false;
    // Polls up to 40 times 50 ms for both system and sftp ports to stop answering, which shows the
    // reboot really closed them.
    for (int i = 0; i < 40 && !bWentAway; ++i) {
        bWentAway = !TcpPortAnswers(m_tDev.Ports().strAddr, m_tDev.Ports().nSystem) &&
                    !TcpPortAnswers(m_tDev.Ports().strAddr, m_tDev.Ports().nSftp);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(bWentAway);
    // Each port then gets up to 10000 to come back before the new version is read.
    ASSERT_TRUE(WaitForTcpPort(m_tDev.Ports().strAddr, m_tDev.Ports().nSystem, 10000));
    ASSERT_TRUE(WaitForTcpPort(m_tDev.Ports().strAddr, m_tDev.Ports().nSftp, 10000));
    EXPECT_EQ(System(DeviceCommand("API_get_devsn"))["app_ver"].asString(), "2.0.0");
    EXPECT_TRUE(m_tDev.Stop());

    // The installed firmware is kept in the root folder across a restart.
    DevsimProcess tAgain;
    // Restarted in the same device folder with --app-ver 1.0.0; the reply of 2.0.0 shows the
    // installed firmware wins over the flag.
    ASSERT_TRUE(tAgain.Start(m_tDir.Sub("device"), {"--app-ver", "1.0.0"})) << tAgain.Log();
    std::string strError;
    Json::Value tReply;
    ASSERT_TRUE(PostDeviceCommand(tAgain.Ports().strAddr, tAgain.Ports().nSystem, DeviceCommand("API_get_devsn"),
                                  tReply, strError))
        << strError;
    EXPECT_EQ(tReply["app_ver"].asString(), "2.0.0");
    EXPECT_TRUE(tAgain.Stop());
}

TEST_F(DevsimSystem, ShutdownEndsTheProgram)
{
    Json::Value tShutdown = DeviceCommand("API_system");
    tShutdown["param"] = "shutdown";
    EXPECT_EQ(System(tShutdown)["result"].asString(), "ok");
    // Waits up to 100 times 50 ms, about 5 s, for the process to end by itself.
    for (int i = 0; i < 100 && m_tDev.Running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(m_tDev.Running());
    EXPECT_TRUE(m_tDev.Stop()) << "ended with status 0";
}

} // namespace
