// The wait dialog: closed by its job from another thread, its text changed
// from there, its spinner ticks and the panels it holds disabled.
#include "app/operator_app_panels.h"
#include "screens/wait_dialog.h"
#include "window_test_util.h"

#include <QImage>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace
{

// Each test gets three shown windows registered in the panel table under the control menu,
// operator dialog and project manager slots, so the dialog has real panels whose enabled state can
// be checked. SetUp calls AllocPanelTable before registering them, and TearDown calls it again
// before the fixture's windows go away.
class WaitDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AllocPanelTable();
        for (auto *p : {&ctrlMenu, &mainScreen, &manager}) {
            p->CreateWnd(nullptr, CRect(0, 0, 100, 100), 0, WS_OVERLAPPEDWINDOW);
            p->ShowWindow(SW_SHOW);
        }
        SetPanel(PANEL_PROJECT_CTRL_MENU, &ctrlMenu);
        SetPanel(PANEL_OPERATOR_DLG, &mainScreen);
        SetPanel(PANEL_PROJECT_MNGR, &manager);
    }
    void TearDown() override { AllocPanelTable(); }

    CWnd ctrlMenu, mainScreen, manager;
};

TEST_F(WaitDialog, JobOnAnotherThreadChangesTheTextAndClosesIt)
{
    CWaitDialog dlg;
    dlg.SetDisabledPanels({PANEL_PROJECT_CTRL_MENU, PANEL_OPERATOR_DLG});
    dlg.SetText("升级扫描设备固件......,请等待数分钟！");
    std::atomic<bool> bSecondText{false}, bRelease{false};
    bool bPanelsOff = false, bManagerOn = false;
    std::string strFirst, strSecond;
    std::thread job;
    // The test relies on this body running after DoModal below has started, because it reads the
    // dialog's shown text while the dialog is open.
    RunSoon([&] {
        job = std::thread([&] {
            // The job waits for each flag in turn, so the first text is read before the second
            // replaces it, and the second is read before SetDone ends the dialog.
            while (!bSecondText.load())
                std::this_thread::yield();
            dlg.SetText("准备重启扫描设备......,请继续等待数分钟！");
            while (!bRelease.load())
                std::this_thread::yield();
            // SetDone is called from the job thread, not the dialog's thread; DoModal returns
            // after it, as the IDCANCEL check below confirms.
            dlg.SetDone();
        });
        // WaitUntil polls until the first text has reached the screen; reading earlier would give
        // an empty string.
        WaitUntil([&] { return !dlg.GetShownText().empty(); });
        strFirst = dlg.GetShownText();
        bPanelsOff = !ctrlMenu.IsWindowEnabled() && !mainScreen.IsWindowEnabled();
        bManagerOn = manager.IsWindowEnabled();
        bSecondText = true;
        // Waits on a change of text, not on a fixed value, so a slow job thread only delays the
        // test.
        WaitUntil([&] { return dlg.GetShownText() != strFirst; });
        strSecond = dlg.GetShownText();
        // A screenshot is saved only when VESK_PICTURE_DIR is set. It is taken before bRelease, so
        // the picture shows the open dialog with the second text.
        if (const char *pszDocs = getenv("VESK_PICTURE_DIR"))
            GrabWindow(dlg).save(QString::fromStdString(std::string(pszDocs) + "/wait_dialog.png"));
        bRelease = true;
    });
    INT_PTR nResult = dlg.DoModal();
    // The job must be joined before the checks and before the thread object is destroyed, or
    // std::thread terminates the program.
    job.join();
    EXPECT_EQ(nResult, static_cast<INT_PTR>(IDCANCEL));
    EXPECT_TRUE(dlg.IsDone());
    EXPECT_EQ(strFirst, "升级扫描设备固件......,请等待数分钟！");
    EXPECT_EQ(strSecond, "准备重启扫描设备......,请继续等待数分钟！");
    // The listed panels were disabled while the dialog ran, and the unlisted manager was not. The
    // next two checks show both listed panels are enabled again after DoModal returns.
    EXPECT_TRUE(bPanelsOff);
    EXPECT_TRUE(bManagerOn);
    EXPECT_TRUE(ctrlMenu.IsWindowEnabled());
    EXPECT_TRUE(mainScreen.IsWindowEnabled());
}

// SetDone before DoModal still keeps the dialog up for one animation tick: at least 150 ms, with
// the spinner at its first position, 20.
TEST_F(WaitDialog, AJobDoneAtOnceStillShowsOneTick)
{
    CWaitDialog dlg;
    dlg.SetText("正在删除项目文件......,请等待数分钟！");
    dlg.SetDone();
    auto tStart = std::chrono::steady_clock::now();
    EXPECT_EQ(dlg.DoModal(), static_cast<INT_PTR>(IDCANCEL));
    EXPECT_GE(std::chrono::steady_clock::now() - tStart, std::chrono::milliseconds(150));
    EXPECT_EQ(dlg.GetAnimationPos(), 20);
}

TEST_F(WaitDialog, TicksAnimateAndShowOnlyTheLastText)
{
    CWaitDialog dlg;
    struct Seen {
        int nPos;
        BOOL bPhase;
    };
    std::vector<Seen> seen;
    std::string strShown;
    QRect geometry;
    RunSoon([&] {
        // Stop the real tick and drive it by hand.
        dlg.KillTimer(CWaitDialog::TIMER_ANIMATE);
        geometry = dlg.GetWidget()->geometry();
        dlg.SetText("first");
        dlg.SetText("second");
        // Seven hand-sent ticks step the position by 20 from 20 to 100. The sixth wraps back to 20
        // and flips the phase to TRUE, so the seventh gives 40 with TRUE.
        for (int i = 0; i < 7; ++i) {
            dlg.SendMessage(WM_TIMER, CWaitDialog::TIMER_ANIMATE, 0);
            seen.push_back({dlg.GetAnimationPos(), dlg.GetAnimationPhase()});
            // Two SetText calls before the first tick leave only the later one shown, so a text is
            // shown on a tick, not when it is set.
            if (i == 0)
                strShown = dlg.GetShownText();
        }
        dlg.SetDone();
        // With the real timer killed, this hand-sent tick after SetDone is what lets DoModal below
        // return.
        dlg.SendMessage(WM_TIMER, CWaitDialog::TIMER_ANIMATE, 0);
    });
    dlg.DoModal();
    const Seen expected[] = {{20, FALSE}, {40, FALSE}, {60, FALSE}, {80, FALSE}, {100, FALSE}, {20, TRUE}, {40, TRUE}};
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].nPos, expected[i].nPos) << i;
        EXPECT_EQ(seen[i].bPhase, expected[i].bPhase) << i;
    }
    EXPECT_EQ(strShown, "second");
    // The dialog is 450 by 210 and centred on a 1920 by 1080 screen: x = (1920 - 450) / 2 = 735, y
    // = (1080 - 210) / 2 = 435.
    EXPECT_EQ(geometry, QRect((1920 - 450) / 2, (1080 - 210) / 2, 450, 210));
}

TEST_F(WaitDialog, TapOnTheTextWaitsForTheJobAndTheCloseTimerEndsIt)
{
    CWaitDialog dlg;
    dlg.SetText("请等待");
    // A close time of 600 ms ends the dialog even though SetDone is never called, which the IsDone
    // check below confirms.
    dlg.SetCloseAfter(600);
    bool bOpenAfterTap = false;
    RunSoon([&] {
        WaitUntil([&] { return !dlg.GetShownText().empty(); });
        // CtrlId2Idx maps control id 2 to its child index, and the click lands inside that child.
        CWnd *pText = dlg.GetChild(dlg.CtrlId2Idx(2));
        ClickWindow(*pText, CPoint(200, 20));
        PumpEvents(20);
        // After the tap and 20 event pumps the dialog is still modal, so tapping the text does not
        // close it.
        bOpenAfterTap = dlg.IsModalRunning();
    });
    auto tStart = std::chrono::steady_clock::now();
    EXPECT_EQ(dlg.DoModal(), static_cast<INT_PTR>(IDCANCEL));
    EXPECT_TRUE(bOpenAfterTap);
    EXPECT_GE(std::chrono::steady_clock::now() - tStart, std::chrono::milliseconds(550));
    EXPECT_FALSE(dlg.IsDone());
}

TEST_F(WaitDialog, APanelDisabledBeforeStaysDisabled)
{
    // The manager is disabled before the dialog opens. It must stay disabled afterwards, so the
    // dialog restores each panel's earlier state rather than enabling every listed panel.
    // PANEL_MAIN_MENU has no window registered, so an empty slot in the list must be tolerated.
    manager.EnableWindow(FALSE);
    CWaitDialog dlg;
    dlg.SetDisabledPanels({PANEL_PROJECT_MNGR, PANEL_OPERATOR_DLG, PANEL_MAIN_MENU /* empty slot */});
    dlg.SetDone();
    dlg.DoModal();
    EXPECT_FALSE(manager.IsWindowEnabled());
    EXPECT_TRUE(mainScreen.IsWindowEnabled());
}

} // namespace
