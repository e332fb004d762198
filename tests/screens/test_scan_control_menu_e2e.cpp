// The operator's path through one node with the real main screen and its
// real scan control menu against vesk-devsim in the private network: press
// the scan button, follow the status line, the pie and the download bar to
// the end of the node, then go back to the project list.
#include "app/operator_app_panels.h"
#include "device/session_messages.h"
#include "device_test_config.h"
#include "devsim_process.h"
#include "netns_env.h"
#include "project/project.h"
#include "screen_test_util.h"
#include "screens/project_ctrl_menu.h"
#include "screens/vesk_operator_dlg.h"
#include "sim_scene.h"
#include "temp_dir.h"
#include "window_test_util.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace
{

// SetUp skips the test outside the device network. Otherwise it writes the firmware registry,
// links the projection tool, starts the simulator with a 3-second scan and small images, and hands
// the dialog a project with one node set as current.
class ScanControlMenuE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip from SetUp skips the test body, and TearDown still runs.
        if (!InDeviceNetwork())
            GTEST_SKIP() << "needs the private device network (scripts/netns-run)";
        DeviceConfigValues tValues;
        tValues.bLayoutDisplay = true;
        m_pConfig = std::make_unique<DeviceTestConfig>(tValues);
        // The firmware check before the scan accepts the simulator's class and firmware.
        const std::string strRegistry = m_pConfig->Root() + "/registry.conf";
        ASSERT_TRUE(WriteTextFile(strRegistry, "opr_class=pro\ndefault_dev_ver=2.9.2,1.4.2\n"));
        setenv("VESK_REGISTRY_FILE", strRegistry.c_str(), 1);
        std::filesystem::create_directory_symlink(ProjectionToolDir(), m_pConfig->StartDir() + "/projection");
        // A 3-second scan with small image and depth sizes keeps the scan and the download short.
        // On failure, the simulator's log is printed.
        ASSERT_TRUE(m_device.Start(m_pConfig->Root() + "/device",
                                   {"--scan-seconds", "3", "--image-size", "64x48", "--depth-size", "160x120"}))
            << m_device.Log();
        auto pProject = std::make_unique<CProject>(m_pConfig->ProjectRoot());
        ASSERT_TRUE(pProject->CreateNew("e2e", "tester", "", "default", ""));
        ASSERT_TRUE(WriteSimCalibration(pProject->GetProjectFolder()));
        NodeInfo tNode;
        m_nNode = pProject->AddNode(tNode, 400, 300);
        pProject->SetCurrentNodeId(m_nNode);
        // m_dlg takes the unique_ptr, so the raw pointer is read before the move.
        m_pProject = pProject.get();
        m_dlg.SetProject(std::move(pProject));
    }
    void TearDown() override
    {
        // Stops the simulator only when it has a process id.
        if (m_device.Pid() > 0)
            m_device.Stop();
    }

    std::unique_ptr<DeviceTestConfig> m_pConfig;
    DevsimProcess m_device;
    CVeskOperatorDlg m_dlg;
    CProject *m_pProject = nullptr;
    int32_t m_nNode = -1;
};

// The ASSERT returns only from this helper; the test then carries on.
void ClickCentre(CWnd *pCtrl)
{
    ASSERT_NE(pCtrl, nullptr);
    CRect rc;
    pCtrl->GetClientRect(&rc);
    // A 120x40 control is clicked at (60,20).
    ClickWindow(*pCtrl, CPoint(rc.Width() / 2, rc.Height() / 2));
}

} // namespace

TEST_F(ScanControlMenuE2E, OperatorScansANodeAndGoesBackToTheProjectList)
{
    std::set<std::string> lines, pieTexts, downloads;
    std::string strFinalLine, strTimeLine, strFinalDownload;
    bool bEnded = false, bButtonLocked = false;
    bool bMenuHidden = false, bManagerShown = false, bMainHidden = false;
    RunMainScreen(m_dlg, [&] {
        auto *pMenu = dynamic_cast<CProjectCtrlMenu *>(GetPanel(PANEL_PROJECT_CTRL_MENU));
        ASSERT_NE(pMenu, nullptr);
        // The project manager's open: the menu over the project list.
        GetPanel(PANEL_PROJECT_MNGR)->ShowWindow(SW_HIDE);
        pMenu->ShowWindow(SW_SHOW);
        ClickCentre(pMenu->GetCtrl(CProjectCtrlMenu::IDC_SCAN));
        // Read right after the click, so the check shows whether the scan button locks itself at
        // once.
        bButtonLocked = !pMenu->GetCtrl(CProjectCtrlMenu::IDC_SCAN)->IsWindowEnabled();
        // Every poll, for up to 180000 ms, records the status line, the pie text and the download
        // text.
        bEnded = WaitUntil(
            [&] {
                lines.insert(pMenu->GetStatusLine());
                pieTexts.insert(pMenu->GetScanText());
                downloads.insert(pMenu->GetCtrlText(CProjectCtrlMenu::IDC_DOWNLOAD_PERCENT));
                // A prefix test: it keeps a line such as "扫描中... 00:00:02".
                if (pMenu->GetStatusLine().rfind("扫描中... 00:00:", 0) == 0)
                    strTimeLine = pMenu->GetStatusLine();
                // The scan counts as ended only when the line reads "扫描完成" and the project is
                // idle.
                return pMenu->GetStatusLine() == "扫描完成" && m_pProject->GetActivity() == PROJECT_ACTIVITY_IDLE;
            },
            180000);
        strFinalLine = pMenu->GetStatusLine();
        strFinalDownload = pMenu->GetCtrlText(CProjectCtrlMenu::IDC_DOWNLOAD_PERCENT);
        ClickCentre(pMenu->GetCtrl(CProjectCtrlMenu::IDC_BACK));
        WaitUntil([&] { return !pMenu->IsWindowVisible(); }, 5000);
        bMenuHidden = !pMenu->IsWindowVisible();
        bManagerShown = GetPanel(PANEL_PROJECT_MNGR)->IsWindowVisible();
        bMainHidden = !m_dlg.IsWindowVisible();
        m_dlg.SendMessage(VESKMSG_QUIT);
    });
    // If the scan never ended, this stops the test here and prints the simulator log.
    ASSERT_TRUE(bEnded) << m_device.Log();
    EXPECT_TRUE(bButtonLocked);
    EXPECT_EQ(strFinalLine, "扫描完成");
    EXPECT_TRUE(lines.count("数据下载/校验中...")) << "status lines seen: " << lines.size();
    EXPECT_FALSE(strTimeLine.empty());
    std::string strPies;
    for (const std::string &s : pieTexts)
        strPies += "[" + s + "]";
    EXPECT_TRUE(pieTexts.count("100%")) << strPies;
    std::string strDownloads;
    for (const std::string &s : downloads)
        strDownloads += "[" + s + "]";
    // The bar followed the download (its last share depends on the files).
    EXPECT_GT(downloads.size(), 3u) << strDownloads;
    EXPECT_EQ(strFinalDownload, "100%") << "every file was fetched and verified";
    // The node is marked done once its scan and download have finished.
    EXPECT_EQ(m_pProject->GetNodeStatus(m_nNode), NODE_STATUS_DONE);
    EXPECT_TRUE(bMenuHidden);
    EXPECT_TRUE(bManagerShown);
    EXPECT_TRUE(bMainHidden);
}
