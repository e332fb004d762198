// The main screen's layout messages on a real layout widget: building the
// projection, the marks of the pre-edit panel, and node event 8 putting the
// scene's top view behind the node discs.
#include "app/async_exec.h"
#include "app/config.h"
#include "device/info_panel_text.h"
#include "device/scan_session_host.h"
#include "device/session_messages.h"
#include "dialog/vesk_dialog.h"
#include "layout/layout.h"
#include "node_path.h"
#include "processing/layout_view.h"
#include "processing/node_projection.h"
#include "project/project.h"
#include "screens/main_screen_layout.h"
#include "sim_scene.h"
#include "temp_dir.h"
#include "window/app_context.h"

#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{

// Stands in for the session host: sends return 0, posts report success, timers are ignored and
// every message box answers IDOK, so the screen under test never waits on a real main window or on
// a user.
class SilentHost : public IScanSessionHost
{
public:
    LRESULT SendToMain(UINT, WPARAM, LPARAM) override { return 0; }
    BOOL PostToMain(UINT, WPARAM, LPARAM) override { return TRUE; }
    LRESULT SendToScanMenu(UINT, WPARAM, LPARAM) override { return 0; }
    void SetMainTimer(UINT_PTR, UINT) override {}
    void KillMainTimer(UINT_PTR) override {}
    int MessageBoxFromAnyThread(const std::string &, const char *, UINT) override { return IDOK; }
};

class MainScreenLayout : public testing::Test
{
protected:
    // The config is written and loaded before the project is created, so layout display is already
    // enabled when the screen runs, and XDG_DATA_HOME points into the temporary folder. The
    // calibration is written into the project folder so the projection tool can run on it.
    void SetUp() override
    {
        WriteTextFile(m_dir.Sub("start/config.js"), "{\"enable_layout_disp\":\"enabled\"}");
        setenv("XDG_DATA_HOME", m_dir.Sub("xdg").c_str(), 1);
        GetConfig().Load(m_dir.Sub("start"));
        ASSERT_TRUE(m_project.CreateNew("house", "op", "", " -Cxtion3: -mhc0,hc60x5", ""));
        ASSERT_TRUE(WriteSimCalibration(m_project.GetProjectFolder()));
        // The page is sized and given its one layout control (640 x 480, black background) before
        // Create, so child 0 afterwards is that layout, which the screen then draws on.
        m_page.PreSetSize(0, 0, 640, 480);
        _VeskCtrl rec;
        rec.nKind = CTRLKIND_LAYOUT;
        rec.cx = 640;
        rec.cy = 480;
        rec.crBack = 0;
        m_page.PreInitCtrls({rec});
        m_page.Create(nullptr);
        m_pLayout = static_cast<CVeskLayout *>(m_page.GetChild(0));
        ASSERT_NE(m_pLayout, nullptr);
        m_screen.SetLayout(m_pLayout);
    }
    // Fails the test if the screen does not take the message; the result starts at -1 so an
    // untouched result shows, and lParam is always 0.
    LRESULT Send(UINT nMsg, WPARAM wParam)
    {
        LRESULT n = -1;
        EXPECT_TRUE(m_screen.HandleMessage(nMsg, wParam, 0, n));
        return n;
    }

    TempDir m_dir;
    CProject m_project{m_dir.Sub("project")};
    CThreadQueue m_worker;
    CInfoPanelText m_info;
    SilentHost m_host;
    CAsyncExec m_exec;
    CVeskDialog m_page;
    CVeskLayout *m_pLayout = nullptr;
    // Declared last so it is built after every member it holds a reference to and destroyed before
    // them; the project is reached through the lambda at call time.
    CMainScreenLayout m_screen{[this] { return &m_project; }, m_worker, m_info, m_host, m_exec};
};

} // namespace

// The build request is not run on the test thread: the screen only queues MSG_BUILD_LAYOUT_FILE on
// the worker. HandleMessage refuses VESKMSG_NODE_EVENT, which is why the last test calls
// OnNodeEvent directly.
TEST_F(MainScreenLayout, BuildMessageGoesToTheWorker)
{
    Send(VESKMSG_BUILD_PROJECTION_FILE, 0);
    ThreadMsg msg;
    // TRUE takes the message off the queue; only the thread message range is searched.
    ASSERT_TRUE(m_worker.PeekMessage(msg, VESKMSG_THREAD_FIRST, VESKMSG_THREAD_LAST, TRUE));
    EXPECT_EQ(msg.message, MSG_BUILD_LAYOUT_FILE);
    LRESULT n = 0;
    EXPECT_FALSE(m_screen.HandleMessage(VESKMSG_NODE_EVENT, 8, 1, n));
}

// Showing marks (wParam 1) sets the display flag and keeps the door mark; hiding (wParam 0) clears
// the flag and takes the marks off the layout; both answer 1. Once the project is uploading, the
// request answers 0 and nothing is put back.
TEST_F(MainScreenLayout, MarksOnlyWhileIdle)
{
    Send(VESKMSG_PROJECT_ADD_MARK, MARK_TYPE_DOOR);
    ASSERT_EQ(m_pLayout->GetMarkCount(), 1);
    EXPECT_EQ(Send(VESKMSG_SHOW_PROJECT_MARK, 1), 1);
    EXPECT_TRUE(m_pLayout->m_bDisplayMark);
    EXPECT_EQ(m_pLayout->GetMarkCount(), 1);
    EXPECT_EQ(Send(VESKMSG_SHOW_PROJECT_MARK, 0), 1);
    EXPECT_FALSE(m_pLayout->m_bDisplayMark);
    EXPECT_EQ(m_pLayout->GetMarkCount(), 0);
    m_project.SetActivity(PROJECT_ACTIVITY_UPLOADING);
    EXPECT_EQ(Send(VESKMSG_SHOW_PROJECT_MARK, 1), 0);
    EXPECT_EQ(m_pLayout->GetMarkCount(), 0);
}

// The node is rendered at the first pose of the default path, given a layout item, and its
// projection built for real before the screen is told the layout is built; the disc's place is
// then checked against the red node dot in out_thumb.png.
TEST_F(MainScreenLayout, NodeEventShowsTheSceneBehindTheNodes)
{
    NodeInfo t;
    int32_t nId = m_project.AddNode(t, 100, 100);
    m_project.SetCurrentNodeId(nId);
    ASSERT_TRUE(RenderSimNode(m_project.GetProjectFolder(), nId, DefaultNodePath()[0]));
    _VeskLayoutItem item;
    m_pLayout->AddItem(item, LayoutData(nId));
    // The size lambda gives the same 640 x 480 as the layout control, so plan pixels and widget
    // pixels match one to one; the width assert below holds this.
    ProjectionSetup s{m_project,          m_info, m_host, m_exec, [] { return std::pair<int, int>{640, 480}; },
                      ProjectionToolDir()};
    BuildNodeProjection(s, m_project.GetGuid(), nId);
    m_screen.OnNodeEvent(NODE_EVENT_LAYOUT_BUILT, nId);
    // The disc sits on the node's own dot of the top view.
    m_pLayout->GetItemInfo(0, item);
    QImage plan(QString::fromStdString(m_project.GetProjectFolder() + "/output/scene_00/out_thumb.png"));
    ASSERT_EQ(plan.width(), 640);
    QColor dot = plan.pixelColor(item.x, item.y);
    EXPECT_TRUE(dot.red() > 150 && dot.blue() < 100) << item.x << "," << item.y;
    // The window must be shown and its events run before grab, or the widget has not painted the
    // plan yet.
    m_page.ShowWindow(SW_SHOW);
    CVeskAppContext::ProcessMessages(100);
    QImage img = m_page.GetWidget()->grab().toImage();
    // The light floor of the plan is behind the disc.
    QColor c = img.pixelColor(320 + 60, 240);
    // The layout's background is black (crBack 0), so lightness above 150 can only come from the
    // plan painted behind.
    EXPECT_GT(c.lightness(), 150);
}
