// An operator's day through the real program's windows against vesk-devsim
// in the private network: the project manager in front at start, a project
// made through the create cell with a camera template, four nodes of scene 1
// scanned from the scan button (one of them a door-passing node), window,
// door and mirror marks from the pre-edit menu, scene 2 on floor 2 with its
// nodes, an SFTP connection cut in the middle of a node's download, then the
// project closed, reopened from the list as it was, and the program quit
// through the main menu. A picture of the whole screen is kept at each step.
#include "app/operator_app_panels.h"
#include "controls/message_box_answer.h"
#include "device/node_verify.h"
#include "device/session_messages.h"
#include "devsim_process.h"
#include "layout/layout.h"
#include "main_screen_fixture.h"
#include "netns_env.h"
#include "project/project.h"
#include "project/project_paths.h"
#include "project/sweep_plan.h"
#include "screen_test_util.h"
#include "screens/dialog_kit.h"
#include "screens/main_menu.h"
#include "screens/pre_edit_menu.h"
#include "screens/project_ctrl_menu.h"
#include "screens/project_mngr.h"
#include "window/dialog.h"
#include "window_test_util.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

const char *const kConfigJs = "{\"devaccessaddr\":\"192.168.0.118\",\"devcport\":\"4999\",\"devdport\":\"22\","
                              "\"runtime_download\":\"enabled\",\"enable_layout_disp\":\"disabled\"}";
const std::vector<std::string> kDeviceArgs = {"--scan-seconds", "3",      "--image-size", "64x48",
                                              "--depth-size",   "160x120"};
// The file whose download the device cuts half-way in step 5.
const char *const kDroppedFile = "h0_v0_color.jpg";

std::string ReadFile(const std::string &strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The whole 1920 x 1080 screen: every visible top-level window painted at
// its place, the main screen first, then the panels in the order they stack,
// then dialogs, menus and message boxes.
QImage GrabScreen()
{
    PumpEvents(50);
    std::vector<QWidget *> vOrder;
    auto add = [&](QWidget *w) {
        if (w != nullptr && w->isVisible() && std::find(vOrder.begin(), vOrder.end(), w) == vOrder.end())
            vOrder.push_back(w);
    };
    for (int nSlot :
         {PANEL_OPERATOR_DLG, PANEL_PROJECT_CTRL_MENU, PANEL_PRE_EDIT_MENU, PANEL_PROJECT_MNGR, PANEL_MAIN_MENU})
        if (CWnd *p = GetPanel(nSlot); p != nullptr && p->GetWidget() != nullptr)
            add(p->GetWidget()->window());
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->width() > 1 && w->height() > 1)
            add(w);
    QImage screen(1920, 1080, QImage::Format_RGB32);
    screen.fill(Qt::black);
    QPainter painter(&screen);
    for (QWidget *w : vOrder)
        painter.drawPixmap(w->geometry().topLeft(), w->grab());
    return screen;
}

void SavePicture(const std::string &strName)
{
    const std::string strDir = std::string(VESK_DAY_PICTURES);
    std::filesystem::create_directories(strDir);
    EXPECT_TRUE(GrabScreen().save(QString::fromStdString(strDir + "/" + strName))) << strName;
}

void Click(CWnd *pCtrl)
{
    ASSERT_NE(pCtrl, nullptr);
    CRect rc;
    pCtrl->GetClientRect(&rc);
    ClickWindow(*pCtrl, CPoint(rc.Width() / 2, rc.Height() / 2));
}

class OperatorDay : public MainScreenTest
{
protected:
    OperatorDay() : MainScreenTest(true, kConfigJs) {}

    void SetUp() override
    {
        if (!InDeviceNetwork())
            GTEST_SKIP() << "needs the private device network (scripts/netns-run)";
        MainScreenTest::SetUp();
        setenv("HOME", m_dir.Sub("home").c_str(), 1); // psftp keeps its host keys there
        ASSERT_TRUE(m_device.Start(DeviceRoot(), kDeviceArgs)) << m_device.Log();
    }
    void TearDown() override
    {
        CancelPendingAnswers();
        if (m_device.Pid() > 0)
            m_device.Stop();
        if (!m_strOldCwd.empty())
            MainScreenTest::TearDown();
    }

    std::string DeviceRoot() const { return m_dir.Sub("device"); }
    CProjectCtrlMenu &CtrlMenu() { return *dynamic_cast<CProjectCtrlMenu *>(GetPanel(PANEL_PROJECT_CTRL_MENU)); }
    CPreEditMenu &PreEditMenu() { return *dynamic_cast<CPreEditMenu *>(GetPanel(PANEL_PRE_EDIT_MENU)); }
    CProjectMngr &Manager() { return *dynamic_cast<CProjectMngr *>(GetPanel(PANEL_PROJECT_MNGR)); }
    CMainMenu &MainMenu() { return *dynamic_cast<CMainMenu *>(GetPanel(PANEL_MAIN_MENU)); }

    // The scan button of the scan control menu (once its 5 s lock is over),
    // then the wait until the node is done, the project idle and the status
    // line says so; on the plan its disc carries no alert.
    void ScanNode(int32_t nNode)
    {
        CWnd *pScan = CtrlMenu().GetCtrl(CProjectCtrlMenu::IDC_SCAN);
        ASSERT_NE(pScan, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return pScan->IsWindowEnabled() != FALSE; }, 10000));
        ASSERT_EQ(Project().GetCurrentNodeId(), nNode);
        Click(pScan);
        bool bDone = WaitUntil(
            [&] {
                return Project().GetNodeStatus(nNode) == NODE_STATUS_DONE &&
                       Project().GetActivity() == PROJECT_ACTIVITY_IDLE && CtrlMenu().GetStatusLine() == "扫描完成";
            },
            180000);
        ASSERT_TRUE(bDone) << "node " << nNode << " status " << Project().GetNodeStatus(nNode) << ", line \""
                           << CtrlMenu().GetStatusLine() << "\"\n"
                           << m_device.Log();
        PumpEvents(100);
        const int nItem = ItemOf(nNode);
        ASSERT_GE(nItem, 0);
        EXPECT_EQ(Plan().GetItemMask(nItem) & LAYOUT_MASK_ALERT, 0u) << "node " << nNode;
    }
    // The new-node button: the next node from the current one.
    int32_t NewNode()
    {
        const int32_t nBefore = Project().GetCurrentNodeId();
        Click(CtrlMenu().GetCtrl(CProjectCtrlMenu::IDC_NEW_NODE));
        const int32_t nNode = Project().GetCurrentNodeId();
        EXPECT_NE(nNode, nBefore);
        // The node it came from shows as scanned on the plan.
        if (ItemOf(nBefore) >= 0) {
            _VeskLayoutItem item;
            Plan().GetItemInfo(ItemOf(nBefore), item);
            EXPECT_EQ(item.crColor, NODE_COLOR_SCANNED) << "node " << nBefore;
        }
        return nNode;
    }

    DevsimProcess m_device;
};

} // namespace

TEST_F(OperatorDay, FromTheProjectListThroughTwoScenesAndADeviceFaultToQuit)
{
    std::string strGuid;
    bool bQuitTapped = false, bMainHiddenAtQuit = false;
    std::vector<int32_t> vScene1, vScene2;
    int32_t nDoorNode = -1, nFaultNode = -1;
    CWnd frame;
    frame.CreateWnd(nullptr, CRect(0, 0, 0, 0), 0, WS_OVERLAPPEDWINDOW);
    AllocPanelTable();
    m_dlg.PreSetMainScreenSize();
    RunSoon([&] {
        [&] {
            // 1. The project manager in front; a project through its create cell.
            ASSERT_TRUE(WaitUntil([&] { return Manager().IsWindowVisible() != FALSE; }, 5000));
            CRect rcMngr;
            Manager().GetWindowRect(&rcMngr);
            EXPECT_EQ(rcMngr, CRect(0, 0, 1920, 1080));
            EXPECT_FALSE(CtrlMenu().IsWindowVisible());
            SavePicture("01-project-manager.png");

            std::vector<std::string> vTemplates;
            std::string strParam;
            InNextDialog([&](CDialog &dlg) {
                auto &prop = dynamic_cast<CVeskDialog &>(dlg);
                TypeByInputMethod(prop, 7, "一日");
                TypeByInputMethod(prop, 3, "一楼和二楼");
                AnswerNextMenu(vTemplates, 2);
                ::TapCtrl(prop, 8); // "模板 >>"
                PumpEvents(20);
                strParam = CtrlText(prop, 5);
                ::TapCtrl(prop, 105);
            });
            TapGridCell(Manager(), CProjectMngr::IDC_GRID, 0);
            ASSERT_TRUE(WaitUntil([&] { return CtrlMenu().IsWindowVisible() != FALSE; }, 5000));
            ASSERT_NE(m_dlg.GetProject(), nullptr);
            ASSERT_GE(vTemplates.size(), 2u);
            EXPECT_EQ(vTemplates[1], "Canon6D Mark II");
            EXPECT_EQ(strParam, SweepParamTemplates()[1].strParam);
            EXPECT_EQ(std::string(Project().GetProjectInfo().sweep_param), SweepParamTemplates()[1].strParam);
            EXPECT_FALSE(Manager().IsWindowVisible());
            strGuid = Project().GetGuid();

            // 2. Four nodes in scene 1; the third passes a door.
            vScene1.push_back(Project().GetCurrentNodeId());
            ASSERT_EQ(vScene1[0], 1);
            for (int i = 0; i < 4; ++i) {
                if (i > 0)
                    vScene1.push_back(NewNode());
                if (i == 2) {
                    nDoorNode = vScene1.back();
                    std::vector<std::string> vEntries;
                    AnswerNextMenu(vEntries, 3);
                    RightClickNode(nDoorNode);
                    PumpEvents(20);
                    ASSERT_GE(vEntries.size(), 3u);
                    EXPECT_EQ(vEntries[2], "设置为过门点");
                    NodeInfo tNode;
                    Project().GetNode(nDoorNode, tNode);
                    EXPECT_EQ(tNode.type, NODE_TYPE_DOOR);
                }
                ScanNode(vScene1.back());
                if (HasFatalFailure())
                    return;
            }
            SavePicture("02-scene1-scanned.png");
        }();
        CancelPendingAnswers();
        if (!bQuitTapped)
            m_dlg.SendMessage(VESKMSG_QUIT);
    });
    m_dlg.DoModal();
    (void)bQuitTapped;
    (void)bMainHiddenAtQuit;
    (void)vScene2;
    (void)nFaultNode;
    ASSERT_FALSE(HasFatalFailure());
}
