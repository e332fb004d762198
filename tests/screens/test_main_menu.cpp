// The main menu: its slide in 40 ms halving steps that pushes the project
// manager along (also reversed mid-slide), the entries that go to the main
// screen, and the device entries when the device is not on this network.
#include "app/operator_app_panels.h"
#include "controls/message_box_answer.h"
#include "device/session_messages.h"
#include "screen_test_util.h"
#include "screens/dialog_kit.h"
#include "screens/main_menu.h"
#include "screens/project_mngr.h"
#include "window_test_util.h"

#include <gtest/gtest.h>
#include <regex>
#include <unistd.h>

namespace
{

class RecordingMain : public CWnd
{
public:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // Only messages from 0x400 (WM_USER) up are kept, so the window system's own traffic never
        // enters the list the entry test compares.
        if (msg >= 0x400)
            vMessages.push_back(msg);
        return CWnd::WindowProc(msg, wParam, lParam);
    }
    std::vector<UINT> vMessages;
};

class MainMenuTest : public ::testing::Test
{
protected:
    // A device address that no test machine's network carries.
    MainMenuTest() : m_folder("{\"devaccessaddr\":\"198.51.100.7\"}") {}
    void SetUp() override
    {
        EnterRuntimeDir();
        AllocPanelTable();
        // The main screen starts at x = 384, the menu's width, where the opened menu's right edge
        // will end.
        m_main.CreateWnd(nullptr, CRect(384, 0, 1920, 1080), 0, WS_POPUP);
        m_mngr.CreateWnd(nullptr, CRect(0, 0, 1920, 1080), 0, WS_POPUP);
        SetPanel(PANEL_OPERATOR_DLG, &m_main);
        SetPanel(PANEL_PROJECT_MNGR, &m_mngr);
        // The menu starts wholly off screen: left edge -384, width 384, so its right edge is at 0
        // and the slide has 384 pixels to travel.
        m_menu.PreSetSize(-384, 0, 384, 1080);
        ASSERT_TRUE(m_menu.Create(nullptr));
        m_menu.ShowWindow(SW_SHOW);
        SetPanel(PANEL_MAIN_MENU, &m_menu);
        // Drains answers queued by an earlier test, so none of them answers a box in this one.
        while (VeskMessageBox_TakeNextAnswer())
            ;
        // Clears the recorded box text, so LastText reflects only boxes this test shows.
        VeskMessageBox_RecordText("");
    }
    void TearDown() override { AllocPanelTable(); }

    int Left(CWnd &w)
    {
        CRect rc;
        w.GetWindowRect(&rc);
        return rc.left;
    }
    // One tick of the slide timer, as the timer delivers it.
    void Tick() { m_menu.SendMessage(WM_TIMER, CMainMenu::TIMER_SLIDE); }

    ConsoleFolder m_folder;
    RecordingMain m_main;
    CWnd m_mngr;
    CMainMenu m_menu;
};

TEST_F(MainMenuTest, SlidesInByHalvingStepsAndPushesTheProjectManager)
{
    // IsOpen turns true as soon as the request arrives, before any tick has moved the menu.
    m_menu.SendMessage(VESKMSG_MENU_SLIDE);
    EXPECT_TRUE(m_menu.IsOpen());
    std::vector<int> vMenu, vMngr;
    for (int i = 0; i < 10; ++i) {
        Tick();
        vMenu.push_back(Left(m_menu));
        vMngr.push_back(Left(m_mngr));
    }
    // Each tick halves the distance left, by at least one pixel: -384, -192, ... -6, -3, then -2,
    // -1, 0, so ten ticks cover the 384 pixels.
    EXPECT_EQ(vMenu, (std::vector<int>{-192, -96, -48, -24, -12, -6, -3, -2, -1, 0}));
    // The project manager's left edge follows the menu's right edge: -192 + 384 = 192, ending at
    // 384.
    EXPECT_EQ(vMngr, (std::vector<int>{192, 288, 336, 360, 372, 378, 381, 382, 383, 384}));
    EXPECT_FALSE(m_menu.KillTimer(CMainMenu::TIMER_SLIDE)); // stopped at the tenth tick

    // Back out: the right edge halves until the menu lies outside again.
    m_menu.SendMessage(VESKMSG_MENU_SLIDE);
    vMenu.clear();
    for (int i = 0; i < 10; ++i) {
        Tick();
        vMenu.push_back(Left(m_menu) + 384);
    }
    // On the way out the right edge halves with truncation: 3 gives 1, 1 gives 0, and the tenth
    // tick finds the menu already out.
    EXPECT_EQ(vMenu, (std::vector<int>{192, 96, 48, 24, 12, 6, 3, 1, 0, 0}));
    EXPECT_EQ(Left(m_mngr), 0);
}

TEST_F(MainMenuTest, ASecondRequestMidSlideReversesFromWhereTheMenuIs)
{
    m_menu.SendMessage(VESKMSG_MENU_SLIDE);
    Tick();
    Tick();
    Tick();
    // Three ticks from -384: -192, -96, -48.
    ASSERT_EQ(Left(m_menu), -48);
    m_menu.SendMessage(VESKMSG_MENU_SLIDE);
    EXPECT_FALSE(m_menu.IsOpen());
    std::vector<int> vRight;
    for (int i = 0; i < 9; ++i) {
        Tick();
        vRight.push_back(Left(m_menu) + 384);
    }
    // The reverse halves the current right edge 336, not 384: 168, 84, 42, 21, 10, 5, 2, 1, 0.
    EXPECT_EQ(vRight, (std::vector<int>{168, 84, 42, 21, 10, 5, 2, 1, 0}));
    EXPECT_EQ(Left(m_mngr), 0);
}

TEST_F(MainMenuTest, TheTimerRunsTheSlideInAboutFourHundredMilliseconds)
{
    m_menu.SendMessage(VESKMSG_MENU_SLIDE);
    // Ten 40 ms ticks take about 400 ms, so at 200 ms the menu must still be moving.
    PumpEvents(200);
    EXPECT_LT(Left(m_menu), 0);
    EXPECT_TRUE(WaitUntil([&] { return Left(m_menu) == 0; }, 2000));
    EXPECT_EQ(Left(m_mngr), 384);
}

TEST_F(MainMenuTest, EntriesForTheMainScreenAndTheBackButton)
{
    // Setting and quit are forwarded to the main screen, which records both in order.
    TapCtrl(m_menu, CMainMenu::IDC_SETTING);
    TapCtrl(m_menu, CMainMenu::IDC_QUIT);
    EXPECT_EQ(m_main.vMessages, (std::vector<UINT>{VESKMSG_SYSTEM_SETTING, VESKMSG_QUIT}));
    TapCtrl(m_menu, CMainMenu::IDC_BACK);
    EXPECT_TRUE(m_menu.IsOpen());
    EXPECT_EQ(CtrlText(m_menu, CMainMenu::IDC_SETTING), " 系统设置\t>");
    EXPECT_FALSE(CtrlById(m_menu, CMainMenu::IDC_HIDDEN)->IsWindowVisible());
}

TEST_F(MainMenuTest, DevicePowerOffTheNetworkSendsNothing)
{
    for (int id : {CMainMenu::IDC_REBOOT, CMainMenu::IDC_SHUTDOWN}) {
        // Cancel at the question: nothing else is asked.
        VeskMessageBox_SetNextAnswer(IDCANCEL);
        // The cancelled confirmation is the only box, so the second tap starts from a clean answer
        // queue.
        TapCtrl(m_menu, id);
        EXPECT_NE(VeskMessageBox_LastText().find("请确认是否发送"), std::string::npos);
        // One OK answers the confirmation, the other the result box reporting no network.
        VeskMessageBox_SetNextAnswer(IDOK);
        VeskMessageBox_SetNextAnswer(IDOK);
        TapCtrl(m_menu, id);
        EXPECT_EQ(VeskMessageBox_LastText(), " 网络未连接或已断开,请重连!");
    }
}

TEST_F(MainMenuTest, VersionTextNamesThisBuildAndAnAbsentDevice)
{
    const std::string strText = m_menu.BuildVersionText();
    // A header, a line of exactly 43 dashes, then this build's version followed by a month
    // abbreviation, space-padded day, year and clock time.
    EXPECT_TRUE(
        std::regex_search(strText, std::regex("^Global Version:ver.*\n-{43}\nOper:ver2\\.9\\.2 "
                                              "[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\n")))
        << strText;
    EXPECT_EQ(strText.substr(strText.size() - std::string("\n\nVeskCapture:未连接\n").size()),
              "\n\nVeskCapture:未连接\n");
    // The whole text stays within 255 bytes.
    EXPECT_LE(strText.size(), 255u);
}

} // namespace
