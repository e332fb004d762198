// The firmware check before a scan against vesk-devsim in the private
// network: an unknown firmware is offered the upgrade, the package goes to
// "upgrade/" under its short MD5, the device reboots and reports the new
// version, and the scan then starts; a failed put ends with the failure box and
// no upgrade order; a foreign device class, or a package file that is not the
// item's, refuses the scan. The job's waits run on a driven clock.
#include "app/task_queue.h"
#include "device/device_system.h"
#include "device/headless_scan_screen.h"
#include "device/session_messages.h"
#include "device_test_config.h"
#include "devsim_process.h"
#include "netns_env.h"
#include "project/json_file.h"
#include "project/project.h"
#include "upgrade/firmware_upgrade.h"
#include "upgrade/package_check.h"
#include "upgrade_test_env.h"
#include "upload/file_md5.h"
#include "window/tick_count.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace
{

// The operator: answers every question with OK and notes what was shown.
class RecordingUi : public IFirmwareUpgradeUi
{
public:
    int MessageBox(const std::string &strText, const char *pszCaption, UINT nType) override
    {
        vBoxes.push_back(std::string(pszCaption) + ":" + strText);
        return nType == 1 ? nAnswer : IDOK;
    }
    void RunWait(CUpgradeWaitState &state) override
    {
        std::string strText;
        while (!state.IsDone()) {
            if (state.TakeChangedText(strText))
                vWaitTexts.push_back(strText);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (state.TakeChangedText(strText))
            vWaitTexts.push_back(strText);
    }
    std::vector<std::string> vBoxes, vWaitTexts;
    int nAnswer = IDOK;
};

// Each pause step moves the driven clock by its length and sleeps a
// twentieth of it, so the job's 100 s of waits take about 5 s.
std::atomic<DWORD> s_nTicks{1000};

void DrivenSleep(DWORD nMs)
{
    s_nTicks += nMs;
    std::this_thread::sleep_for(std::chrono::milliseconds(nMs / 20));
}

class FirmwareUpgradeE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!InDeviceNetwork())
            GTEST_SKIP() << "needs the private device network (scripts/netns-run)";
        VeskUI_SetTickSource([] { return s_nTicks.load(); });
        m_pConfig = std::make_unique<DeviceTestConfig>();
        m_strRegistry = m_pConfig->Root() + "/registry.conf";
        ASSERT_TRUE(WriteTextFile(m_strRegistry, "opr_class=pro\n"));
        setenv("VESK_REGISTRY_FILE", m_strRegistry.c_str(), 1);
        m_dirs = {m_pConfig->Root() + "/ns/ns_pkg", m_pConfig->Root() + "/ns", m_pConfig->StartDir()};
        std::filesystem::create_directories(m_dirs.strPackageDir);
        // The current item's firmware, downloaded earlier by the update check.
        m_strFirmware = m_dirs.strPackageDir + "/fw_1.5.0.gpg";
        ASSERT_TRUE(WriteTextFile(m_strFirmware, RandomBytes(300000, 5)));
        Json::Value js(Json::objectValue), jsItem(Json::objectValue);
        js["ver"] = "20240101000000";
        jsItem["uver"] = "2.9.5";
        jsItem["dev_ver"] = "1.5.0";
        jsItem["dev_url"] = "fw_1.5.0.gpg";
        jsItem["dev_pkg_md5"] = FileMd5(m_strFirmware, 16, true);
        jsItem["dev_upkg_md5"] = FileMd5(m_strFirmware, 32, true);
        js["pro_pkgs"].append(jsItem);
        ASSERT_TRUE(WriteJsonFile(m_pConfig->Root() + "/desp.js", js));
        m_catalogue.Configure("2.9.5", "pro", false);
        ASSERT_TRUE(m_catalogue.LoadDescription(m_pConfig->Root() + "/desp.js"));
        ASSERT_EQ(m_catalogue.ItemCount(), 1u);
    }
    void TearDown() override
    {
        m_screen.Shutdown();
        if (m_device.Pid() > 0)
            m_device.Stop();
        VeskUI_SetTickSource(nullptr);
        unsetenv("VESK_REGISTRY_FILE");
    }
    void StartDevice(const std::vector<std::string> &vExtra)
    {
        std::vector<std::string> vArgs = {"--reboot-seconds",  "2",     "--app-ver",      "1.4.2",
                                          "--upgrade-version", "1.5.0", "--scan-seconds", "3",
                                          "--image-size",      "64x48", "--depth-size",   "32x24"};
        vArgs.insert(vArgs.end(), vExtra.begin(), vExtra.end());
        ASSERT_TRUE(m_device.Start(m_pConfig->Root() + "/device", vArgs)) << m_device.Log();
    }
    bool Check() { return FirmwareCheck(m_ui, m_queue, m_catalogue, m_dirs, DrivenSleep); }
    std::string DeviceFirmware()
    {
        std::string strClass, strSn, strVer, strMd5;
        return GetDeviceIdentity(strClass, strSn, strVer, strMd5) ? strVer : "(no answer)";
    }
    std::string RemoteName() { return FileMd5(m_strFirmware, 16, true) + ".gpg"; }

    std::unique_ptr<DeviceTestConfig> m_pConfig;
    std::string m_strRegistry, m_strFirmware;
    UpgradeDirs m_dirs;
    VersionCatalogue m_catalogue;
    DevsimProcess m_device;
    RecordingUi m_ui;
    TaskQueue m_queue;
    CHeadlessScanScreen m_screen;
};

} // namespace

TEST_F(FirmwareUpgradeE2E, UnknownFirmwareIsUpgradedAndTheScanThenStarts)
{
    StartDevice({});
    CProject project(m_pConfig->ProjectRoot());
    ASSERT_TRUE(project.CreateNew("fw", "tester", "", "default", ""));
    NodeInfo tNode;
    project.SetCurrentNodeId(project.AddNode(tNode, 400, 300));
    m_screen.Session().SetDeviceCheck([this] { return Check(); });
    m_screen.Open(&project);

    // First press: the question, the upgrade, the result; the scan does not start.
    m_screen.Host().PostToMain(VESKMSG_PROJECT_CTRL, 0, 0);
    ASSERT_TRUE(m_screen.Host().Pump([this] { return m_ui.vBoxes.size() >= 2; }, 60000)) << m_device.Log();
    EXPECT_EQ(m_ui.vBoxes,
              (std::vector<std::string>{
                  "询问:检测到扫描设备固件版本与当前操作软件不匹配，需要进行固件升级，请确认是否进行升级更换?",
                  "提示:升级操作完成"}));
    EXPECT_EQ(m_ui.vWaitTexts, (std::vector<std::string>{FIRMWARE_WAIT_TEXT, FIRMWARE_REBOOT_TEXT}));
    EXPECT_EQ(ReadTextFile(m_device.Home() + "/upgrade/" + RemoteName()), ReadTextFile(m_strFirmware));
    EXPECT_NE(m_device.Log().find("firmware 1.5.0 installed"), std::string::npos) << m_device.Log();
    EXPECT_EQ(DeviceFirmware(), "1.5.0");
    EXPECT_TRUE(m_screen.NodeEvents().empty());

    // Second press: the firmware is known now, the scan starts.
    m_screen.Host().PostToMain(VESKMSG_PROJECT_CTRL, 0, 0);
    ASSERT_TRUE(m_screen.Host().Pump(
        [this] {
            for (const auto &[nEvent, nNode] : m_screen.NodeEvents())
                if (nEvent == NODE_EVENT_STARTED)
                    return true;
            return false;
        },
        30000))
        << m_screen.Info().GetText();
    EXPECT_EQ(m_ui.vBoxes.size(), 2u);
}

TEST_F(FirmwareUpgradeE2E, FailedPutEndsWithTheFailureBoxAndNoUpgradeOrder)
{
    StartDevice({});
    // The device's firmware folder is not a folder: "cd upgrade/" fails and psftp exits with an error.
    std::filesystem::remove_all(m_device.Home() + "/upgrade");
    ASSERT_TRUE(WriteTextFile(m_device.Home() + "/upgrade", "not a folder"));
    EXPECT_FALSE(Check());
    EXPECT_EQ(m_ui.vBoxes.back(), std::string("提示:") + FIRMWARE_FAILED_TEXT);
    EXPECT_EQ(m_device.Log().find("API_upgrade"), std::string::npos) << m_device.Log();
    EXPECT_EQ(DeviceFirmware(), "1.4.2");
}

TEST_F(FirmwareUpgradeE2E, RefusedUpgradeOrderEndsWithTheFailureBox)
{
    StartDevice({"--fault", "upgrade-refuse"});
    EXPECT_FALSE(Check());
    EXPECT_EQ(m_ui.vBoxes.back(), std::string("提示:") + FIRMWARE_FAILED_TEXT);
    EXPECT_NE(m_device.Log().find("API_upgrade"), std::string::npos) << m_device.Log();
    EXPECT_EQ(m_device.Log().find("reboot"), std::string::npos) << "no reboot after a refused order";
}

TEST_F(FirmwareUpgradeE2E, RefusalsShowTheirMessageAndStartNothing)
{
    const struct {
        const char *pszCase;
        std::vector<std::string> vDeviceArgs;
        std::string strRegistry;
        int nAnswer;
        std::string strLastBox;
    } cases[] = {
        {"foreign class",
         {"--devclass", "vesk_lab"},
         "opr_class=pro\n",
         IDOK,
         std::string("提示:") + DEVICE_CLASS_REFUSED_TEXT},
        {"declined",
         {},
         "opr_class=pro\n",
         IDCANCEL,
         "询问:检测到扫描设备固件版本与当前操作软件不匹配，需要进行固件升级，请确认是否进行升级更换?"},
        {"default pair", {"--app-ver", "0.9"}, "opr_class=pro\ndefault_dev_ver=2.9.2,0.9\n", IDOK, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszCase);
        StartDevice(c.vDeviceArgs);
        WriteTextFile(m_strRegistry, c.strRegistry);
        m_ui.vBoxes.clear();
        m_ui.nAnswer = c.nAnswer;
        EXPECT_EQ(Check(), c.strLastBox.empty());
        EXPECT_EQ(m_ui.vBoxes.empty() ? std::string() : m_ui.vBoxes.back(), c.strLastBox);
        EXPECT_TRUE(m_ui.vWaitTexts.empty());
        EXPECT_EQ(m_device.Log().find("API_upgrade"), std::string::npos);
        m_device.Stop();
    }
    // A device that does not answer.
    m_ui.vBoxes.clear();
    EXPECT_FALSE(Check());
    EXPECT_EQ(m_ui.vBoxes, std::vector<std::string>{"提示:网络通讯失败或通讯IP地址不正确!"});
}

// Only the item's own package goes to the device: a failed download keeps an
// older file under the same name.
TEST_F(FirmwareUpgradeE2E, MissingItemOrPackageIsReported)
{
    StartDevice({});
    const std::string strWhole = ReadTextFile(m_strFirmware);
    const struct {
        const char *pszCase;
        bool bPresent;
        std::string strContent;
        std::string strBox;
    } cases[] = {
        {"missing", false, "", "提示:本地未发现可用固件,请进入软件升级管理中扫描下载固件."},
        {"older file of the same name", true, RandomBytes(strWhole.size(), 6),
         std::string("提示:") + FIRMWARE_MISMATCH_TEXT},
        {"cut short", true, strWhole.substr(0, strWhole.size() / 2), std::string("提示:") + FIRMWARE_MISMATCH_TEXT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszCase);
        std::filesystem::remove(m_strFirmware);
        if (c.bPresent)
            WriteTextFile(m_strFirmware, c.strContent);
        m_ui.vBoxes.clear();
        EXPECT_FALSE(Check());
        EXPECT_EQ(m_ui.vBoxes.back(), c.strBox);
        EXPECT_TRUE(m_ui.vWaitTexts.empty());
        EXPECT_TRUE(std::filesystem::is_empty(m_device.Home() + "/upgrade")) << "nothing was put";
        EXPECT_EQ(m_device.Log().find("API_upgrade"), std::string::npos);
    }
    VersionCatalogue other;
    other.Configure("2.9.9", "pro", false); // no item of the current unite version
    EXPECT_FALSE(FirmwareCheck(m_ui, m_queue, other, m_dirs, DrivenSleep));
    EXPECT_EQ(m_ui.vBoxes.back(), "提示:本地未发现可用固件,请进入软件升级管理中扫描下载.");
}

// veskctl device upgrade: the same job without the dialog.
TEST_F(FirmwareUpgradeE2E, VeskctlDeviceUpgrade)
{
    StartDevice({});
    const std::string strVeskctl = RuntimeDir() + "/veskctl";
    CAsyncExec exec;
    ASSERT_TRUE(exec.Execute(strVeskctl, {"device", "upgrade", m_strFirmware, "--md5", "0123"}));
    std::string strOut;
    auto Collect = [&strOut](const std::string &s, int, void *) {
        strOut += s + "\n";
        return true;
    };
    exec.Wait(150000, Collect);
    EXPECT_EQ(exec.GetExitCode(), 1) << strOut; // the device refuses a wrong MD5
    EXPECT_NE(strOut.find(FIRMWARE_FAILED_TEXT), std::string::npos) << strOut;
    EXPECT_EQ(DeviceFirmware(), "1.4.2");
}
