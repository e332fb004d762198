// The scan session's user-interface side and its threads' lifetime.
#include "device/scan_session.h"

#include "app/config.h"
#include "app/debug_trace.h"
#include "app/ui_text.h"
#include "device/device_link.h"
#include "device/info_panel_text.h"
#include "device/node_verify.h"
#include "device/session_messages.h"
#include "device/subnet_check.h"
#include "project/project.h"
#include "project/project_lock.h"
#include "window/win_api.h"

#include <chrono>

CScanSession::CScanSession(IScanSessionHost &host, CInfoPanelText &info)
    : m_host(host), m_info(info), m_scanQueue(m_ownScanQueue), m_workerQueue(m_ownWorkerQueue)
{
}

CScanSession::CScanSession(IScanSessionHost &host, CInfoPanelText &info, CThreadQueue &scanQueue,
                           CThreadQueue &workerQueue)
    : m_host(host), m_info(info), m_scanQueue(scanQueue), m_workerQueue(workerQueue)
{
}

CScanSession::~CScanSession()
{
    StopThreads();
}

void CScanSession::SetProject(std::shared_ptr<CProject> pProject)
{
    std::shared_ptr<CProject> pOld;
    {
        // The worker runs what was asked before this for the old project.
        std::lock_guard<std::mutex> switchLock(m_switchMutex);
        CProjectLockGuard lock(ProjectLock());
        if (pProject == m_pProject)
            return;
        pOld = std::move(m_pProject);
        m_pProject = pProject;
        m_switches.push_back(std::move(pProject));
        m_workerQueue.PostThreadMessage(VESKMSG_PROJECT_SWITCHED);
    }
    // The old project may be destroyed here, outside the lock its
    // destructor's save takes.
}

std::shared_ptr<CProject> CScanSession::GetProject() const
{
    CProjectLockGuard lock(ProjectLock());
    return m_pProject;
}

void CScanSession::StartThreads()
{
    if (m_scanThread.joinable() || m_workerThread.joinable())
        return;
    m_bQuitting = false;
    // Here, before the threads: a setenv while curl reads the environment on
    // the scan thread ends the process.
    PrepareChildEnvironment(GetConfig().GetStartDir());
    std::packaged_task<void()> scanTask([this] { RunScanThread(); });
    std::packaged_task<void()> workerTask([this] { RunWorkerThread(); });
    m_scanDone = scanTask.get_future();
    m_workerDone = workerTask.get_future();
    m_scanThread = std::thread(std::move(scanTask));
    m_workerThread = std::thread(std::move(workerTask));
}

// A thread may be blocked sending to a window of the waiting thread: its
// sends are handled meanwhile, so the wait cannot deadlock (-1: no limit).
bool CScanSession::WaitFor(std::future<void> &done, int nWaitMs)
{
    if (!done.valid())
        return true;
    auto fnEnded = [&done] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    return WaitHandlingSentMessages(fnEnded, nWaitMs);
}

void CScanSession::StopThreads(int nWaitMs)
{
    m_bQuitting = true;
    m_workerQueue.PostThreadMessage(VESKMSG_QUIT_THREAD);
    m_scanQueue.PostThreadMessage(VESKMSG_QUIT_THREAD);
    bool bScanEnded = WaitFor(m_scanDone, nWaitMs);
    bool bWorkerEnded = WaitFor(m_workerDone, nWaitMs);
    // A thread still running is blocked on the device or on psftp: free it
    // rather than leave a thread behind that uses this object.
    if (!bScanEnded)
        AbortDeviceLink(GetProject().get());
    if (!bWorkerEnded)
        m_exec.Terminate();
    // Freed, they end soon; they are joined only once ended.
    WaitFor(m_scanDone, -1);
    WaitFor(m_workerDone, -1);
    if (m_scanThread.joinable())
        m_scanThread.join();
    if (m_workerThread.joinable())
        m_workerThread.join();
}

void CScanSession::OnMsgProjectCtrl()
{
    std::shared_ptr<CProject> pProject = GetProject();
    if (pProject == nullptr || pProject->GetCurrentNodeId() < 0) {
        m_host.MessageBoxFromAnyThread(TrText("CScanSession", "尚未加载项目!"), "警告", 0);
        return;
    }
    switch (pProject->GetActivity()) {
    case PROJECT_ACTIVITY_IDLE:
        if (!m_fnDeviceCheck || m_fnDeviceCheck())
            StartProject();
        break;
    case PROJECT_ACTIVITY_SCANNING:
        StopProject(true);
        break;
    case PROJECT_ACTIVITY_UPLOADING:
        m_host.MessageBoxFromAnyThread(TrText("CScanSession", "上传过程中禁止扫描!"), "警告", 0);
        break;
    }
    DebugTraceFn("CVeskOperatorDlg::OnMsgProjectCtrl", "OnMsgProjectCtrl out\n");
}

void CScanSession::StartProject()
{
    DebugTraceFn("CVeskOperatorDlg::StartProject", " into");
    std::shared_ptr<CProject> pProject = GetProject();
    if (pProject != nullptr) {
        m_info.Clear();
        m_bRuntimeDownload = GetConfig().IsRuntimeDownload();
        m_nErrorMask = 0;
        m_nDownloadRetry = 0;
        m_bStop = false;
        // From here on the scan belongs to this node, not to the selection.
        const int32_t nNode = pProject->GetCurrentNodeId();
        m_nScanNode = nNode;
        m_pScanProject = pProject.get();
        pProject->SetNodeStatus(nNode, NODE_STATUS_ON_SCANNING);
        pProject->SetActivity(PROJECT_ACTIVITY_SCANNING);
        m_scanQueue.PostThreadMessage(VESKMSG_ASYNCSTART_SCAN);
        m_host.SendToMain(VESKMSG_NODE_EVENT, NODE_EVENT_START_ASKED, nNode);
        m_host.SetMainTimer(TMEVT_SCANNING, 5000);
    }
    DebugTraceFn("CVeskOperatorDlg::StartProject", " out");
}

void CScanSession::StopProject(bool bArmTimer)
{
    DebugTraceFn("CVeskOperatorDlg::StopProject", " into");
    m_info.Append("Info:terminate scanning cause user stop operation\n");
    if (std::shared_ptr<CProject> pProject = GetProject())
        m_host.SendToMain(VESKMSG_NODE_EVENT, NODE_EVENT_STOP_ASKED, ScanNodeOf(*pProject));
    m_bStop = true;
    if (bArmTimer)
        m_host.SetMainTimer(TMEVT_SCANNINGSTOP_VERIFY, 2000);
    DebugTraceFn("CVeskOperatorDlg::StopProject", " out");
}

void CScanSession::ScanStopConfirm(int nWaitMs)
{
    std::shared_ptr<CProject> pProject = GetProject();
    if (pProject == nullptr)
        return;
    const int32_t nNode = ScanNodeOf(*pProject);
    const int32_t nStatus = pProject->GetNodeStatus(nNode);
    if (nStatus == NODE_STATUS_ON_SCANNING || nStatus == NODE_STATUS_ON_DOWNLOADING) {
        DebugTrace("ScanStopConfirm::on NODE_STATUS_ON_SCANNING\n");
        KillByName("psftp");
        KillByName("winscp");
    } else if (nStatus == NODE_STATUS_ON_CONNECTION) {
        DebugTrace("ScanStopConfirm::on NODE_STATUS_ON_CONNECTION\n");
    } else {
        pProject->SetActivity(PROJECT_ACTIVITY_IDLE);
        return;
    }
    AbortDeviceLink(pProject.get());
    std::this_thread::sleep_for(std::chrono::milliseconds(nWaitMs));
    pProject->SetActivity(PROJECT_ACTIVITY_IDLE);
    pProject->SetNodeStatus(nNode, NODE_STATUS_FAILED);
    // The bar ends where the download really did, not at its last step.
    m_host.SendToMain(VESKMSG_PROGRESS, PROGRESS_DOWNLOAD, NodeDownloadShare(*pProject, nNode));
    m_host.SendToMain(VESKMSG_NODE_EVENT, NODE_EVENT_STOPPED, nNode);
    WriteFinishedNodeLog(*pProject, nNode, false, 0);
}

int32_t CScanSession::ScanNodeOf(const CProject &project) const
{
    return m_nScanNode >= 0 && m_pScanProject == &project ? m_nScanNode.load() : project.GetCurrentNodeId();
}

void CScanSession::OnTimer(UINT_PTR nId)
{
    switch (nId) {
    case TMEVT_NET_STATE: {
        m_host.KillMainTimer(TMEVT_NET_STATE);
        bool bOnSubnet = IsDeviceOnLocalSubnet(GetConfig().GetDeviceAddress(), "255.255.255.0");
        m_host.SendToScanMenu(VESKMSG_NET_STATE, bOnSubnet ? 1 : 0, 0);
        m_host.SetMainTimer(TMEVT_NET_STATE, 5000);
        break;
    }
    case TMEVT_SCANNING:
        m_host.KillMainTimer(TMEVT_SCANNING);
        break;
    case TMEVT_SCANNINGSTOP_VERIFY:
        m_host.KillMainTimer(TMEVT_SCANNINGSTOP_VERIFY);
        DebugTrace("====== TMEVT_SCANNINGSTOP_VERIFY ======\n");
        ScanStopConfirm(500);
        break;
    default:
        break;
    }
}
