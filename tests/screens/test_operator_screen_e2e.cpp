// The real main screen against vesk-devsim in the private network, with the
// layout display on, driven only by the messages its panels send: the project
// manager opens a project (node 1 appears), the scan button scans it, the
// node ends done on the scene's top view with its preview strip filled; the
// new-node command adds node 2 from it, which is scanned too and linked to
// node 1 by an arrow; four nodes of the simulator's house are grabbed.
#include "app/operator_app_panels.h"
#include "controls/message_box_answer.h"
#include "controls/vesk_multi_image.h"
#include "device/session_messages.h"
#include "device_test_config.h"
#include "devsim_process.h"
#include "layout/layout.h"
#include "netns_env.h"
#include "processing/layout_view.h"
#include "project/project.h"
#include "screen_test_util.h"
#include "screens/vesk_operator_dlg.h"
#include "sim_scene.h"
#include "temp_dir.h"
#include "window_test_util.h"

#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>

namespace
{

// The main screen as the program runs it, noting the node events it gets.
class RecordingOperatorDlg : public CVeskOperatorDlg
{
public:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == VESKMSG_NODE_EVENT)
            vEvents.push_back(static_cast<int>(wParam));
        return CVeskOperatorDlg::WindowProc(msg, wParam, lParam);
    }
    std::vector<int> vEvents; // the screen's thread only
};

bool Has(const std::vector<int> &v, int n)
{
    return std::find(v.begin(), v.end(), n) != v.end();
}

// A top view has a light floor and dark walls, not one colour.
bool LooksLikeAPlan(const QImage &img)
{
    long nLight = 0, nDark = 0;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) {
            int l = img.pixelColor(x, y).lightness();
            nLight += l > 180;
            nDark += l < 90;
        }
    return nLight > 1000 && nDark > 100;
}

class OperatorScreenE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!InDeviceNetwork())
            GTEST_SKIP() << "needs the private device network (scripts/netns-run)";
        DeviceConfigValues tValues;
        tValues.bLayoutDisplay = true;
        m_pConfig = std::make_unique<DeviceTestConfig>(tValues);
        // The firmware check before the scan accepts the simulator's class and firmware.
        const std::string strRegistry = m_pConfig->Root() + "/registry.conf";
        ASSERT_TRUE(WriteTextFile(strRegistry, "opr_class=pro\ndefault_dev_ver=2.9.2,1.4.2\n"));
        setenv("VESK_REGISTRY_FILE", strRegistry.c_str(), 1);
        // The projection tools lie beside the program, as in the runtime folder.
        std::filesystem::create_directory_symlink(ProjectionToolDir(), m_pConfig->StartDir() + "/projection");
        ASSERT_TRUE(m_device.Start(m_pConfig->Root() + "/device",
                                   {"--scan-seconds", "3", "--image-size", "64x48", "--depth-size", "160x120"}))
            << m_device.Log();
        // A project as the project manager's new-project command leaves it on disk.
        CProject project(m_pConfig->ProjectRoot());
        ASSERT_TRUE(project.CreateNew("e2e", "tester", "house", "default", ""));
        ASSERT_TRUE(WriteSimCalibration(project.GetProjectFolder()));
        m_strGuid = project.GetGuid();
        m_strOldCwd = std::filesystem::current_path().string();
        std::filesystem::current_path(VESK_RUNTIME_FOLDER); // the screen's pictures
    }
    void TearDown() override
    {
        if (!m_strOldCwd.empty())
            std::filesystem::current_path(m_strOldCwd);
        if (m_device.Pid() > 0)
            m_device.Stop();
    }
    CProject &Project() { return *m_dlg.GetProject(); }
    // The scan button's message, then the wait until the node is done and
    // its layout build has ended; false when it ends otherwise.
    bool ScanNode(int32_t nNode)
    {
        m_dlg.vEvents.clear();
        PostMessage(m_dlg.GetSafeHwnd(), VESKMSG_PROJECT_CTRL, 0, 0);
        bool bEnded = WaitUntil(
            [&] {
                int32_t nStatus = Project().GetNodeStatus(nNode);
                return (nStatus == NODE_STATUS_FAILED ||
                        (nStatus == NODE_STATUS_DONE && (Has(m_dlg.vEvents, NODE_EVENT_LAYOUT_BUILT) ||
                                                         Has(m_dlg.vEvents, NODE_EVENT_PROJECTION_FAILED)))) &&
                       Project().GetActivity() == PROJECT_ACTIVITY_IDLE;
            },
            180000);
        PumpEvents(200);
        return bEnded && Project().GetNodeStatus(nNode) == NODE_STATUS_DONE;
    }
    // The next node from the current one, as the new-node command adds it.
    int32_t AddNode()
    {
        m_dlg.SendMessage(VESKMSG_NEW_NODE);
        return Project().GetCurrentNodeId();
    }

    std::unique_ptr<DeviceTestConfig> m_pConfig;
    DevsimProcess m_device;
    RecordingOperatorDlg m_dlg;
    std::string m_strGuid;
    std::string m_strOldCwd;
};

} // namespace

TEST_F(OperatorScreenE2E, ProjectOpenedByTheProjectManagerIsScannedNodeByNodeOnTheMainScreen)
{
    QImage plan, noLines, screen;
    _VeskLayoutItem item1, item2, final1, final2;
    NodeInfo tNode1;
    std::vector<int> vFirstEvents;
    std::vector<std::string> vPreviewFirst;
    UINT nStripCols = 0;
    bool bFirst = false, bSecond = false, bRest = true;
    int nItems = 0;
    VeskMessageBox_RecordText("");
    RunMainScreen(m_dlg, [&] {
        CVeskLayout *pLayout = m_dlg.GetLayout();
        ASSERT_NE(pLayout, nullptr);
        // The project manager's open: scene 0 without nodes gets node 1.
        ASSERT_EQ(m_dlg.SendMessage(VESKMSG_LOAD_PROJECT, reinterpret_cast<WPARAM>(m_strGuid.c_str()), 0), TRUE);
        ASSERT_EQ(Project().GetCurrentNodeId(), 1);
        ASSERT_EQ(pLayout->GetItemCount(), 1);

        bFirst = ScanNode(1);
        vFirstEvents = m_dlg.vEvents;
        WaitUntil([&] { return !m_dlg.GetPreviewPictures().empty(); }, 10000);
        vPreviewFirst = m_dlg.GetPreviewPictures();
        nStripCols = m_dlg.GetPreviewStrip()->GetCols();
        pLayout->GetItemInfo(0, item1);
        Project().GetNode(1, tNode1);

        // Node 2 from node 1: its arrow points at node 1's disc.
        ASSERT_EQ(AddNode(), 2);
        bSecond = ScanNode(2);
        pLayout->GetItemInfo(pLayout->GetFirstItemByData(LayoutData(2)), item2);

        // Nodes 3 and 4 for the picture of the house.
        for (int32_t nNode : {3, 4}) {
            if (AddNode() != nNode || !ScanNode(nNode))
                bRest = false;
        }
        nItems = pLayout->GetItemCount();
        pLayout->GetItemInfo(0, final1); // the map moves the discs with every node
        pLayout->GetItemInfo(1, final2);
        WaitUntil([&] { return !m_dlg.GetPreviewPictures().empty(); }, 10000);
        PumpEvents(300);
        plan = pLayout->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        pLayout->m_bDrawConnectionLine = FALSE;
        noLines = pLayout->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        pLayout->m_bDrawConnectionLine = TRUE;
        // A door and a window on the walls, shown as the pre-edit panel shows them.
        MarkInfo tDoor{0, 0, MARK_TYPE_DOOR, 200, 317, 262, 317, 8};
        MarkInfo tWindow{0, 0, MARK_TYPE_WINDOW, 914, 420, 914, 520, 8};
        Project().AddMark(tDoor);
        Project().AddMark(tWindow);
        m_dlg.SendMessage(0x441, 1);
        PumpEvents(100);
        screen = m_dlg.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        m_dlg.SendMessage(0x441, 0);
        m_dlg.SendMessage(VESKMSG_QUIT);
    });
    ASSERT_TRUE(bFirst) << m_device.Log();
    EXPECT_EQ(vFirstEvents, (std::vector<int>{1, 4, 5, 11, 8}));
    // The strip holds the node's level pictures, one per column.
    ASSERT_FALSE(vPreviewFirst.empty());
    EXPECT_EQ(nStripCols, vPreviewFirst.size());
    for (const std::string &strPicture : vPreviewFirst)
        EXPECT_NE(strPicture.find("/location_01/"), std::string::npos) << strPicture;
    EXPECT_EQ(VeskMessageBox_LastText(), ""); // the device turned: no similarity warning

    // The tool drew the plan at the widget's size; the widget shows it, with
    // node 1's disc moved onto its own dot.
    QImage top(QString::fromStdString(m_pConfig->ProjectRoot() + "/" + m_strGuid + "/output/scene_00/out_thumb.png"));
    ASSERT_FALSE(top.isNull());
    EXPECT_EQ(top.size(), QSize(1396, 776));
    EXPECT_TRUE(LooksLikeAPlan(top));
    EXPECT_EQ(item1.x, tNode1.x);
    EXPECT_EQ(item1.y, tNode1.y);
    EXPECT_EQ(item1.crColor, LAYOUT_NODE_BUILT_COLOR);
    EXPECT_EQ(item1.dwMask & LAYOUT_MASK_ALERT, 0u);

    ASSERT_TRUE(bSecond) << m_device.Log();
    EXPECT_EQ(item2.nLink, 0); // the arrow from node 2 to node 1
    EXPECT_EQ(item2.crColor, LAYOUT_NODE_BUILT_COLOR);
    EXPECT_NE(std::make_pair(item2.x, item2.y), std::make_pair(item1.x, item1.y));
    // The arrow is drawn: along the segment between the two discs the plan
    // differs from the same plan without link lines.
    ASSERT_FALSE(noLines.isNull());
    int nOnLine = 0;
    for (int i = 30; i <= 70; ++i) {
        QPoint p(final1.x + (final2.x - final1.x) * i / 100, final1.y + (final2.y - final1.y) * i / 100);
        bool bDiffers = false;
        for (int d = -1; d <= 1; ++d)
            bDiffers = bDiffers || plan.pixel(p + QPoint(d, 0)) != noLines.pixel(p + QPoint(d, 0)) ||
                       plan.pixel(p + QPoint(0, d)) != noLines.pixel(p + QPoint(0, d));
        nOnLine += bDiffers;
    }
    EXPECT_GT(nOnLine, 35);

    EXPECT_TRUE(bRest) << m_device.Log();
    EXPECT_EQ(nItems, 4);
    ASSERT_FALSE(screen.isNull());
    screen.save(QString(VESK_PICTURE_FOLDER) + "/main_screen.png");
}
