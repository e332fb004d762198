// The real main screen against vesk-devsim: the scan button finds a firmware
// the catalogue does not know, the operator agrees, the wait window runs while
// the job puts the package and the device reboots, "升级操作完成" follows, and
// the next press starts the scan. The job's waits follow a fast tick source.
#include "app/config.h"
#include "app/operator_app_panels.h"
#include "controls/message_box_answer.h"
#include "device/device_system.h"
#include "device/session_messages.h"
#include "device_test_config.h"
#include "devsim_process.h"
#include "netns_env.h"
#include "project/json_file.h"
#include "project/project.h"
#include "screen_test_util.h"
#include "screens/vesk_operator_dlg.h"
#include "temp_dir.h"
#include "upgrade/firmware_upgrade.h"
#include "upgrade/version_catalogue.h"
#include "upload/file_md5.h"
#include "window/tick_count.h"
#include "window_test_util.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{

class RecordingOperatorDlg : public CVeskOperatorDlg
{
public:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == VESKMSG_NODE_EVENT)
            vEvents.push_back(static_cast<int>(wParam));
        return CVeskOperatorDlg::WindowProc(msg, wParam, lParam);
    }
    std::vector<int> vEvents;
};

std::atomic<DWORD> s_nTicks{0};

} // namespace

TEST(MainScreenUpgradeE2E, WrongFirmwareIsUpgradedThenTheScanStarts)
{
    if (!InDeviceNetwork())
        GTEST_SKIP() << "needs the private device network (scripts/netns-run)";
    DeviceTestConfig config;
    const std::string strRegistry = config.Root() + "/registry.conf";
    ASSERT_TRUE(WriteTextFile(strRegistry, "unite_ver=2.9.5\nopr_class=pro\n"));
    setenv("VESK_REGISTRY_FILE", strRegistry.c_str(), 1);
    // The update check's results: the firmware package and the description in the work directory.
    const std::string strFirmware = GetConfig().GetPackageDir() + "/fw_1.5.0.gpg";
    ASSERT_TRUE(WriteTextFile(strFirmware, std::string(200000, 'f') + "irmware"));
    Json::Value js(Json::objectValue), jsItem(Json::objectValue);
    js["ver"] = "20240101000000";
    jsItem["uver"] = "2.9.5";
    jsItem["dev_ver"] = "1.5.0";
    jsItem["dev_url"] = "fw_1.5.0.gpg";
    jsItem["dev_pkg_md5"] = FileMd5(strFirmware, 16, true);
    jsItem["dev_upkg_md5"] = FileMd5(strFirmware, 32, true);
    js["pro_pkgs"].append(jsItem);
    ASSERT_TRUE(WriteJsonFile(GetConfig().GetWorkDir() + "/VersionDesp.js", js));
    LoadStartupDescriptions(GetConfig().GetStartDir(), GetConfig().GetWorkDir());
    // Every look at the clock is a second later: the job's 100 s of waits pass in a few.
    VeskUI_SetTickSource([] { return s_nTicks += 1000; });

    DevsimProcess device;
    ASSERT_TRUE(device.Start(config.Root() + "/device",
                             {"--reboot-seconds", "2", "--app-ver", "1.4.2", "--upgrade-version", "1.5.0",
                              "--scan-seconds", "3", "--image-size", "64x48", "--depth-size", "32x24"}))
        << device.Log();
    RecordingOperatorDlg dlg;
    auto pProject = std::make_unique<CProject>(config.ProjectRoot());
    ASSERT_TRUE(pProject->CreateNew("fw", "tester", "", "default", ""));
    NodeInfo tNode;
    pProject->SetCurrentNodeId(pProject->AddNode(tNode, 400, 300));
    CProject *pOpen = pProject.get();
    dlg.SetProject(std::move(pProject));
    std::string strResultBox;
    bool bStarted = false;
    RunMainScreen(dlg, [&] {
        VeskMessageBox_SetNextAnswer(IDOK); // the upgrade question
        VeskMessageBox_SetNextAnswer(IDOK); // the result
        PostMessage(dlg.GetSafeHwnd(), VESKMSG_PROJECT_CTRL, 0, 0);
        // The check runs a modal wait inside the message handler; the box ends it.
        ASSERT_TRUE(WaitUntil([] { return VeskMessageBox_LastText() == FIRMWARE_DONE_TEXT; }, 60000))
            << VeskMessageBox_LastText() << "\n"
            << device.Log();
        strResultBox = VeskMessageBox_LastText();
        EXPECT_TRUE(dlg.vEvents.empty()) << "no scan after an upgrade";
        PostMessage(dlg.GetSafeHwnd(), VESKMSG_PROJECT_CTRL, 0, 0);
        bStarted = WaitUntil(
            [&] { return std::find(dlg.vEvents.begin(), dlg.vEvents.end(), NODE_EVENT_STARTED) != dlg.vEvents.end(); },
            30000);
        PostMessage(dlg.GetSafeHwnd(), VESKMSG_QUIT, 0, 0);
        VeskMessageBox_SetNextAnswer(IDOK); // stop the running scan to quit
    });
    VeskUI_SetTickSource(nullptr);
    EXPECT_EQ(strResultBox, FIRMWARE_DONE_TEXT);
    EXPECT_TRUE(bStarted);
    EXPECT_EQ(ReadTextFile(device.Home() + "/upgrade/" + FileMd5(strFirmware, 16, true) + ".gpg"),
              ReadTextFile(strFirmware));
    std::string strClass, strSn, strVer, strMd5;
    ASSERT_TRUE(GetDeviceIdentity(strClass, strSn, strVer, strMd5));
    EXPECT_EQ(strVer, "1.5.0");
    (void)pOpen;
    device.Stop();
    unsetenv("VESK_REGISTRY_FILE");
}
