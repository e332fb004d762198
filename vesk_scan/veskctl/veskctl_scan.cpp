// veskctl scan: one node's scan session without windows — start, status,
// download, verification — through the same session the main screen hosts.
#include "app/ui_text.h"
#include "device/headless_scan_screen.h"
#include "device/session_messages.h"
#include "project/project.h"
#include "veskctl/veskctl_command.h"

#include <cstdio>
#include <cstdlib>

namespace
{

constexpr const char *USAGE = "scan <data directory> <project guid> <node id> [--on-timeout retry|giveup]";
// One hour in milliseconds (3600 × 1000 = 3,600,000), the longest the pump waits for the node to
// finish.
constexpr int SCAN_LIMIT_MS = 3600 * 1000;

int Usage()
{
    // Exit 2 for a bad command line; RunScan also uses 2 when the project or node cannot be set
    // up.
    fprintf(stderr, "usage: veskctl %s\n", USAGE);
    return 2;
}

// Adds the node as the new-node command does: beside the last node, or at the
// centre of an 800 × 600 plan for the first one.
bool EnsureNode(CProject &project, int32_t nNode)
{
    // A non-negative status means the node already exists, so nothing is added.
    if (project.GetNodeStatus(nNode) >= 0)
        return true;
    std::vector<NodeInfo> vNodes = project.GetNodeList();
    // The new node goes at the position of the last entry of GetNodeList, or at (400, 300) when
    // there is none.
    int32_t x = vNodes.empty() ? 400 : vNodes.back().x;
    int32_t y = vNodes.empty() ? 300 : vNodes.back().y;
    NodeInfo tNode;
    int32_t nAdded = project.AddNode(tNode, x, y);
    // AddNode picks the id itself, so only a request for exactly the next id succeeds. For
    // example, with nodes 1 to 3, asking for 7 adds node 4, which is then removed, and the call
    // returns false. A non-positive id is taken to mean nothing was added.
    if (nAdded != nNode) {
        fprintf(stderr, "veskctl: node %d does not exist and the next new node is %d\n", nNode, nAdded);
        if (nAdded > 0)
            project.RemoveNode(nAdded);
        return false;
    }
    printf("event %d node %d\n", NODE_EVENT_ADDED, nNode);
    return true;
}

void WireOutput(CHeadlessScanScreen &screen, bool bRetry)
{
    screen.fnOnNodeEvent = [](int nEvent, int32_t nNode) {
        printf("event %d node %d\n", nEvent, nNode);
        // Every handler flushes, so a process reading standard output sees each line as it
        // happens.
        fflush(stdout);
    };
    screen.fnOnProgress = [](WPARAM wParam, LPARAM lParam) {
        if (wParam == PROGRESS_SCAN)
            printf("progress scan %d%% %ds\n", static_cast<int>(lParam >> 16), static_cast<int>(lParam & 0xFFFF));
        else if (wParam == PROGRESS_DOWNLOAD)
            printf("progress download %d%%\n", static_cast<int>(lParam));
        fflush(stdout);
    };
    screen.Info().SetListener([](const std::string &strText) {
        printf("info: %s%s", strText.c_str(), !strText.empty() && strText.back() == '\n' ? "" : "\n");
        fflush(stdout);
    });
    screen.Host().SetAsker([bRetry](const std::string &strText, const char *pszCaption, UINT nType) {
        // Only boxes of type 1 under "giveup" are answered Cancel; every other box is answered OK
        // and logged with its answer.
        int nAnswer = nType == 1 && !bRetry ? IDCANCEL : IDOK;
        printf("box %s: %s -> %s\n", pszCaption, strText.c_str(), nAnswer == IDOK ? "OK" : "Cancel");
        fflush(stdout);
        return nAnswer;
    });
}

int RunScan(const std::vector<std::string> &vArgs)
{
    bool bRetry = true;
    // Without --on-timeout the mode is retry.
    if (vArgs.size() == 5 && vArgs[3] == "--on-timeout" && (vArgs[4] == "retry" || vArgs[4] == "giveup"))
        bRetry = vArgs[4] == "retry";
    else if (vArgs.size() != 3)
        return Usage();
    char *pEnd = nullptr;
    long nNode = strtol(vArgs[2].c_str(), &pEnd, 10);
    // The whole argument must be a number of at least 1. "3x", "0" and an empty string are all
    // rejected.
    if (*pEnd != '\0' || nNode < 1)
        return Usage();
    CProject project(vArgs[0] + "/project");
    if (!project.Open(vArgs[1])) {
        fprintf(stderr, "veskctl: cannot open project %s in %s\n", vArgs[1].c_str(), vArgs[0].c_str());
        return 2;
    }
    if (!EnsureNode(project, static_cast<int32_t>(nNode)))
        return 2;
    // The current node is set before the screen opens on the project.
    project.SetCurrentNodeId(static_cast<int32_t>(nNode));
    CHeadlessScanScreen screen;
    WireOutput(screen, bRetry);
    screen.Open(&project);
    screen.Host().PostToMain(VESKMSG_PROJECT_CTRL, 0, 0);
    // Runs until the node is done or failed, the project is idle and the scan thread is free, or
    // until the hour runs out.
    screen.Host().Pump(
        [&] {
            int32_t nStatus = project.GetNodeStatus(static_cast<int32_t>(nNode));
            return (nStatus == NODE_STATUS_DONE || nStatus == NODE_STATUS_FAILED) &&
                   project.GetActivity() == PROJECT_ACTIVITY_IDLE && !screen.Session().IsScanThreadBusy();
        },
        SCAN_LIMIT_MS);
    // Shut down before the final status is read and the project saved.
    screen.Shutdown();
    const int32_t nStatus = project.GetNodeStatus(static_cast<int32_t>(nNode));
    printf("status %d %s\n", nStatus, TrText("NodeInfo", NodeStatusText(nStatus)).c_str());
    project.Save(false);
    // Only a done node gives exit 0. A failed node, or one still unfinished at the time limit,
    // gives 1.
    return nStatus == NODE_STATUS_DONE ? 0 : 1;
}

} // namespace

VESKCTL_COMMAND("scan", USAGE, RunScan);
