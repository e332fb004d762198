// The scan thread: starts a node's scan on the device and follows its status
// lines until the scan ends, fails or is stopped.
#include "app/debug_trace.h"
#include "device/device_link.h"
#include "device/info_panel_text.h"
#include "device/scan_commands.h"
#include "device/scan_session.h"
#include "device/session_messages.h"
#include "device/status_line.h"
#include "project/project.h"
#include "project/project_lock.h"

#include <chrono>
#include <cstdio>

namespace
{

// Return codes of QueryProjectProgress. MAX_UNANSWERED is the number of consecutive unanswered
// queries that ends the poll as a failure.
constexpr int QUERY_NO_ANSWER = -1;
constexpr int QUERY_ENDED = 0;
constexpr int QUERY_GO_ON = 1;
constexpr int MAX_UNANSWERED = 4;

} // namespace

void CScanSession::RunScanThread()
{
    while (!IsQuitting()) {
        ThreadMsg msg;
        // The 500 ms limit only lets the loop see the quitting flag; any message outside
        // VESKMSG_ASYNCSTART_SCAN is dropped.
        if (!m_scanQueue.WaitMessage(msg, VESKMSG_THREAD_FIRST, VESKMSG_THREAD_LAST, 500))
            continue;
        if (msg.message == VESKMSG_QUIT_THREAD || IsQuitting())
            return;
        if (msg.message == VESKMSG_ASYNCSTART_SCAN) {
            // m_bScanBusy stays true for the whole scan, polling included.
            m_bScanBusy = true;
            OnAsyncStartScan();
            m_bScanBusy = false;
        }
    }
}

void CScanSession::OnAsyncStartScan()
{
    std::shared_ptr<CProject> pProject = GetProject();
    if (pProject == nullptr)
        return;
    const int32_t nNode = ScanNodeOf(*pProject); // set by StartProject
    DebugTrace("into VESKMSG_ASYNCSTART_SCAN node = %d\n", nNode);
    // The node shows as connecting until StartScan succeeds, then as scanning.
    pProject->SetNodeStatus(nNode, NODE_STATUS_ON_CONNECTION);
    if (StartScan(*pProject, nNode)) {
        pProject->SetNodeStatus(nNode, NODE_STATUS_ON_SCANNING);
        m_host.PostToMain(VESKMSG_NODE_EVENT, NODE_EVENT_STARTED, nNode);
        int nFailures = 0;
        bool bEnded = PollScan(*pProject, nNode, nFailures);
        if (m_bStop)
            StopScan(*pProject, nFailures < MAX_UNANSWERED);
        if (bEnded)
            return;
    }
    // Reached when StartScan fails or the device stopped answering. The event is STOPPED if a stop
    // was requested, otherwise NOT_STARTED.
    pProject->MarkNodeFailed(nNode);
    pProject->SetActivity(PROJECT_ACTIVITY_IDLE);
    m_host.PostToMain(VESKMSG_NODE_EVENT, m_bStop ? NODE_EVENT_STOPPED : NODE_EVENT_NOT_STARTED, nNode);
    m_info.Append("Connect to device failed, please check network connection!\n");
}

// true when the scan ended (or was stopped), false when the device stopped answering.
bool CScanSession::PollScan(CProject &project, int32_t, int &nFailures)
{
    // Starting at 30 makes the first query come after 30 sleeps of 60 ms (about 1.8 s); later ones
    // come after 60 sleeps (about 3.6 s).
    int nCounter = 30;
    for (;;) {
        if (m_bStop || IsQuitting())
            return true;
        if (nCounter != 60) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            ++nCounter;
            continue;
        }
        DebugTrace("== before QueryProjectProgress ===\n");
        int nResult = QueryProjectProgress();
        DebugTrace("== after QueryProjectProgress ==== %d\n", nResult);
        nCounter = 0;
        if (nResult == QUERY_ENDED)
            return true;
        if (nResult == QUERY_GO_ON) {
            // An answer resets the count, so only consecutive misses fail the scan.
            nFailures = 0;
            continue;
        }
        ++nFailures;
        DebugTrace("QueryProjectProgress timeout=%d\n", nFailures);
        if (nFailures >= MAX_UNANSWERED) {
            CProjectLockGuard lock(ProjectLock());
            DeviceLinkOf(project)->SetScanningNode(-1);
            return false;
        }
    }
}

int CScanSession::QueryProjectProgress()
{
    std::shared_ptr<CProject> pProject = GetProject();
    if (pProject == nullptr)
        return QUERY_ENDED;
    std::vector<std::string> vLines;
    std::string strError;
    if (!QueryStatus(*pProject, vLines, strError))
        return strError == "connect failed" ? QUERY_NO_ANSWER : QUERY_GO_ON;
    DebugTrace("Receive progress cnt = %d\n", static_cast<int>(vLines.size()));
    for (const std::string &strLine : vLines) {
        StatusLine tLine;
        if (!ParseStatusLine(strLine, tLine))
            continue;
        // A final progress line clears the link's scanning node and status offset before the line
        // is handled.
        if (IsFinalProgress(tLine)) {
            CProjectLockGuard lock(ProjectLock());
            std::shared_ptr<CDeviceLink> pLink = DeviceLinkOf(*pProject);
            pLink->SetScanningNode(-1);
            pLink->SetStatusOffset(0);
        }
        m_info.Append(FormatStatusLine(tLine));
        if (tLine.nType == STATUS_ERROR)
            m_nErrorMask |= ErrorMaskBit(tLine.nCode);
        else if (tLine.nType == STATUS_NOTIFICATION)
            HandleNotification(*pProject, tLine.strText);
        else if (tLine.nType == STATUS_PROGRESS) {
            HandleProgress(*pProject, tLine.nCode, tLine.strText);
            if (IsFinalProgress(tLine))
                return QUERY_ENDED; // later lines of the reply belong to no scan
        }
    }
    return QUERY_GO_ON;
}

void CScanSession::HandleNotification(CProject &project, const std::string &strText)
{
    Notification t;
    int nFields = 0;
    if (!ParseNotification(strText, project.GetProjectInfo().single_exposure, t, nFields)) {
        DebugTrace("Error Get Scanning for, size=%d\n", nFields);
        return;
    }
    // Position requests are queued for m_nScanNode, the node being scanned.
    project.GetDownloadQueue().Append({DOWNLOAD_KIND_POSITION, m_nScanNode, t.nMask, t.h, t.v});
    // Without runtime download the requests wait for the node's final request.
    if (m_bRuntimeDownload && !m_workerQueue.PostThreadMessage(VESKMSG_DOWNLOAD_METADATA))
        DebugTrace(" Put thread msg<MSG_DOWNLOAD_META_DATA> error\n");
}

void CScanSession::FailScanningNode(CProject &project, int32_t nNode, uint32_t nElapsed)
{
    NodeInfo tNode;
    if (project.GetNode(nNode, tNode)) {
        tNode.timecost = static_cast<int32_t>(nElapsed);
        tNode.error = m_nErrorMask;
        tNode.status = NODE_STATUS_FAILED;
        project.SetNode(nNode, tNode);
    }
    // Setting the stop flag makes PollScan return on its next pass, so OnAsyncStartScan then calls
    // StopScan.
    m_bStop = true;
    // These sends are synchronous: the scan thread waits for the main thread.
    m_host.SendToMain(VESKMSG_NODE_EVENT, NODE_EVENT_STOPPED, nNode);
    m_host.SendToMain(VESKMSG_DEVICE_ERROR, m_nErrorMask, nNode);
    m_host.SetMainTimer(TMEVT_SCANNINGSTOP_VERIFY, 2000);
}

void CScanSession::HandleProgress(CProject &project, int nCode, const std::string &strText)
{
    // Both 100 and -100 end the scan. A finish whose text lacks "Finished" counts as failed.
    const bool bFinished = nCode == 100 || nCode == -100;
    const int nPercent = bFinished ? 100 : nCode;
    const int32_t nNode = m_nScanNode;
    const uint32_t nElapsed = static_cast<uint32_t>((MonotonicMs() - DeviceLinkOf(project)->GetStartTime()) / 1000);
    // For example, 45 % at 90 s packs as 45 * 65536 + 90 = 2949210.
    m_host.SendToMain(VESKMSG_PROGRESS, PROGRESS_SCAN, (static_cast<LPARAM>(nPercent) << 16) | nElapsed);
    bool bFailed = bFinished && strText.find("Finished") == std::string::npos;
    // Any error mask with panel text fails the node, even before the scan ends.
    if (const char *pszText = DeviceErrorPanelText(m_nErrorMask)) {
        m_info.Append(pszText);
        bFailed = true;
    }
    // The status check keeps FailScanningNode to one run per node when later lines fail again.
    if (bFailed && project.GetNodeStatus(nNode) != NODE_STATUS_FAILED)
        FailScanningNode(project, nNode, nElapsed);
    if (!bFinished)
        return;
    if (!bFailed) {
        project.GetDownloadQueue().Append({DOWNLOAD_KIND_SUMMARY, nNode, 0, 0, 0});
        DebugTrace(" Scanning finished\n");
        // From here the node waits for its files, not for the device.
        project.SetNodeStatus(nNode, NODE_STATUS_ON_DOWNLOADING);
        if (!m_workerQueue.PostThreadMessage(VESKMSG_DOWNLOAD_METADATA))
            DebugTrace(" Put thread msg<MSG_DOWNLOAD_META_DATA> error2\n");
        m_host.SendToMain(VESKMSG_NODE_EVENT, NODE_EVENT_FINISHED, nNode);
    }
    WriteFinishedNodeLog(project, nNode, !bFailed, nElapsed);
    project.Save(false);
}

void CScanSession::WriteFinishedNodeLog(CProject &project, int32_t nNode, bool bSuccess, uint32_t nElapsed)
{
    // An open info panel logs its full text; a closing one logs the status text, plus " mm:ss" on
    // success. For example, 125 s gives " 02:05".
    if (!m_info.IsClosing()) {
        project.WriteNodeLog(nNode, m_info.GetText());
        return;
    }
    std::string strText = NodeStatusText(project.GetNodeStatus(nNode));
    if (bSuccess) {
        char szTime[32];
        snprintf(szTime, sizeof(szTime), " %02u:%02u", nElapsed / 60, nElapsed % 60);
        strText += szTime;
    }
    project.WriteNodeLog(nNode, strText);
}
