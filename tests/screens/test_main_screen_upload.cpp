// The real main screen uploading its open project to object storage: the
// request, the question answered as an operator would, the packing on its
// worker thread, the transfers on its upload thread, the end of the upload.
#include "app/operator_app_panels.h"
#include "controls/message_box_answer.h"
#include "controls/vesk_progress_bar.h"
#include "device/session_messages.h"
#include "screen_test_util.h"
#include "screens/main_screen_upload.h"
#include "screens/project_ctrl_menu.h"
#include "screens/vesk_operator_dlg.h"
#include "upload/upload_task.h"
#include "upload_test_env.h"
#include "window_test_util.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace
{

TEST(MainScreenUpload, TheOpenProjectIsUploadedRegisteredAndMarkedUploaded)
{
    UploadTestEnv env;
    env.SetUploadUrl("oss");
    ASSERT_TRUE(env.StartOssd());
    const CProject &made = env.MakeProject(3);
    auto pProject = std::make_unique<CProject>(made.GetProjectRoot());
    ASSERT_TRUE(pProject->Open(made.GetGuid()));
    pProject->SetCurrentNodeId(pProject->GetNodeList().front().node_id);
    CProject *p = pProject.get();

    bool bEnded = false;
    std::string strLastBox;
    int nBarPos = -1;
    std::string strPercent;
    UploadCounts tCounts;
    CVeskOperatorDlg dlg;
    dlg.SetProject(std::move(pProject));
    RunMainScreen(dlg, [&] {
        VeskMessageBox_SetNextAnswer(IDOK); // connected to the upload network
        VeskMessageBox_SetNextAnswer(IDOK); // the end-of-upload box
        dlg.PostMessage(VESKMSG_UPLOAD_REQUEST, 0, 0);
        WaitUntil([&] { return p->GetActivity() == PROJECT_ACTIVITY_UPLOADING; }, 5000);
        bEnded = WaitUntil([&] { return p->GetActivity() == PROJECT_ACTIVITY_IDLE; }, 120000);
        strLastBox = VeskMessageBox_LastText();
        // The percent the upload really reached, on the scan control menu's bar.
        if (auto *pMenu = dynamic_cast<CProjectCtrlMenu *>(GetPanel(PANEL_PROJECT_CTRL_MENU))) {
            if (auto *pBar = dynamic_cast<CVeskProgressBar *>(pMenu->GetCtrl(CProjectCtrlMenu::IDC_UPLOAD_BAR)))
                nBarPos = pBar->GetPos();
            strPercent = pMenu->GetCtrlText(CProjectCtrlMenu::IDC_UPLOAD_PERCENT);
        }
        tCounts = dlg.GetUpload()->Control().Current()->GetCounts();
        dlg.SendMessage(VESKMSG_QUIT);
    });
    ASSERT_TRUE(bEnded);
    EXPECT_EQ(strLastBox, " 项目上传完毕");
    EXPECT_EQ(tCounts.okCount, 13);
    EXPECT_EQ(nBarPos, 100);
    EXPECT_NE(strPercent.find("100"), std::string::npos) << strPercent;
    for (const std::string &strName : env.LocalArchives())
        EXPECT_TRUE(env.StoredArchive(strName) == ReadTextFile(env.LocalArchive(strName))) << strName << " differs";
    EXPECT_NE(env.Registrations().find(made.GetGuid()), std::string::npos);
    const std::string strLog = env.UploadLog();
    EXPECT_NE(strLog.find("数据打包传输"), std::string::npos) << strLog;
    EXPECT_NE(strLog.find("Upload ok"), std::string::npos) << strLog;
    ProjectInfo tInfo;
    ASSERT_TRUE(ReadProjectSummary(made.GetProjectFilePath(), tInfo));
    EXPECT_EQ(tInfo.upload_status, 2);
}

// Quitting while an upload runs stops it: its threads end before the screen
// goes, and nothing more reaches the store afterwards.
TEST(MainScreenUpload, QuittingStopsTheUploadBeforeTheScreenGoes)
{
    UploadTestEnv env;
    env.SetUploadUrl("oss");
    ASSERT_TRUE(env.StartOssd({"--fault", "slow:300"}));
    const CProject &made = env.MakeProject(2);
    WriteTextFile(env.NodeFolder("depth", 0) + "/big.raw", RandomBytes(8 * 0x80000, 9));
    auto pProject = std::make_unique<CProject>(made.GetProjectRoot());
    ASSERT_TRUE(pProject->Open(made.GetGuid()));
    pProject->SetCurrentNodeId(pProject->GetNodeList().front().node_id);
    CProject *p = pProject.get();
    std::chrono::steady_clock::duration tQuit{};
    {
        CVeskOperatorDlg dlg;
        dlg.SetProject(std::move(pProject));
        RunMainScreen(dlg, [&] {
            VeskMessageBox_SetNextAnswer(IDOK); // connected to the upload network
            dlg.PostMessage(VESKMSG_UPLOAD_REQUEST, 0, 0);
            WaitUntil([&] { return p->GetActivity() == PROJECT_ACTIVITY_UPLOADING; }, 5000);
            WaitUntil([&] { return env.Oss().PartsReceived() >= 2; }, 60000);
            const auto tStart = std::chrono::steady_clock::now();
            dlg.SendMessage(VESKMSG_QUIT);
            tQuit = std::chrono::steady_clock::now() - tStart;
        });
    }
    EXPECT_GE(env.Oss().PartsReceived(), 2);
    EXPECT_LT(tQuit, std::chrono::seconds(20));
    const int nParts = env.Oss().PartsReceived();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(env.Oss().PartsReceived(), nParts) << "the upload went on after the quit";
}

} // namespace
