// The main screen: where it and its panels lie on a 1920 x 1080 screen, the
// window system's close that changes nothing, and the quit sequence.
#include "app/config.h"
#include "app/operator_app_panels.h"
#include "controls/message_box_answer.h"
#include "device/info_panel_text.h"
#include "layout/layout.h"
#include "project/project.h"
#include "project/project_paths.h"
#include "screen_test_util.h"
#include "screens/info_panel.h"
#include "screens/main_screen_scan.h"
#include "screens/vesk_operator_dlg.h"
#include "temp_dir.h"
#include "window_test_util.h"

#include <QWidget>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace
{

CRect Rect(CWnd *p)
{
    CRect rc;
    if (p)
        p->GetWindowRect(&rc);
    return rc;
}

TEST(OperatorScreen, PanelsAreArrangedByFractionsOfTheScreen)
{
    // The expected rectangles are in pixels of a 1920 x 1080 screen, so any other resolution stops
    // the test here instead of failing every comparison below.
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    CVeskOperatorDlg dlg;
    struct Expect {
        int nSlot;
        CRect rc;
        BOOL bVisible;
    };
    // A fifth of the width is 384: the operator panel spans 384 to 1920, the menus are 384 wide,
    // and the main menu sits just left of the screen at -384 yet still counts as visible.
    const Expect expected[] = {
        {PANEL_OPERATOR_DLG, CRect(384, 0, 1920, 1080), TRUE}, {PANEL_PROJECT_CTRL_MENU, CRect(0, 0, 384, 1080), FALSE},
        {PANEL_PRE_EDIT_MENU, CRect(0, 0, 384, 1080), FALSE},  {PANEL_MAIN_MENU, CRect(-384, 0, 0, 1080), TRUE},
        {PANEL_PROJECT_MNGR, CRect(0, 0, 1920, 1080), TRUE},
    };
    std::vector<CRect> got;
    std::vector<BOOL> visible;
    QRect info;
    bool bEmptySlots = false;
    bool bTimerStarted = false;
    // The callback runs while the dialog's modal loop is live, so it only records values and ends
    // with the quit message; the checks run after the loop returns.
    RunMainScreen(dlg, [&] {
        for (const Expect &e : expected) {
            got.push_back(Rect(GetPanel(e.nSlot)));
            // GetPanel can return null for an empty slot, so visibility is read only behind the
            // null test.
            visible.push_back(GetPanel(e.nSlot) && GetPanel(e.nSlot)->IsWindowVisible());
        }
        // Slot numbers 3 and 4 are expected to hold no panel at all.
        bEmptySlots = !GetPanel(3) && !GetPanel(4);
        // KillTimer returns nonzero only for a timer that exists, so a true result shows the
        // dialog started this timer.
        bTimerStarted = dlg.KillTimer(100);
        info = dlg.GetInfoPanel()->GetWidget()->geometry();
        dlg.SendMessage(VESKMSG_QUIT);
    });
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(got[i], expected[i].rc) << "slot " << expected[i].nSlot;
        EXPECT_EQ(visible[i], expected[i].bVisible) << "slot " << expected[i].nSlot;
    }
    EXPECT_TRUE(bEmptySlots);
    EXPECT_TRUE(bTimerStarted);
    // The information panel is a child of the main screen, in its coordinates.
    EXPECT_EQ(info, QRect(640, 360, 640, 540));
    EXPECT_EQ(dlg.GetInfoPanel()->GetParent(), &dlg);
}

TEST(OperatorScreen, FloorPlanIsControlThreeOverTheClientArea)
{
    CVeskOperatorDlg dlg;
    QRect plan;
    // Starts at 1 rather than 0 so that a missing layout fails the black-background check instead
    // of passing it.
    COLORREF crBack = 1;
    BOOL bLinks = FALSE;
    RunMainScreen(dlg, [&] {
        if (CVeskLayout *pLayout = dlg.GetLayout()) {
            plan = pLayout->GetWidget()->geometry();
            crBack = pLayout->GetBackColor();
            bLinks = pLayout->m_bDrawConnectionLine;
        }
        dlg.SendMessage(VESKMSG_QUIT);
    });
    // Client 1536 x 1080: 1536 - 140 wide, 1080 - 304 high.
    EXPECT_EQ(plan, QRect(40, 82, 1396, 776));
    EXPECT_EQ(crBack, 0u);
    EXPECT_TRUE(bLinks);
}

TEST(OperatorScreen, InformationPanelFollowsTextAppendedOnOtherThreads)
{
    TempDir dir;
    CVeskOperatorDlg dlg;
    std::string strShown, strAfterReset, strAfterClear;
    bool bHiddenByExit = false;
    RunMainScreen(dlg, [&] {
        CInfoPanelText &text = dlg.GetScan()->InfoText();
        CInfoPanel *pPanel = dlg.GetInfoPanel();
        pPanel->ShowWindow(SW_SHOW);
        // Text is appended from a worker thread, so the panel catches up later and WaitUntil polls
        // until the last line appears.
        RunInThread([&] {
            for (int i = 0; i < 50; ++i)
                text.Append("line " + std::to_string(i), true);
        });
        WaitUntil([&] { return pPanel->GetLogText().find("line 49\n") != std::string::npos; });
        strShown = pPanel->GetLogText();
        // Handed to the log file at the maximum: the panel starts again.
        text.SetLogFile(dir.Sub("upload.log"), 10);
        RunInThread([&] { text.Append("after the log file", true); });
        WaitUntil([&] { return pPanel->GetLogText() != strShown; });
        strAfterReset = pPanel->GetLogText();
        // With the log file taken away again, the next appended text must stay in the panel, which
        // the wait below relies on.
        text.SetLogFile("", 0);
        RunInThread([&] { text.Append("before the clear", true); });
        WaitUntil([&] { return !pPanel->GetLogText().empty(); });
        // Clear also runs on a worker thread; the timeout bounds the wait if the panel never
        // empties.
        RunInThread([&] { text.Clear(); });
        WaitUntil([&] { return pPanel->GetLogText().empty(); }, 1000);
        strAfterClear = pPanel->GetLogText();
        CWnd *pExit = pPanel->GetChild(pPanel->CtrlId2Idx(4)); // the exit bar
        ASSERT_NE(pExit, nullptr);
        // The click lands inside the exit bar's own client coordinates.
        ClickWindow(*pExit, CPoint(20, 10));
        WaitUntil([&] { return !pPanel->IsWindowVisible(); }, 1000);
        bHiddenByExit = !pPanel->IsWindowVisible();
        dlg.SendMessage(VESKMSG_QUIT);
    });
    std::string strExpected;
    for (int i = 0; i < 50; ++i)
        strExpected += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(strShown, strExpected);
    EXPECT_EQ(strAfterReset, "");
    EXPECT_EQ(strAfterClear, "");
    // The text appended after the reset went to the log file, not to the panel.
    EXPECT_NE(ReadTextFile(dir.Sub("upload.log")).find("after the log file"), std::string::npos);
    EXPECT_TRUE(bHiddenByExit);
}

TEST(OperatorScreen, CloseFromTheWindowSystemEndsNothingOnlyTheQuitMessageDoes)
{
    CVeskOperatorDlg dlg;
    bool bRunningAfterClose = false;
    bool bMenusShown = false;
    INT_PTR result = RunMainScreen(dlg, [&] {
        for (int slot : {PANEL_OPERATOR_DLG, PANEL_MAIN_MENU, PANEL_PROJECT_CTRL_MENU}) {
            GetPanel(slot)->ShowWindow(SW_SHOW);
            // Closing the Qt widgets directly stands for the window system's close request.
            GetPanel(slot)->GetWidget()->close();
        }
        // Lets any reaction to the closes run before the modal loop and the menus are checked.
        PumpEvents(20);
        bRunningAfterClose = dlg.IsModalRunning();
        bMenusShown =
            GetPanel(PANEL_MAIN_MENU)->IsWindowVisible() && GetPanel(PANEL_PROJECT_CTRL_MENU)->IsWindowVisible();
        // Posted rather than sent, so the quit is handled by the modal loop after this callback
        // returns.
        PostMessage(dlg.GetSafeHwnd(), VESKMSG_QUIT, 0, 0);
    });
    EXPECT_TRUE(bRunningAfterClose);
    EXPECT_TRUE(bMenusShown);
    // Ending through the quit message makes the modal run return IDCANCEL.
    EXPECT_EQ(result, static_cast<INT_PTR>(IDCANCEL));
}

class QuitWithProject : public ::testing::Test
{
protected:
    // The raw pointer is taken before ownership moves into the dialog; it stays valid as long as
    // dlg lives.
    void SetUp() override
    {
        auto project = std::make_unique<CProject>(dir.Sub("project"));
        ASSERT_TRUE(project->CreateNew("model", "tester", "", "", ""));
        pProject = project.get();
        dlg.SetProject(std::move(project));
    }
    // Tests delete the project file first, so its presence afterwards means the quit sequence
    // saved the project.
    bool Saved() const { return std::filesystem::exists(pProject->GetProjectFilePath()); }

    TempDir dir;
    // Declared after dir, so the dialog and the project it owns are destroyed before the temporary
    // directory.
    CVeskOperatorDlg dlg;
    CProject *pProject = nullptr;
};

TEST_F(QuitWithProject, DecliningTheScanQuestionLeavesEverythingAsItWas)
{
    pProject->SetActivity(PROJECT_ACTIVITY_SCANNING);
    std::filesystem::remove(pProject->GetProjectFilePath());
    bool bStillRunning = false;
    bool bVisible = false;
    // Starts true so the check fails if the callback never records it.
    bool bSavedWhenDeclined = true;
    RunMainScreen(dlg, [&] {
        // The queued answer declines the confirmation that a quit during scanning asks for.
        VeskMessageBox_SetNextAnswer(IDCANCEL);
        dlg.SendMessage(VESKMSG_QUIT);
        bStillRunning = dlg.IsModalRunning();
        bVisible = dlg.IsWindowVisible();
        bSavedWhenDeclined = Saved();
        EXPECT_EQ(VeskMessageBox_LastText(), "正在扫描中，请确认是否要终止扫描并退出?");
        EXPECT_FALSE(dlg.IsQuitting());
        // A second quit, confirmed this time, actually ends the modal loop.
        VeskMessageBox_SetNextAnswer(IDOK);
        dlg.SendMessage(VESKMSG_QUIT);
    });
    EXPECT_TRUE(bStillRunning);
    EXPECT_TRUE(bVisible);
    EXPECT_FALSE(bSavedWhenDeclined);
    EXPECT_TRUE(dlg.IsQuitting());
    EXPECT_TRUE(Saved());
}

TEST_F(QuitWithProject, ConfirmedQuitStopsTheScanningNodeBeforeSaving)
{
    NodeInfo tNode;
    int32_t nNode = pProject->AddNode(tNode, 100, 100);
    pProject->SetCurrentNodeId(nNode);
    // A node marked as scanning and set as current is what the quit sequence has to stop.
    pProject->SetNodeStatus(nNode, NODE_STATUS_ON_SCANNING);
    pProject->SetActivity(PROJECT_ACTIVITY_SCANNING);
    VeskMessageBox_SetNextAnswer(IDOK);
    RunMainScreen(dlg, [&] { dlg.SendMessage(VESKMSG_QUIT); });
    EXPECT_EQ(pProject->GetActivity(), PROJECT_ACTIVITY_IDLE);
    EXPECT_NE(dlg.GetScan()->InfoText().GetText().find("Info:terminate scanning cause user stop operation"),
              std::string::npos);
    // Reopening the project from disk shows the node was marked failed before the save, not only
    // in memory.
    CProject reread(dir.Sub("project"));
    ASSERT_TRUE(reread.Open(pProject->GetGuid()));
    EXPECT_EQ(reread.GetNodeStatus(nNode), NODE_STATUS_FAILED);
    EXPECT_TRUE(std::filesystem::exists(NodeLogFile(dir.Sub("project"), pProject->GetGuid(), nNode)));
}

TEST_F(QuitWithProject, QuitWhileIdleAsksNothingAndSavesTheProject)
{
    std::filesystem::remove(pProject->GetProjectFilePath());
    // Resets the recorded message text, so any box shown during the quit would leave text behind.
    VeskMessageBox_RecordText("");
    RunMainScreen(dlg, [&] { dlg.SendMessage(VESKMSG_QUIT); });
    EXPECT_EQ(VeskMessageBox_LastText(), "");
    EXPECT_FALSE(dlg.IsQuitting());
    EXPECT_TRUE(Saved());
}

} // namespace
