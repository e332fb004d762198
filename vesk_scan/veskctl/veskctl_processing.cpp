// veskctl project pack / build-layout: the packing for upload and the layout
// projection of one node, on a project folder, without a window.
#include "app/async_exec.h"
#include "device/info_panel_text.h"
#include "device/scan_session_host.h"
#include "device/session_messages.h"
#include "processing/node_projection.h"
#include "project/pack_progress.h"
#include "project/project.h"
#include "project/project_lock.h"
#include "veskctl_command.h"
#include "veskctl_project_folder.h"

#include <cstdio>
#include <filesystem>

namespace
{

namespace fs = std::filesystem;

std::string Escaped(const std::string &strText)
{
    std::string strOut;
    for (char c : strText)
        strOut += c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
    return strOut;
}

// What the packer announced and what it handed on.
struct PackCounts {
    int64_t nAnnounced = 0;
    int64_t nReady = 0;
};

bool PrintReport(int nKind, int64_t nCount, const std::string &strValue, void *pContext)
{
    if (auto *pCounts = static_cast<PackCounts *>(pContext)) {
        if (nKind == PACK_PROGRESS_TOTAL)
            pCounts->nAnnounced = nCount;
        else if (nKind == PACK_PROGRESS_ARCHIVE || nKind == PACK_PROGRESS_FINAL)
            ++pCounts->nReady;
    }
    if (nKind == PACK_PROGRESS_TOTAL)
        printf("0 %lld\n", static_cast<long long>(nCount));
    else
        printf("%d %s\n", nKind, Escaped(strValue).c_str());
    fflush(stdout);
    return true;
}

int RunPack(const std::vector<std::string> &vArgs)
{
    int32_t nNode = -1;
    if (vArgs.size() == 3 && vArgs[1] == "--node")
        nNode = std::atoi(vArgs[2].c_str());
    else if (vArgs.size() != 1) {
        fprintf(stderr, "usage: veskctl project pack <project folder> [--node N]\n");
        return 2;
    }
    std::unique_ptr<CProject> pProject = OpenProjectFolder(vArgs[0]);
    if (!pProject)
        return 1;
    std::vector<std::string> vArchives;
    PackCounts tCounts;
    if (!pProject->CompressData(nNode, vArchives, &PrintReport, &tCounts))
        return 1;
    // An archive that could not be made whole leaves the packing incomplete.
    if (tCounts.nReady < tCounts.nAnnounced) {
        fprintf(stderr, "veskctl: %lld of %lld archives could not be made\n",
                static_cast<long long>(tCounts.nAnnounced - tCounts.nReady),
                static_cast<long long>(tCounts.nAnnounced));
        return 1;
    }
    return 0;
}

// Prints what the worker would send to the main screen.
class PrintingHost : public IScanSessionHost
{
public:
    LRESULT SendToMain(UINT nMsg, WPARAM wParam, LPARAM lParam) override
    {
        if (nMsg == VESKMSG_NODE_EVENT)
            printf("node event %lu node %ld\n", static_cast<unsigned long>(wParam), static_cast<long>(lParam));
        return 0;
    }
    BOOL PostToMain(UINT nMsg, WPARAM wParam, LPARAM lParam) override { return SendToMain(nMsg, wParam, lParam) == 0; }
    LRESULT SendToScanMenu(UINT, WPARAM, LPARAM) override { return 0; }
    void SetMainTimer(UINT_PTR, UINT) override {}
    void KillMainTimer(UINT_PTR) override {}
    int MessageBoxFromAnyThread(const std::string &, const char *, UINT) override { return IDOK; }
};

bool ParseSize(const std::string &strSize, int &w, int &h)
{
    return sscanf(strSize.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0;
}

// Any node of the scene whose placement the tool doubts.
bool AnyNodeFlagged(CProject &project, int32_t nSceneId, int w, int h)
{
    project.ApplyProjectionMap(w, h, nSceneId);
    CProjectLockGuard lock(ProjectLock());
    CProject::NodeIterator it;
    for (const NodeInfo *p = project.FirstNodeOfScene(it, nSceneId); p != nullptr;
         p = project.NextNodeOfScene(it, nSceneId))
        if (p->layout_alert != 0)
            return true;
    return false;
}

// Exit 0: built and every node trusted; 2: built, but a node is flagged (the
// warnings are on standard error); 1: not built, or a bad command line.
int RunBuildLayout(const std::vector<std::string> &vArgs)
{
    int w = 800, h = 600;
    bool bOk = vArgs.size() == 2 || (vArgs.size() == 4 && vArgs[2] == "--size" && ParseSize(vArgs[3], w, h));
    if (!bOk) {
        fprintf(stderr, "usage: veskctl project build-layout <project folder> <node id> [--size WxH]\n");
        return 1;
    }
    std::unique_ptr<CProject> pProject = OpenProjectFolder(vArgs[0]);
    if (!pProject)
        return 1;
    const int32_t nNode = std::atoi(vArgs[1].c_str());
    NodeInfo tNode;
    if (!pProject->GetNode(nNode, tNode)) {
        fprintf(stderr, "veskctl: no node %d in the project\n", nNode);
        return 1;
    }
    CInfoPanelText info;
    info.SetListener([](const std::string &strText) {
        fputs(strText.c_str(), strText.rfind("WARNING(", 0) == 0 ? stderr : stdout);
        fflush(stdout);
    });
    PrintingHost host;
    CAsyncExec exec;
    // The tools lie beside veskctl in the runtime folder.
    std::string strToolDir = fs::read_symlink("/proc/self/exe").parent_path().string() + "/projection";
    ProjectionSetup s{*pProject, info, host, exec, [w, h] { return std::pair<int, int>{w, h}; }, strToolDir};
    BuildNodeProjection(s, pProject->GetGuid(), nNode);
    if (info.GetText().find("RESULT(SUCCESS") == std::string::npos)
        return 1;
    return AnyNodeFlagged(*pProject, tNode.scene_id, w, h) ? 2 : 0;
}

} // namespace

VESKCTL_COMMAND("project pack", "project pack <project folder> [--node N]: fuse and pack for upload", RunPack);
VESKCTL_COMMAND("project build-layout", "project build-layout <project folder> <node id> [--size WxH]", RunBuildLayout);
