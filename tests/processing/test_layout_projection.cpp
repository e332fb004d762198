// The console's side of the projection: the tool runs on a project of the
// simulator's house, map and scale applied to the nodes, the background
// picture, node event colours, and the marks of the pre-edit panel.
#include "app/async_exec.h"
#include "app/config.h"
#include "device/info_panel_text.h"
#include "device/scan_session_host.h"
#include "device/session_messages.h"
#include "node_path.h"
#include "processing/layout_view.h"
#include "processing/node_projection.h"
#include "project/project.h"
#include "project/project_paths.h"
#include "sim_scene.h"
#include "temp_dir.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// Records what the worker sends to the main screen.
class RecordingHost : public IScanSessionHost
{
public:
    // Every message sent or posted, in order.
    std::vector<std::tuple<UINT, WPARAM, LPARAM>> vSent;
    LRESULT SendToMain(UINT nMsg, WPARAM wParam, LPARAM lParam) override
    {
        vSent.emplace_back(nMsg, wParam, lParam);
        return 0;
    }
    // Posting goes through SendToMain, which returns 0, so every post reports TRUE.
    BOOL PostToMain(UINT nMsg, WPARAM wParam, LPARAM lParam) override { return SendToMain(nMsg, wParam, lParam) == 0; }
    LRESULT SendToScanMenu(UINT, WPARAM, LPARAM) override { return 0; }
    void SetMainTimer(UINT_PTR, UINT) override {}
    void KillMainTimer(UINT_PTR) override {}
    // Answers IDOK without showing anything.
    int MessageBoxFromAnyThread(const std::string &, const char *, UINT) override { return IDOK; }
};

// A start directory whose config.js sets the layout display, and a project.
class LayoutProjection : public testing::Test
{
protected:
    void SetUp() override
    {
        // Saved so TearDown can return to it.
        ASSERT_NE(getcwd(m_szOldDir, sizeof(m_szOldDir)), nullptr);
        // Keeps per-user data inside the temporary folder.
        setenv("XDG_DATA_HOME", m_dir.Sub("xdg").c_str(), 1);
        WriteTextFile(m_dir.Sub("start/device/camera_model.txt"), "depth_unit_m 0.001\n");
        // config.js is written and loaded by absolute path before the directory change.
        SetLayoutDisplay(true);
        ASSERT_EQ(chdir(m_dir.Sub("start").c_str()), 0);
        m_pProject = std::make_unique<CProject>(m_dir.Sub("data/project"));
        // Created after the start folder has become the current directory.
        ASSERT_TRUE(m_pProject->CreateNew("house", "op", "", " -Cxtion3: -mhc0,hc60x5", ""));
        ASSERT_TRUE(WriteSimCalibration(m_pProject->GetProjectFolder()));
    }
    void TearDown() override
    {
        // The project is released before the old directory is restored.
        m_pProject.reset();
        ASSERT_EQ(chdir(m_szOldDir), 0);
    }
    void SetLayoutDisplay(bool bOn)
    {
        WriteTextFile(m_dir.Sub("start/config.js"),
                      std::string("{\"enable_layout_disp\":\"") + (bOn ? "enabled" : "disabled") + "\"}");
        GetConfig().Load(m_dir.Sub("start"));
    }
    int32_t AddNode(int32_t nParent = 0)
    {
        NodeInfo t;
        // Every node starts at 300, 300; the parent is set afterwards through GetNode and SetNode.
        int32_t nId = m_pProject->AddNode(t, 300, 300);
        m_pProject->GetNode(nId, t);
        t.pnode_id = nParent;
        m_pProject->SetNode(nId, t);
        return nId;
    }
    std::string SceneFile(const char *pszName) const
    {
        return m_pProject->GetProjectFolder() + "/output/scene_00/" + pszName;
    }
    ProjectionSetup MakeSetup()
    {
        // The size callback's 640 × 480 shows up as the last two tool arguments.
        return {*m_pProject, m_info, m_host, m_exec, [] { return std::pair<int, int>{640, 480}; }, ProjectionToolDir()};
    }

    TempDir m_dir;
    char m_szOldDir[4096] = {};
    std::unique_ptr<CProject> m_pProject;
    CInfoPanelText m_info;
    RecordingHost m_host;
    CAsyncExec m_exec;
};

} // namespace

TEST(ProjectionArguments, ArgumentOrderAndParentOfZero)
{
    // Arguments come out as "0", the folder, then the numbers, with a parent of 0 written as "-1";
    // a nonzero parent (3) is passed as is.
    EXPECT_EQ(IncrementArguments("/p", 2, 7, 0, 1, 6, 32, 800, 600),
              (std::vector<std::string>{"0", "/p", "2", "7", "-1", "1", "6", "32", "800", "600"}));
    EXPECT_EQ(IncrementArguments("/p", 0, 7, 3, 0, 6, 0, 640, 480)[4], "3");
    // A "5" is inserted between the third number and the two size values.
    EXPECT_EQ(SingleFusionArguments("/p", 7, 6, 32, 800, 600),
              (std::vector<std::string>{"/p", "7", "6", "32", "5", "800", "600"}));
}

TEST_F(LayoutProjection, MapAndScaleMoveKnownNodesOnly)
{
    for (int i = 0; i < 7; ++i)
        AddNode();
    m_pProject->Save(false);
    WriteTextFile(SceneFile("out_thumb_info.txt"), "0.05\n");
    // Valid lines have seven fields; the six- and eight-field lines and node 9 must be ignored.
    WriteTextFile(SceneFile("map.txt"), "7 a b 1.0 2.0 30 c\n"
                                        "3 a b 1.0 2.0 30\n"            // six fields
                                        "4 a b 1.0 2.0 30 c d\n"        // eight fields
                                        "9 a b 1.0 2.0 30 c\n"          // unknown node
                                        "5 a b -1.03 -0.01 -12.5 c\n"); // truncation towards zero
    ASSERT_TRUE(m_pProject->ApplyProjectionMap(800, 600, 0));
    NodeInfo t;
    m_pProject->GetNode(7, t);
    // Fits 400 + 1.0 / 0.05 = 420 and 300 − 2.0 / 0.05 = 260 at size 800 × 600.
    EXPECT_EQ(t.x, 420);
    EXPECT_EQ(t.y, 260);
    EXPECT_FLOAT_EQ(t.angle, 30);
    m_pProject->GetNode(5, t);
    // −1.03 / 0.05 = −20.6 is truncated to −20, so x = 380; −0.01 / 0.05 leaves y at 300.
    EXPECT_EQ(t.x, 400 - 20);
    EXPECT_EQ(t.y, 300);
    EXPECT_FLOAT_EQ(t.angle, -12.5f);
    NodeInfo tUntouched;
    // Node 1 is not in map.txt, so its position serves as the untouched reference.
    m_pProject->GetNode(1, tUntouched);
    for (int32_t nId : {3, 4}) {
        m_pProject->GetNode(nId, t);
        EXPECT_EQ(std::make_pair(t.x, t.y), std::make_pair(tUntouched.x, tUntouched.y)) << nId;
    }

    struct Case {
        const char *pszInfo; // nullptr: no file
        bool bResult;
    };
    // A missing, zero, negative or non-numeric scale each makes the call fail.
    for (const Case &c : {Case{nullptr, false}, Case{"0\n", false}, Case{"-2\n", false}, Case{"abc\n", false}}) {
        fs::remove(SceneFile("out_thumb_info.txt"));
        if (c.pszInfo != nullptr)
            WriteTextFile(SceneFile("out_thumb_info.txt"), c.pszInfo);
        EXPECT_EQ(m_pProject->ApplyProjectionMap(800, 600, 0), c.bResult) << (c.pszInfo ? c.pszInfo : "none");
    }
    WriteTextFile(SceneFile("out_thumb_info.txt"), "0.05\n");
    fs::remove(SceneFile("map.txt"));
    // A missing map.txt with a valid scale still succeeds.
    EXPECT_TRUE(m_pProject->ApplyProjectionMap(800, 600, 0));
}

TEST_F(LayoutProjection, ApplyWithoutNodesFails)
{
    WriteTextFile(SceneFile("out_thumb_info.txt"), "0.05\n");
    // A valid scale alone is not enough when the project has no nodes.
    EXPECT_FALSE(m_pProject->ApplyProjectionMap(800, 600, 0));
}

TEST_F(LayoutProjection, BuiltNodeLandsOnTheLayout)
{
    const std::vector<NodePose> vPath = DefaultNodePath();
    CVeskLayoutModel layout;
    for (int32_t n = 1; n <= 2; ++n) {
        // Node n gets n − 1 as parent, so node 1 has parent 0.
        int32_t nId = AddNode(n - 1);
        ASSERT_TRUE(RenderSimNode(m_pProject->GetProjectFolder(), nId, vPath[n - 1]));
        _VeskLayoutItem item;
        item.x = item.y = 300;
        item.dwMask = LAYOUT_MASK_ALERT;
        layout.AddItem(item, LayoutData(nId));
        m_pProject->SetCurrentNodeId(nId);
        BuildNodeProjection(MakeSetup(), m_pProject->GetGuid(), nId);
    }
    const std::string strInfo = m_info.GetText();
    // The logged arguments for node 2 carry 1, its parent, and the 640 × 480 size.
    EXPECT_NE(strInfo.find("Make thumb param:\n 0 " + m_pProject->GetProjectFolder() + " 0 2 1 0 6 0 640 480\n"),
              std::string::npos);
    EXPECT_NE(strInfo.find("RESULT(SUCCESS"), std::string::npos);
    EXPECT_NE(strInfo.find("Make thumb ok1\n"), std::string::npos);
    // One message per build, so two builds give two, the second naming node 2.
    ASSERT_EQ(m_host.vSent.size(), 2u);
    EXPECT_EQ(m_host.vSent[1], std::make_tuple(VESKMSG_NODE_EVENT, WPARAM(NODE_EVENT_LAYOUT_BUILT), LPARAM(2)));

    // The built event returns the background picture's path.
    std::string strBack = ApplyNodeEventToLayout(*m_pProject, layout, NODE_EVENT_LAYOUT_BUILT, 2, 640, 480);
    EXPECT_EQ(strBack, SceneFile("out_thumb.png"));
    // The two nodes stood 2.77 m apart: the discs are that far apart at the map's scale.
    std::ifstream info(SceneFile("out_thumb_info.txt"));
    double s = 0;
    info >> s;
    _VeskLayoutItem a, b;
    layout.GetItemInfo(0, a);
    layout.GetItemInfo(1, b);
    double dPixels = std::hypot(b.x - a.x, b.y - a.y);
    // The tolerance of 2 × s allows two pixels of error.
    EXPECT_NEAR(dPixels * s, std::hypot(vPath[1].x - vPath[0].x, vPath[1].y - vPath[0].y) * 1000, 2 * s);
    EXPECT_EQ(b.crColor, LAYOUT_NODE_BUILT_COLOR);
    EXPECT_EQ(b.dwMask & LAYOUT_MASK_ALERT, 0u);
    // Only node 2's event was applied, so node 1's item keeps the alert it was given.
    EXPECT_EQ(a.dwMask & LAYOUT_MASK_ALERT, LAYOUT_MASK_ALERT);
}

TEST_F(LayoutProjection, FailingToolStillEndsWithLayoutBuilt)
{
    // Without depth images the tool fails, yet the built event is still sent.
    int32_t nId = AddNode(); // no depth images
    BuildNodeProjection(MakeSetup(), m_pProject->GetGuid(), nId);
    EXPECT_NE(m_info.GetText().find("RESULT(FAILED"), std::string::npos);
    ASSERT_EQ(m_host.vSent.size(), 1u);
    EXPECT_EQ(std::get<1>(m_host.vSent[0]), WPARAM(NODE_EVENT_LAYOUT_BUILT));

    ProjectionSetup s = MakeSetup();
    // A missing tool folder also ends with the event, raising the count to 2.
    s.strToolDir = m_dir.Sub("nowhere");
    BuildNodeProjection(s, m_pProject->GetGuid(), nId);
    EXPECT_EQ(m_host.vSent.size(), 2u);
}

TEST_F(LayoutProjection, FailureEventsMarkTheItem)
{
    CVeskLayoutModel layout;
    int32_t nId = AddNode();
    _VeskLayoutItem item;
    layout.AddItem(item, LayoutData(nId));
    for (int nEvent : {NODE_EVENT_DOWNLOAD_FAILED, NODE_EVENT_NOT_STARTED, NODE_EVENT_STOPPED}) {
        layout.SetItemMask(0, 0);
        // Each failure event returns no background path and sets only the alert bit.
        EXPECT_EQ(ApplyNodeEventToLayout(*m_pProject, layout, nEvent, nId, 800, 600), "");
        EXPECT_EQ(layout.GetItemMask(0), LAYOUT_MASK_ALERT) << nEvent;
    }
    layout.SetItemMask(0, 0);
    ApplyNodeEventToLayout(*m_pProject, layout, NODE_EVENT_VERIFIED, nId, 800, 600);
    // The verified event does not set the alert.
    EXPECT_EQ(layout.GetItemMask(0), 0u);
}

// The tool's doubts reach the nodes and their items: the match share from
// map.txt's last field, the reasons from out_alerts.txt; a later run without
// them clears them, a failed scan keeps its own alert.
TEST_F(LayoutProjection, PlacementDoubtsReachTheNodesAndTheirItems)
{
    CVeskLayoutModel layout;
    for (int i = 0; i < 4; ++i) {
        int32_t nId = AddNode();
        _VeskLayoutItem item;
        layout.AddItem(item, LayoutData(nId));
        m_pProject->SetNodeStatus(nId, i == 3 ? NODE_STATUS_FAILED : NODE_STATUS_DONE);
    }
    WriteTextFile(SceneFile("out_thumb_info.txt"), "0.05\n");
    // The last field is the match share; "nan" is stored as −1.
    WriteTextFile(SceneFile("map.txt"), "1 -1 0 0.0 0.0 0 1.000\n"
                                        "2 1 0 1.0 2.0 0 0.183\n"
                                        "3 1 0 1.0 2.0 0 nan\n"
                                        "4 1 0 1.0 2.0 0 0.9\n");
    WriteTextFile(SceneFile("out_alerts.txt"), "2 3\n"
                                               "3 0\n"   // no reason: not an alert
                                               "9 1\n"   // unknown node
                                               "x 1\n"); // not a node id
    ApplyNodeEventToLayout(*m_pProject, layout, NODE_EVENT_LAYOUT_BUILT, 2, 800, 600);
    struct Expect {
        int32_t nId;
        float fShare;
        uint32_t nAlert;
        DWORD dwMask;
    };
    // Node 2 has share 0.183 and reason 3, so it is alerted; node 3's reason 0 and node 4's failed
    // status leave their items unmarked here.
    const Expect vFirst[] = {{1, 1.0f, 0, 0}, {2, 0.183f, 3, LAYOUT_MASK_ALERT}, {3, -1, 0, 0}, {4, 0.9f, 0, 0}};
    for (const Expect &e : vFirst) {
        NodeInfo t;
        ASSERT_TRUE(m_pProject->GetNode(e.nId, t));
        EXPECT_FLOAT_EQ(t.match_share, e.fShare) << e.nId;
        EXPECT_EQ(t.layout_alert, e.nAlert) << e.nId;
        EXPECT_EQ(layout.GetItemMask(layout.GetFirstItemByData(LayoutData(e.nId))) & LAYOUT_MASK_ALERT, e.dwMask)
            << e.nId;
    }
    // Node 4's scan failed, so an alert set on its item survives a later run that has no alerts.
    layout.SetItemMask(layout.GetFirstItemByData(LayoutData(4)), LAYOUT_MASK_ALERT);
    WriteTextFile(SceneFile("out_alerts.txt"), "");
    ApplyNodeEventToLayout(*m_pProject, layout, NODE_EVENT_LAYOUT_BUILT, 3, 800, 600);
    NodeInfo t;
    m_pProject->GetNode(2, t);
    EXPECT_EQ(t.layout_alert, 0u);
    EXPECT_EQ(layout.GetItemMask(layout.GetFirstItemByData(LayoutData(2))) & LAYOUT_MASK_ALERT, 0u);
    EXPECT_EQ(layout.GetItemMask(layout.GetFirstItemByData(LayoutData(4))) & LAYOUT_MASK_ALERT, LAYOUT_MASK_ALERT);
}

TEST_F(LayoutProjection, BackgroundPathFollowsTheDisplaySetting)
{
    CVeskLayoutModel layout;
    m_pProject->SetCurrentSceneId(m_pProject->AddScene(SceneInfo{}));
    int32_t nId = AddNode();
    m_pProject->SetCurrentNodeId(nId);
    // AddScene gives scene 1, so the picture lies in scene_01; with 1 as the third argument, no
    // path is returned.
    EXPECT_EQ(ShowLayoutImage(*m_pProject, layout, 0, -1),
              m_pProject->GetProjectFolder() + "/output/scene_01/out_thumb.png");
    EXPECT_EQ(ShowLayoutImage(*m_pProject, layout, 1, -1), "");
    SetLayoutDisplay(false);
    // With layout display off, the scene part of the path is empty, giving the double slash.
    EXPECT_EQ(ShowLayoutImage(*m_pProject, layout, 0, nId), m_pProject->GetProjectFolder() + "/output//out_thumb.png");
}

TEST_F(LayoutProjection, MarksShownEditedAndStoredBack)
{
    CVeskLayoutModel layout;
    // No marks: showing leaves none, hiding writes nothing.
    ASSERT_TRUE(ShowProjectMarks(m_pProject.get(), layout, true));
    EXPECT_EQ(layout.GetMarkCount(), 0);
    ASSERT_TRUE(ShowProjectMarks(m_pProject.get(), layout, false));
    EXPECT_TRUE(m_pProject->GetMarkList().empty());

    int32_t nId = AddProjectMark(m_pProject.get(), layout, MARK_TYPE_WINDOW);
    _VeskLayoutItem item;
    ASSERT_TRUE(layout.GetMaskInfo(0, item));
    EXPECT_STREQ(item.szText, "w3");
    // A window mark is added at these fixed ends, type, value and colour.
    EXPECT_EQ(std::make_tuple(item.nType, item.nReserved1, item.x, item.y, item.x2, item.y2, item.crColor),
              std::make_tuple(2, 40, 40, 40, 120, 40, COLORREF(0xff0000)));

    // Shown again they carry "m"; a moved end is stored when they go.
    ASSERT_TRUE(ShowProjectMarks(m_pProject.get(), layout, true));
    ASSERT_EQ(layout.GetMarkCount(), 1);
    layout.GetMaskInfo(0, item);
    EXPECT_STREQ(item.szText, "m");
    item.x2 = 200;
    // nReserved1 is stored back into the mark's r field, as 55 below.
    item.nReserved1 = 55;
    layout.SetMaskInfo(0, item);
    ASSERT_TRUE(ShowProjectMarks(m_pProject.get(), layout, false));
    EXPECT_EQ(layout.GetMarkCount(), 0);
    MarkInfo tMark;
    m_pProject->GetMark(nId, tMark);
    EXPECT_EQ(tMark.x2, 200);
    EXPECT_FLOAT_EQ(tMark.r, 55.0f);

    m_pProject->SetActivity(PROJECT_ACTIVITY_SCANNING);
    // Showing marks is refused while scanning, and for a null project, and no marks are shown.
    EXPECT_FALSE(ShowProjectMarks(m_pProject.get(), layout, true));
    EXPECT_EQ(layout.GetMarkCount(), 0);
    EXPECT_FALSE(ShowProjectMarks(nullptr, layout, true));
}
