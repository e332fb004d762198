// The real main screen uploading its open project to object storage: the
// request, the question answered as an operator would, the packing on its
// worker thread, the transfers on its upload thread, the end of the upload.
#include "app/operator_app_panels.h"
#include "controls/message_box_answer.h"
#include "device/session_messages.h"
#include "screen_test_util.h"
#include "screens/vesk_operator_dlg.h"
#include "upload_test_env.h"
#include "window_test_util.h"

#include <gtest/gtest.h>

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
    CVeskOperatorDlg dlg;
    dlg.SetProject(std::move(pProject));
    RunMainScreen(dlg, [&] {
        VeskMessageBox_SetNextAnswer(IDOK); // connected to the upload network
        VeskMessageBox_SetNextAnswer(IDOK); // the end-of-upload box
        dlg.PostMessage(VESKMSG_UPLOAD_REQUEST, 0, 0);
        WaitUntil([&] { return p->GetActivity() == PROJECT_ACTIVITY_UPLOADING; }, 5000);
        bEnded = WaitUntil([&] { return p->GetActivity() == PROJECT_ACTIVITY_IDLE; }, 120000);
        strLastBox = VeskMessageBox_LastText();
        dlg.SendMessage(VESKMSG_QUIT);
    });
    ASSERT_TRUE(bEnded);
    EXPECT_EQ(strLastBox, " 项目上传完毕");
    EXPECT_EQ(UploadTask::Instance().GetOkCount(), 13);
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

} // namespace
