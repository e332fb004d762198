// The batch upload manager on real windows: three projects uploaded one
// after another to vesk-ossd; a row stop ends only its own project, the main
// stop halts the sequence.
#include "controls/message_box_answer.h"
#include "device/headless_host.h"
#include "device/info_panel_text.h"
#include "dialog/vesk_dialog.h"
#include "screens/upload_mngr.h"
#include "upload/upload_control.h"
#include "upload/upload_queue.h"
#include "upload/upload_task.h"
#include "upload_test_env.h"
#include "window_test_util.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace
{

const char *const kAllDone = " 全部处理完毕，请检查状态是否正常，如存错误请重新上传！";

// The main screen's part in a batch: its upload control, which packs and
// sends on threads of its own.
class MainStandIn
{
public:
    MainStandIn()
        : m_pHost(std::make_shared<CHeadlessSessionHost>()),
          m_control(m_pHost, m_info, [] { return std::shared_ptr<CProject>(); })
    {
    }
    CUploadControl *Control() { return &m_control; }

private:
    CInfoPanelText m_info;
    std::shared_ptr<CHeadlessSessionHost> m_pHost;
    CUploadControl m_control;
};

class UploadMngrTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_env.SetUploadUrl("oss");
        // Every answer of the store is slowed so that the stops land mid-upload.
        ASSERT_TRUE(m_env.StartOssd({"--fault", "slow:40"}));
        CProject &p = m_env.MakeProject(1);
        WriteTextFile(m_env.NodeFolder("depth", 0) + "/big.raw", RandomBytes(3 * 0x80000, 3));
        m_strRoot = p.GetProjectRoot();
        m_vIds = {p.GetGuid()};
        for (const char *pszSuffix : {"-802", "-803"})
            m_vIds.push_back(CopyProject(p.GetGuid(), p.GetGuid().substr(0, p.GetGuid().size() - 4) + pszSuffix));
    }

    // A second project with the same data under another id.
    std::string CopyProject(const std::string &strFrom, const std::string &strTo)
    {
        fs::copy(m_strRoot + "/" + strFrom, m_strRoot + "/" + strTo, fs::copy_options::recursive);
        const std::string strFile = m_strRoot + "/" + strTo + "/project.js";
        WriteTextFile(strFile, std::regex_replace(ReadTextFile(strFile), std::regex(strFrom), strTo));
        return strTo;
    }

    std::shared_ptr<CProject> Open(const std::string &strGuid)
    {
        auto pProject = std::make_shared<CProject>(m_strRoot);
        if (!pProject->Open(strGuid))
            return nullptr;
        return pProject;
    }

    int UploadStatus(const std::string &strGuid)
    {
        ProjectInfo tInfo;
        return ReadProjectSummary(ProjectFilePath(m_strRoot, strGuid), tInfo) ? tInfo.upload_status : -1;
    }

    // A control's text without the blanks that centre it.
    static std::string Text(CUploadMngr &dlg, int nId)
    {
        std::string strText = dlg.GetChild(dlg.CtrlId2Idx(nId))->GetWindowText();
        const size_t nStart = strText.find_first_not_of(' ');
        return nStart == std::string::npos ? std::string() : strText.substr(nStart);
    }

    // The batch dialog over the test's projects (or the uploads to resume), shown.
    std::unique_ptr<CUploadMngr> ShowDialog(MainStandIn &main, const std::vector<UploadQueueEntry> *pResume = nullptr)
    {
        auto pDlg = std::make_unique<CUploadMngr>(
            nullptr, m_strRoot, [this](const std::string &strGuid) { return Open(strGuid); }, main.Control());
        if (pResume != nullptr)
            pDlg->SetResumeEntries(*pResume);
        else
            pDlg->SetIds(m_vIds);
        pDlg->PreSetSize(0, 0, 1000, 760);
        pDlg->Create(nullptr);
        pDlg->ShowWindow(SW_SHOW);
        return pDlg;
    }

    static void Click(CUploadMngr &dlg, int nId)
    {
        CWnd *pCtrl = dlg.GetChild(dlg.CtrlId2Idx(nId));
        ASSERT_NE(pCtrl, nullptr);
        CRect rc;
        pCtrl->GetClientRect(&rc);
        ClickWindow(*pCtrl, CPoint(rc.Width() / 2, rc.Height() / 2));
    }

    UploadTestEnv m_env;
    std::string m_strRoot;
    std::vector<std::string> m_vIds;
};

TEST_F(UploadMngrTest, ARowStopEndsOnlyItsProjectAndTheBatchGoesOn)
{
    MainStandIn main;
    std::unique_ptr<CUploadMngr> pDlg = ShowDialog(main);
    CUploadMngr &dlg = *pDlg;
    EXPECT_EQ(Text(dlg, CUploadMngr::RowName(0)), "pack");
    EXPECT_FALSE(dlg.GetChild(dlg.CtrlId2Idx(CUploadMngr::RowStop(0)))->IsWindowVisible());

    Click(dlg, CUploadMngr::IDC_START);
    EXPECT_EQ(dlg.GetRowStatus(0), "进行中");
    EXPECT_TRUE(dlg.IsRunningMarkSet());
    // The speed line follows the bytes sent while the row runs.
    std::set<std::string> setSpeeds;
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (std::string strSpeed = dlg.GetSpeedText(); !strSpeed.empty())
                setSpeeds.insert(strSpeed);
            return dlg.GetCurrentIndex() == 1;
        },
        120000));
    EXPECT_GE(setSpeeds.size(), 2u) << "the speed line did not change while the row ran";
    const std::regex reSpeed(R"(\d+(\.\d)? (KB|MB)/s, 剩余 (\d\d:\d\d:\d\d|--:--:--))");
    for (const std::string &strSpeed : setSpeeds)
        EXPECT_TRUE(std::regex_match(strSpeed, reSpeed)) << strSpeed;
    EXPECT_TRUE(std::any_of(setSpeeds.begin(), setSpeeds.end(),
                            [](const std::string &t) { return t.rfind("0 KB/s", 0) != 0; }));
    EXPECT_EQ(dlg.GetRowStatus(0), "已完成");
    EXPECT_EQ(Text(dlg, CUploadMngr::RowPercent(0)), "100%");
    ASSERT_TRUE(dlg.GetChild(dlg.CtrlId2Idx(CUploadMngr::RowStop(1)))->IsWindowVisible());
    VeskMessageBox_SetNextAnswer(IDOK); // the all-done box at the end
    Click(dlg, CUploadMngr::RowStop(1));
    ASSERT_TRUE(WaitUntil([&] { return dlg.GetCurrentIndex() == -1; }, 120000));

    EXPECT_EQ(dlg.GetRowStatus(1), "错误或终止");
    EXPECT_EQ(dlg.GetRowStatus(2), "已完成");
    EXPECT_EQ(VeskMessageBox_LastText(), kAllDone);
    EXPECT_EQ(UploadStatus(m_vIds[0]), 2);
    EXPECT_EQ(UploadStatus(m_vIds[1]), 1);
    EXPECT_EQ(UploadStatus(m_vIds[2]), 2);
    const std::string strRegs = m_env.Registrations();
    EXPECT_NE(strRegs.find(m_vIds[0]), std::string::npos);
    EXPECT_EQ(strRegs.find(m_vIds[1]), std::string::npos);
    EXPECT_NE(strRegs.find(m_vIds[2]), std::string::npos);
    // Only the stopped project's upload is left to resume.
    const std::vector<UploadQueueEntry> vLeft = ReadUploadQueue();
    ASSERT_EQ(vLeft.size(), 1u);
    EXPECT_EQ(fs::path(vLeft[0].strFolder).filename(), m_vIds[1]);
    EXPECT_EQ(dlg.GetSpeedText(), "");
    GrabWindow(dlg).save(QString::fromStdString(m_env.StartDir() + "/upload_mngr.png"));
    if (const char *pszOut = getenv("VESK_UPLOAD_MNGR_PICTURE"))
        GrabWindow(dlg).save(pszOut);
}

// Two row stops while the packing is long, then a row that runs to its end:
// the stopped packings count into their own rows only, and the last project
// is marked uploaded with every archive of it in the store.
TEST_F(UploadMngrTest, RowStopsDuringLongPackingsDoNotCountIntoTheNextRow)
{
    for (const std::string &strGuid : m_vIds)
        WriteTextFile(m_strRoot + "/" + strGuid + "/input/depth/location_01/big2.raw", RandomBytes(48 << 20, 4));
    MainStandIn main;
    std::unique_ptr<CUploadMngr> pDlg = ShowDialog(main);
    CUploadMngr &dlg = *pDlg;
    Click(dlg, CUploadMngr::IDC_START);
    for (int nRow = 0; nRow < 2; ++nRow) {
        ASSERT_EQ(dlg.GetCurrentIndex(), nRow);
        Click(dlg, CUploadMngr::RowStop(nRow));
        ASSERT_TRUE(WaitUntil([&] { return dlg.GetCurrentIndex() == nRow + 1; }, 30000));
    }
    VeskMessageBox_SetNextAnswer(IDOK); // the all-done box at the end
    ASSERT_TRUE(WaitUntil([&] { return dlg.GetCurrentIndex() == -1; }, 240000));
    EXPECT_EQ(dlg.GetRowStatus(0), "错误或终止");
    EXPECT_EQ(dlg.GetRowStatus(1), "错误或终止");
    EXPECT_EQ(dlg.GetRowStatus(2), "已完成");
    EXPECT_EQ(UploadStatus(m_vIds[0]), 1);
    EXPECT_EQ(UploadStatus(m_vIds[1]), 1);
    EXPECT_EQ(UploadStatus(m_vIds[2]), 2);
    const UploadCounts tCounts = main.Control()->Current()->GetCounts();
    EXPECT_EQ(tCounts.okCount, tCounts.totalCount);
    EXPECT_EQ(tCounts.doneCount, tCounts.totalCount) << "a stopped row's archives were counted here";
    const std::string strZip = m_strRoot + "/" + m_vIds[2] + "/zipdata";
    for (const auto &e : fs::directory_iterator(strZip))
        EXPECT_TRUE(m_env.Oss().StoredObject(UPLOAD_BUCKET, m_vIds[2] + "/zipdata/" + e.path().filename().string()) ==
                    ReadTextFile(e.path().string()))
            << e.path().filename();
}

// Uploads left by the last run start as soon as the dialog is up, each to
// the target it began with (not the one config.js names now), a node's
// upload as a row of its own; complete, they leave the queue.
TEST_F(UploadMngrTest, ResumedUploadsStartAtOnceToTheTargetTheyBeganWith)
{
    m_env.SetUploadUrl("192.168.0.201"); // no upload server answers there
    const std::shared_ptr<CProject> pSecond = Open(m_vIds[1]);
    ASSERT_TRUE(pSecond);
    const int32_t nNode = pSecond->GetNodeList().front().node_id;
    // The middle one's project is gone: its row says so and the next one runs.
    const UploadQueueEntry tGone{m_strRoot + "/no-such-project", -1, "oss"};
    const std::vector<UploadQueueEntry> vEntries = {
        {m_strRoot + "/" + m_vIds[0], -1, "oss"}, tGone, {m_strRoot + "/" + m_vIds[1], nNode, "oss"}};
    for (const UploadQueueEntry &t : vEntries)
        ASSERT_TRUE(AddToUploadQueue(t));
    MainStandIn main;
    VeskMessageBox_SetNextAnswer(IDOK); // the all-done box at the end
    std::unique_ptr<CUploadMngr> pDlg = ShowDialog(main, &vEntries);
    CUploadMngr &dlg = *pDlg;
    EXPECT_EQ(Text(dlg, CUploadMngr::RowName(2)), "#" + std::to_string(nNode) + " pack");
    ASSERT_TRUE(WaitUntil([&] { return dlg.GetCurrentIndex() == 0; }, 5000)) << "the resumed uploads did not start";
    ASSERT_TRUE(WaitUntil([&] { return dlg.GetCurrentIndex() == -1; }, 120000));
    EXPECT_EQ(dlg.GetRowStatus(0), "已完成");
    EXPECT_EQ(dlg.GetRowStatus(1), "错误或终止");
    EXPECT_EQ(dlg.GetRowStatus(2), "已完成");
    EXPECT_EQ(VeskMessageBox_LastText(), kAllDone);
    EXPECT_EQ(ReadUploadQueue(), std::vector<UploadQueueEntry>{tGone});
    EXPECT_EQ(UploadStatus(m_vIds[0]), 2);
    // Its only node: with it the whole project is on the server, and registered.
    EXPECT_EQ(UploadStatus(m_vIds[1]), 2);
    EXPECT_NE(m_env.Registrations().find(m_vIds[1]), std::string::npos);
    char szArchive[64];
    snprintf(szArchive, sizeof(szArchive), "depth_location_%02d.7z", nNode);
    EXPECT_TRUE(m_env.Oss().StoredObject(UPLOAD_BUCKET, m_vIds[1] + "/zipdata/" + szArchive) ==
                ReadTextFile(m_strRoot + "/" + m_vIds[1] + "/zipdata/" + szArchive));
}

TEST_F(UploadMngrTest, TheMainStopHaltsTheSequence)
{
    MainStandIn main;
    std::unique_ptr<CUploadMngr> pDlg = ShowDialog(main);
    CUploadMngr &dlg = *pDlg;
    Click(dlg, CUploadMngr::IDC_START);
    ASSERT_TRUE(WaitUntil(
        [&] { return main.Control()->Current() && main.Control()->Current()->GetCounts().okCount >= 1; }, 60000));
    Click(dlg, CUploadMngr::IDC_START); // now "停 止"
    EXPECT_TRUE(dlg.IsStoppedMarkSet());
    ASSERT_TRUE(WaitUntil([&] { return dlg.GetRowStatus(0) == "错误或终止"; }, 10000)) << dlg.GetRowStatus(0);
    PumpEvents(2000);
    EXPECT_EQ(dlg.GetCurrentIndex(), 0);
    EXPECT_EQ(dlg.GetRowStatus(1), "");
    EXPECT_EQ(UploadStatus(m_vIds[0]), 1);
    EXPECT_EQ(UploadStatus(m_vIds[1]), 0);
    EXPECT_EQ(m_env.Registrations(), "");
}

} // namespace
