// The real main screen scanning one node against vesk-devsim in the private
// network, with the layout display on: the scan button's message, the node
// done, node event 8, and the floor plan showing the scene's top view with the
// node's disc on its own dot.
#include "app/operator_app_panels.h"
#include "device/session_messages.h"
#include "device_test_config.h"
#include "devsim_process.h"
#include "layout/layout.h"
#include "netns_env.h"
#include "processing/layout_view.h"
#include "project/project.h"
#include "screens/vesk_operator_dlg.h"
#include "sim_scene.h"
#include "temp_dir.h"
#include "window_test_util.h"

#include <QImage>
#include <QWidget>
#include <filesystem>
#include <gtest/gtest.h>
#include <cstdlib>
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

// Share of pixels where the two pictures differ by at most a few levels.
double SameShare(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 0;
    long nSame = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            nSame += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) < 12;
        }
    return static_cast<double>(nSame) / (a.width() * a.height());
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
        auto pProject = std::make_unique<CProject>(m_pConfig->ProjectRoot());
        ASSERT_TRUE(pProject->CreateNew("e2e", "tester", "", "default", ""));
        ASSERT_TRUE(WriteSimCalibration(pProject->GetProjectFolder()));
        NodeInfo tNode;
        m_nNode = pProject->AddNode(tNode, 400, 300);
        pProject->SetCurrentNodeId(m_nNode);
        m_pProject = pProject.get();
        m_dlg.SetProject(std::move(pProject));
    }
    void TearDown() override
    {
        if (m_device.Pid() > 0)
            m_device.Stop();
    }
    bool NodeEnded() const
    {
        int32_t nStatus = m_pProject->GetNodeStatus(m_nNode);
        return (nStatus == NODE_STATUS_DONE || nStatus == NODE_STATUS_FAILED) &&
               m_pProject->GetActivity() == PROJECT_ACTIVITY_IDLE &&
               (Has(m_dlg.vEvents, NODE_EVENT_LAYOUT_BUILT) || Has(m_dlg.vEvents, NODE_EVENT_PROJECTION_FAILED) ||
                nStatus == NODE_STATUS_FAILED);
    }

    std::unique_ptr<DeviceTestConfig> m_pConfig;
    DevsimProcess m_device;
    RecordingOperatorDlg m_dlg;
    CProject *m_pProject = nullptr;
    int32_t m_nNode = -1;
};

} // namespace

TEST_F(OperatorScreenE2E, ScannedNodeAppearsOnTheSceneTopView)
{
    QImage shown;
    _VeskLayoutItem item;
    bool bEnded = false;
    CWnd frame;
    frame.CreateWnd(nullptr, CRect(0, 0, 0, 0), 0, WS_OVERLAPPEDWINDOW);
    AllocPanelTable();
    m_dlg.PreSetMainScreenSize();
    RunSoon([&] {
        CVeskLayout *pLayout = m_dlg.GetLayout();
        ASSERT_NE(pLayout, nullptr);
        // The node's disc, as the new-node command puts it on the plan.
        _VeskLayoutItem disc;
        disc.x = 400;
        disc.y = 300;
        snprintf(disc.szText, sizeof(disc.szText), "%02d", m_nNode);
        pLayout->AddItem(disc, LayoutData(m_nNode));
        PostMessage(m_dlg.GetSafeHwnd(), VESKMSG_PROJECT_CTRL, 0, 0);
        bEnded = WaitUntil([&] { return NodeEnded(); }, 180000);
        PumpEvents(200);
        pLayout->GetItemInfo(0, item);
        pLayout->m_bDrawConnectionLine = FALSE;
        shown = pLayout->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        m_dlg.SendMessage(VESKMSG_QUIT);
    });
    m_dlg.DoModal();
    ASSERT_TRUE(bEnded) << m_device.Log();
    EXPECT_EQ(m_pProject->GetNodeStatus(m_nNode), NODE_STATUS_DONE);
    EXPECT_EQ(m_dlg.vEvents, (std::vector<int>{1, 4, 5, 11, 8}));

    // The tool drew the plan at the widget's size; the widget shows it.
    QImage plan(QString::fromStdString(m_pProject->GetProjectFolder() + "/output/scene_00/out_thumb.png"));
    ASSERT_FALSE(plan.isNull());
    EXPECT_EQ(plan.size(), QSize(1396, 776));
    EXPECT_TRUE(LooksLikeAPlan(plan));
    EXPECT_GT(SameShare(shown, plan.convertToFormat(QImage::Format_RGB32)), 0.95);

    // The disc moved from where it was added to the node's place from the map,
    // which is the node's own dot in the picture.
    NodeInfo tNode;
    ASSERT_TRUE(m_pProject->GetNode(m_nNode, tNode));
    EXPECT_EQ(item.x, tNode.x);
    EXPECT_EQ(item.y, tNode.y);
    EXPECT_NE(std::make_pair(item.x, item.y), std::make_pair(400, 300));
    QColor dot = plan.pixelColor(item.x, item.y);
    EXPECT_TRUE(dot.red() > 150 && dot.blue() < 100) << item.x << "," << item.y;
    EXPECT_EQ(item.crColor, LAYOUT_NODE_BUILT_COLOR);
}
