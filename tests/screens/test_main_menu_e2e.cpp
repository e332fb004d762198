// The main menu's device entries against vesk-devsim on the device's
// address, in a private network: version box, reboot (and a second one while
// the device is away), shutdown, and the version box of a device that is gone.
#include "app/operator_app_panels.h"
#include "controls/message_box_answer.h"
#include "device/device_system.h"
#include "devsim_process.h"
#include "screen_test_util.h"
#include "screens/main_menu.h"
#include "window_test_util.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace
{

class MainMenuDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnterRuntimeDir();
        ASSERT_TRUE(m_device.Start(m_folder.Dir().Sub("device"), {"--reboot-seconds", "3"})) << m_device.Log();
        AllocPanelTable();
        m_mngr.CreateWnd(nullptr, CRect(0, 0, 1920, 1080), 0, WS_POPUP);
        SetPanel(PANEL_PROJECT_MNGR, &m_mngr);
        m_menu.PreSetSize(-384, 0, 384, 1080);
        ASSERT_TRUE(m_menu.Create(nullptr));
        SetPanel(PANEL_MAIN_MENU, &m_menu);
        while (VeskMessageBox_TakeNextAnswer())
            ;
    }
    void TearDown() override { AllocPanelTable(); }

    // Taps the entry and answers OK to the question and to the result.
    std::string Power(int id)
    {
        VeskMessageBox_SetNextAnswer(IDOK);
        VeskMessageBox_SetNextAnswer(IDOK);
        TapCtrl(m_menu, id);
        return VeskMessageBox_LastText();
    }

    ConsoleFolder m_folder; // default device address 192.168.0.118
    DevsimProcess m_device;
    CWnd m_mngr;
    CMainMenu m_menu;
};

TEST_F(MainMenuDevice, VersionRebootAndShutdownThroughTheMenu)
{
    std::string strDeviceVersion;
    ASSERT_TRUE(DeviceSystem(DEVICE_SYSTEM_VERSION, strDeviceVersion));
    std::string strText = m_menu.BuildVersionText();
    EXPECT_EQ(strText.find("未连接"), std::string::npos);
    EXPECT_EQ(strText.substr(strText.size() - strDeviceVersion.size() - 1), "\n" + strDeviceVersion);

    EXPECT_EQ(Power(CMainMenu::IDC_REBOOT), " 重启指令发送成功，设备将在数分钟内重启完毕，请等待!");
    EXPECT_TRUE(WaitUntil([&] { return m_device.Log().find("rebooting") != std::string::npos; }));
    // While the device is away a second order fails.
    EXPECT_EQ(Power(CMainMenu::IDC_REBOOT), " 重启失败,请检查网络连接情况!");
    EXPECT_TRUE(WaitUntil([&] { return m_device.Log().find("reboot finished") != std::string::npos; }, 15000))
        << m_device.Log();

    EXPECT_EQ(Power(CMainMenu::IDC_SHUTDOWN), " 关机指令发送成功,请等待关机!");
    EXPECT_TRUE(WaitUntil([&] { return !m_device.Running(); }, 10000));
    strText = m_menu.BuildVersionText();
    EXPECT_EQ(strText.substr(strText.size() - std::string("\n\n设备端检测失败\n").size()), "\n\n设备端检测失败\n");
    EXPECT_EQ(Power(CMainMenu::IDC_SHUTDOWN), " 关机失败,请检查网络连接情况!");
}

} // namespace
