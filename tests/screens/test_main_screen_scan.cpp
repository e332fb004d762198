// A scan started from the main screen belongs to the node that was current
// when it started: stopping it after the operator selected another node
// fails the scanned node, not the selected one.
#include "device/session_messages.h"
#include "layout/layout.h"
#include "main_screen_fixture.h"
#include "project/project.h"
#include "screens/main_screen_scan.h"
#include "window_test_util.h"

namespace
{

class ScannedNode : public MainScreenTest
{
protected:
    void SetUp() override
    {
        ASSERT_GT(m_device.Port(), 0);
        m_strConfigJs = "{\"devaccessaddr\":\"127.0.0.1\",\"devcport\":\"" + std::to_string(m_device.Port()) + "\"}";
        MainScreenTest::SetUp();
    }

    SilentServer m_device; // accepts the scan start and never answers
};

TEST_F(ScannedNode, StopFailsTheScannedNodeWhateverIsSelected)
{
    const std::string strGuid = MakeProject(
        {"场景1"},
        {{0, 200, 150, NODE_STATUS_DONE}, {0, 300, 150, NODE_STATUS_READY}, {0, 400, 150, NODE_STATUS_READY}});
    bool bStarted = false, bStopped = false;
    Run([&] {
        // This device has no system service to ask for its firmware; the
        // firmware check has tests of its own.
        m_dlg.GetScan()->Session().SetDeviceCheck({});
        ASSERT_EQ(Load(strGuid, 0), TRUE);
        Project().SetCurrentNodeId(2);
        m_dlg.PostMessage(VESKMSG_PROJECT_CTRL); // the scan button
        bStarted = WaitUntil([&] { return m_device.WaitForClient(0); }, 10000);
        EXPECT_EQ(Project().GetActivity(), PROJECT_ACTIVITY_SCANNING);
        Project().SetCurrentNodeId(3);           // the operator selects another node
        m_dlg.PostMessage(VESKMSG_PROJECT_CTRL); // stop
        // Timer 102 confirms the stop two seconds later.
        bStopped = WaitUntil([&] { return Project().GetActivity() == PROJECT_ACTIVITY_IDLE; }, 15000);
        PumpEvents(100);
        EXPECT_EQ(Project().GetNodeStatus(2), NODE_STATUS_FAILED);
        EXPECT_EQ(Project().GetNodeStatus(3), NODE_STATUS_READY);
        EXPECT_TRUE(Plan().GetItemMask(ItemOf(2)) & LAYOUT_MASK_ALERT);
        EXPECT_FALSE(Plan().GetItemMask(ItemOf(3)) & LAYOUT_MASK_ALERT);
        EXPECT_EQ(Project().GetCurrentNodeId(), 3);
    });
    EXPECT_TRUE(bStarted);
    EXPECT_TRUE(bStopped);
}

} // namespace
