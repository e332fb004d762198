// vesk_layout_picture <out.png> [--far-node]: four nodes of the simulator's
// house scanned into a project, merged by the real projection tool, and the
// layout widget showing the scene as the main screen does after node event 8;
// saved from grab() for the documentation. With --far-node the second node
// stands in the kitchen, 7 m from the first, and the plan shows its alert.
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
#include "sim_scene.h"
#include "temp_dir.h"
#include "window/app_context.h"

#include <QImage>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

constexpr int WIDTH = 800, HEIGHT = 600;

class QuietHost : public IScanSessionHost
{
public:
    LRESULT SendToMain(UINT, WPARAM, LPARAM) override { return 0; }
    BOOL PostToMain(UINT, WPARAM, LPARAM) override { return TRUE; }
    LRESULT SendToScanMenu(UINT, WPARAM, LPARAM) override { return 0; }
    void SetMainTimer(UINT_PTR, UINT) override {}
    void KillMainTimer(UINT_PTR) override {}
    int MessageBoxFromAnyThread(const std::string &, const char *, UINT) override { return IDOK; }
};

} // namespace

int main(int argc, char **argv)
{
    const bool bFarNode = argc == 3 && std::string(argv[2]) == "--far-node";
    if (argc != 2 && !bFarNode) {
        fprintf(stderr, "usage: vesk_layout_picture <out.png> [--far-node]\n");
        return 2;
    }
    CVeskAppContext app(argc, argv);
    TempDir dir;
    // The layout display setting on, as it must be for the scene's picture.
    WriteTextFile(dir.Sub("start/config.js"), "{\"enable_layout_disp\":\"enabled\"}");
    setenv("XDG_DATA_HOME", dir.Sub("xdg").c_str(), 1);
    GetConfig().Load(dir.Sub("start"));
    CProject project(dir.Sub("project"));
    if (!project.CreateNew("house", "op", "", " -Cxtion3: -mhc0,hc60x5", "") ||
        !WriteSimCalibration(project.GetProjectFolder()))
        return 1;
    CVeskDialog page;
    page.PreSetSize(0, 0, WIDTH, HEIGHT);
    _VeskCtrl rec;
    rec.nKind = CTRLKIND_LAYOUT;
    rec.cx = WIDTH;
    rec.cy = HEIGHT;
    rec.crBack = 0;
    page.PreInitCtrls({rec});
    page.Create(nullptr);
    auto *pLayout = static_cast<CVeskLayout *>(page.GetChild(0));
    if (pLayout == nullptr)
        return 1;
    CInfoPanelText info;
    QuietHost host;
    CAsyncExec exec;
    ProjectionSetup s{
        project, info, host, exec, [] { return std::pair<int, int>{WIDTH, HEIGHT}; }, ProjectionToolDir()};
    std::vector<NodePose> vPath = DefaultNodePath();
    if (bFarNode) // the kitchen node second, 7 m from the first: flagged
        std::swap(vPath[1], vPath[2]);
    std::string strBack;
    for (int n = 1; n <= 4; ++n) {
        NodeInfo tNode;
        int32_t nId = project.AddNode(tNode, 60 * n, 60);
        project.GetNode(nId, tNode);
        tNode.pnode_id = NearestEarlier(vPath, n - 1) + 1;
        project.SetNode(nId, tNode);
        project.SetCurrentNodeId(nId);
        RenderSimNode(project.GetProjectFolder(), nId, vPath[n - 1]);
        _VeskLayoutItem item;
        item.crColor = 0x0080ff;
        snprintf(item.szText, sizeof(item.szText), "%d", nId);
        pLayout->AddItem(item, LayoutData(nId));
        BuildNodeProjection(s, project.GetGuid(), nId);
        strBack = ApplyNodeEventToLayout(project, *pLayout, NODE_EVENT_LAYOUT_BUILT, nId, WIDTH, HEIGHT);
    }
    if (info.GetText().find("RESULT(FAILED") != std::string::npos || bFarNode)
        fprintf(stderr, "%s", info.GetText().c_str());
    pLayout->SetBackImage(strBack);
    page.ShowWindow(SW_SHOW);
    CVeskAppContext::ProcessMessages(200);
    const QImage img = page.GetWidget()->grab().toImage();
    if (!img.save(QString::fromUtf8(argv[1]))) {
        fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    printf("%s: %dx%d\n", argv[1], img.width(), img.height());
    return 0;
}
